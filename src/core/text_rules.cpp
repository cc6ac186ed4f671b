/*
 * Cleans and compares texts in two ways: Unicode-aware functions decode UTF-8 through GLib, while
 * the ASCII ones look at single bytes and ignore the locale. Case folding falls back to ASCII
 * lowering when GLib cannot take the name. The functions share no state and can be called in any
 * order.
 */
#include "text_rules.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

namespace tolvane {
namespace {

// GLib's blanks (Unicode spaces, tab, line and paragraph breaks) and the two it leaves out that
// other toolkits trim too: the vertical tab and the next-line control.
bool is_blank(gunichar c) {
    return g_unichar_isspace(c) || c == 0x0B || c == 0x85;
}

bool is_ascii_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// GLib allocates the strings it returns, so they must go back through g_free rather than delete.
struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace

std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return text;
}

// One pass notes where the first non-blank starts and where the last one ends, so inner blanks
// stay: " a b " gives first 1 and end 4, hence "a b".
std::string trim_blanks(const std::string& text) {
    size_t first = std::string::npos, end = 0;
    for (size_t at = 0; at < text.size();) {
        const gunichar c = g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at));
        const bool valid = c != gunichar(-1) && c != gunichar(-2);
        // A byte that starts no valid character is kept, and is not a blank.
        const size_t length =
            valid ? size_t(g_utf8_next_char(text.data() + at) - (text.data() + at)) : 1;
        if (!valid || !is_blank(c)) {
            if (first == std::string::npos)
                first = at;
            end = at + length;
        }
        at += length;
    }
    return first == std::string::npos ? "" : text.substr(first, end - first);
}

// The result points into the caller's characters and must not outlive them.
std::string_view trim_ascii_blanks(std::string_view text) {
    while (!text.empty() && is_ascii_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ascii_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string fold_case(const std::string& name) {
    // Validation with a length also rejects an embedded null, which would otherwise cut the name
    // short in the null-terminated result below.
    if (!g_utf8_validate(name.data(), gssize(name.size()), nullptr))
        return ascii_lower(name);
    // Composed and decomposed accents name the same file on some systems, so both fold alike.
    const GText decomposed(g_utf8_normalize(name.data(), gssize(name.size()), G_NORMALIZE_NFD));
    if (!decomposed)
        return ascii_lower(name);
    const GText folded(g_utf8_casefold(decomposed.get(), -1));
    return folded.get();
}

std::string one_line_message(const std::string& message, const std::string& fallback) {
    std::vector<std::string> lines;
    std::istringstream in(message);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (line.empty())
            continue;
        // Compared after trimming, so "a" and "a \r" count as one line; the first occurrence sets
        // the order.
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
    }
    if (lines.empty())
        return fallback;
    std::string joined = lines.front();
    for (size_t i = 1; i < lines.size(); ++i)
        joined += "; " + lines[i];
    return joined;
}

std::string with_name_replaced(std::string message, const std::string& from,
                               const std::string& to) {
    // An empty name would match at every position and the loop would never end.
    if (from.empty() || from == to)
        return message;
    // The search resumes after the inserted text, so a replacement containing the name is not
    // replaced again: "a" to "aa" turns "a b a" into "aa b aa".
    for (size_t at = message.find(from); at != std::string::npos;
         at = message.find(from, at + to.size())) {
        message.replace(at, from.size(), to);
    }
    return message;
}

}  // namespace tolvane
