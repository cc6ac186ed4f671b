#include "quality_search.h"

#include <algorithm>
#include <cstdio>

namespace tolvane {

QualitySearch search_quality(int top, uint64_t limit, const std::function<Bytes(int)>& encode) {
    const int lowest = std::min(LOWEST_SEARCHED_QUALITY, top);
    QualitySearch found;
    Bytes tried = encode(top);
    found.encodings = 1;
    if (tried.size() <= limit) {
        found.quality = top;
        found.bytes = std::move(tried);
        return found;
    }
    Bytes lowest_tried = std::move(tried);
    // The qualities still in question: every one above `high` is too large, and every one below
    // `low` is known to fit once something fits.
    int low = lowest;
    int high = top - 1;
    while (low <= high && found.encodings < MOST_ENCODINGS) {
        // With one encoding left and nothing seen to fit, the lowest quality settles whether
        // anything does.
        const bool last = found.encodings + 1 == MOST_ENCODINGS;
        const int quality = last && found.quality == 0 ? lowest : low + (high - low + 1) / 2;
        tried = encode(quality);
        ++found.encodings;
        if (tried.size() <= limit) {
            found.quality = quality;
            found.bytes = std::move(tried);
            low = quality + 1;
        } else {
            high = quality - 1;
            lowest_tried = std::move(tried);
        }
    }
    if (found.quality == 0)
        found.bytes = std::move(lowest_tried);
    return found;
}

std::string decimal_size_text(uint64_t bytes) {
    const auto rounded_up = [](uint64_t value, uint64_t step) { return (value + step - 1) / step; };
    const auto with_decimals = [](uint64_t units, uint64_t per_whole, const char* unit) {
        std::string text = std::to_string(units / per_whole);
        std::string fraction = std::to_string(units % per_whole);
        fraction.insert(0, std::to_string(per_whole).size() - 1 - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty())
            text += "." + fraction;
        return text + " " + unit;
    };
    if (bytes < 1000)
        return std::to_string(bytes) + " B";
    if (bytes < 1'000'000 - 100)
        return with_decimals(rounded_up(bytes, 100), 10, "KB");
    return with_decimals(rounded_up(bytes, 10'000), 100, "MB");
}

std::string size_unreachable_message(uint64_t limit, uint64_t size, int quality) {
    return "cannot reach " + decimal_size_text(limit) + ": " + decimal_size_text(size) +
           " at quality " + std::to_string(quality);
}

namespace {

QualitySearchObserver& observer() {
    static QualitySearchObserver instance;
    return instance;
}

}  // namespace

void set_quality_search_observer(QualitySearchObserver observer_) {
    observer() = std::move(observer_);
}

void report_quality_search(const std::string& path, const QualitySearch& search) {
    if (observer())
        observer()(path, search);
}

}  // namespace tolvane
