#pragma once

#include "core/failure.h"

// The search for the quality that keeps an output within a largest file size.

#include "core/formats.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvane {

inline constexpr int LOWEST_SEARCHED_QUALITY = 10;
inline constexpr int MOST_ENCODINGS = 7;

struct QualitySearch {
    int quality = 0;  // the highest quality found to fit; 0 when even the lowest does not
    Bytes bytes;      // its encoding; when nothing fits, the encoding at the lowest quality
    int encodings = 0;
};

// The highest quality from LOWEST_SEARCHED_QUALITY up to `top` whose encoding is at most `limit`
// bytes. `top` is tried first, so a file that fits already costs one encoding; then halves of
// the qualities still in question, at most MOST_ENCODINGS encodings in all. Where the budget ends
// before two neighbouring qualities were told apart, the lower one, which was seen to fit, is
// taken; the lowest quality is always tried before the search gives up.
QualitySearch search_quality(int top, uint64_t limit, const std::function<Bytes(int)>& encode);

// The failure of a search that found no quality within `limit`, the sizes as bytes for each
// language to write in its units.
Failure size_unreachable(uint64_t limit, uint64_t size, int quality);

// "cannot reach 300 KB: 412 KB at quality 10"
std::string size_unreachable_message(uint64_t limit, uint64_t size, int quality);

// Told of every search as it ends, with the output's path (the debug print of the command, and
// tests). Set it while no run goes on.
using QualitySearchObserver =
    std::function<void(const std::string& path, const QualitySearch& search)>;
void set_quality_search_observer(QualitySearchObserver observer);
void report_quality_search(const std::string& path, const QualitySearch& search);

}  // namespace tolvane
