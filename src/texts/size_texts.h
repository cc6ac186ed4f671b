#pragma once

#include <cstdint>
#include <string>

namespace tolvane {

// Sizes in the current language's units and decimal mark, by the rules of core/byte_sizes.h,
// which the core's English lines follow too.

// A count of bytes in decimal units, rounded up to at most three significant digits so that a
// size never reads as less than it is: "412.4 KB", "412,4 Ko".
std::string size_text(std::uint64_t bytes);

// An amount of memory in binary units: "600 MiB", "2.1 GiB"; "2,1 Gio".
std::string memory_size_text(std::uint64_t bytes);

// A file size in powers of 1000 as file managers show them, with one decimal below 100 of a unit:
// "512 B", "2.1 GB", "340 MB" ("2,1 Go" in French).
std::string file_size_text(std::uintmax_t bytes);

}  // namespace tolvane
