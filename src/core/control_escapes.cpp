#include "control_escapes.h"

#include <cstdint>

namespace tolvane {
namespace {

// The length of the UTF-8 sequence at `at` and its character, or 0 when the bytes there are not
// one (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
size_t utf8_sequence(std::string_view text, size_t at, char32_t& character) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    character = value;
    return length;
}

bool acted_on(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

void escape_byte(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    if (byte == '\n')
        out += "\\n";
    else if (byte == '\t')
        out += "\\t";
    else if (byte == '\r')
        out += "\\r";
    else
        out += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
}

// The text with every byte that is not part of UTF-8 escaped, and, with `controls`, the bytes of
// each character a terminal acts on too.
std::string escaped(std::string_view text, bool controls) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t character = 0;
        const size_t length = utf8_sequence(text, at, character);
        if (length == 0) {
            escape_byte(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (controls && acted_on(character)) {
            for (size_t i = 0; i < length; ++i)
                escape_byte(out, static_cast<unsigned char>(text[at + i]));
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string escape_controls(std::string_view text) {
    return escaped(text, true);
}

std::string escape_non_utf8(std::string_view text) {
    return escaped(text, false);
}

}  // namespace tolvane
