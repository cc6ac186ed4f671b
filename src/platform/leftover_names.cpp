/*
 * Draws and recognises hidden file names from one prefix, alphabet and length, so that each drawn
 * name passes the test.
 */
#include "platform/leftover_files.h"

#include <random>

namespace tolvane::platform {
namespace {

constexpr std::string_view PREFIX = ".tolvane-";
constexpr std::string_view LETTERS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t DRAWN = 6;  // as many as mkstemp draws

}  // namespace

bool is_leftover_name(std::string_view name) {
    // Exactly 9 + 6 = 15 characters, so the part checked below is never empty or short.
    if (name.size() != PREFIX.size() + DRAWN || name.substr(0, PREFIX.size()) != PREFIX)
        return false;
    return name.substr(PREFIX.size()).find_first_not_of(LETTERS) == std::string_view::npos;
}

std::string random_leftover_name() {
    // One generator per thread, seeded at its first draw, needs no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name(PREFIX);
    for (std::size_t i = 0; i < DRAWN; ++i)
        name += LETTERS[random() % LETTERS.size()];
    return name;
}

}  // namespace tolvane::platform
