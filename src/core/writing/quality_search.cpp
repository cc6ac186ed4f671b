#include "quality_search.h"

#include "core/failure.h"

#include <algorithm>
#include <cstdio>

namespace tolvane {

QualitySearch search_quality(int top, uint64_t limit, const std::function<Bytes(int)>& encode) {
    // A top below the usual floor becomes the floor itself: with top 5 the range below is empty
    // and only 5 is tried.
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
        // The midpoint rounds up. From top 90 with nothing fitting, the tries are 90, 50, 30, 20,
        // 15 and 12; the seventh would be 11, but is forced to 10.
        const int quality = last && found.quality == 0 ? lowest : low + (high - low + 1) / 2;
        tried = encode(quality);
        ++found.encodings;
        if (tried.size() <= limit) {
            found.quality = quality;
            found.bytes = std::move(tried);
            low = quality + 1;
        } else {
            high = quality - 1;
            // While nothing fits, each try is lower than the one before, so this ends up as the
            // encoding at the lowest quality.
            lowest_tried = std::move(tried);
        }
    }
    if (found.quality == 0)
        found.bytes = std::move(lowest_tried);
    return found;
}

std::string size_unreachable_message(uint64_t limit, uint64_t size, int quality) {
    return english_text(size_unreachable(limit, size, quality));
}

Failure size_unreachable(uint64_t limit, uint64_t size, int quality) {
    return {FailureKind::max_size_unreachable,
            {{"limit", std::to_string(limit)},
             {"size", std::to_string(size)},
             {"quality", std::to_string(quality)}}};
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
    // An empty observer, the initial state, means searches go unreported.
    if (observer())
        observer()(path, search);
}

}  // namespace tolvane
