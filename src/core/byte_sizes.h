#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Counts of bytes as they read, in the units and with the decimal mark a caller names: each
// language its own (src/texts), English for the lines the core words itself. One place for the
// rounding, so that a size reads alike wherever it shows.

// Decimal units, rounded up to at most three significant digits so that a size never reads as
// less than it is: "999 B", "412.4 KB", "1.24 MB". `units` names bytes, thousands and millions
// of them.
std::string decimal_size_text(uint64_t bytes, const std::string (&units)[3], std::string_view mark);

// The same in English: "300 KB", "1.5 MB", "999 B"; a size just over a limit never reads as the
// limit.
std::string decimal_size_text(uint64_t bytes);

// Binary units: whole MiB, rounded up, below one GiB, then GiB to one decimal: "600 MiB",
// "2.1 GiB". `units` names MiB and GiB.
std::string binary_size_text(uint64_t bytes, const std::string (&units)[2], std::string_view mark);

// The same in English.
std::string binary_size_text(uint64_t bytes);

// Decimal units to the nearest tenth, or whole from 100 on, the unit chosen after rounding so
// that 999,960 bytes read "1.0 MB" and not "1000.0 kB": "0 B", "1.0 kB", "340 MB". `units` names
// bytes, then each next thousand of them ("B kB MB GB TB"); beyond the last, numbers grow.
std::string nearest_size_text(uint64_t bytes, const std::vector<std::string>& units,
                              std::string_view mark);

}  // namespace tolvane
