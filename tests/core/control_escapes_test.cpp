// Names and paths as the program prints and shows them: nothing a terminal acts on, and no byte
// that is not UTF-8, reaches the terminal or a window raw.
#include "core/control_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

// Runs two escaping functions over tables of byte strings and compares the results.
// escape_controls turns control characters, direction overrides and broken UTF-8 into visible
// backslash escapes; escape_non_utf8 touches only the bytes that are not valid UTF-8. Each
// expected result is fed back in and must come out unchanged, so text may pass through the same
// function more than once.
TEST(ControlEscapes, WhatATerminalActsOnIsEscapedAndTextStays) {
    // Literals are split where a hex digit follows a \x escape, which would otherwise take it in:
    // "\x9b31mb" would read 9b31 as one number. The text with a NUL is given its length, 4, as a
    // plain literal would end at the NUL.
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"a plain name", "photo 01.jpg", "photo 01.jpg"},
        {"letters of other languages", "été 日本 Ωμέγα 😀.png", "été 日本 Ωμέγα 😀.png"},
        {"a line break, a tab, a carriage return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"an escape sequence", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"a bell and a NUL", std::string("\x07x\0y", 4), "\\x07x\\x00y"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"C1 CSI as UTF-8",
         "a\xc2\x9b"
         "31mb",
         "a\\xc2\\x9b31mb"},
        {"the first and last C1 controls", "\xc2\x80|\xc2\x9f", "\\xc2\\x80|\\xc2\\x9f"},
        {"a no-break space after them",
         "a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},
        {"a raw CSI byte",
         "a\x9b"
         "31mb",
         "a\\x9b31mb"},
        {"a Latin-1 name", "caf\xe9.jpg", "caf\\xe9.jpg"},
        {"right-to-left override", "invoice\xe2\x80\xaegpj.exe", "invoice\\xe2\\x80\\xaegpj.exe"},
        {"the other embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        {"the isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
        {"the line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9"},
        {"their neighbours stay", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\\xe2\\x80\\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"an overlong slash",
         "a\xc0\xaf"
         "b",
         "a\\xc0\\xafb"},
        {"an overlong C1 control", "\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut short at the end", "a\xe2\x80", "a\\xe2\\x80"},
        {"a sequence cut short by a letter", "\xe2\x80z", "\\xe2\\x80z"},
        {"a lead byte before a control", "\xc2\n", "\\xc2\\n"},
        {"a backslash stays", "a\\x41", "a\\x41"},
    };
    // Bad sequences are escaped byte by byte, and a good character after them is kept: e2 80 7a
    // gives two escapes and a plain z. The second check holds because a backslash is left as it
    // is; were it doubled, each pass would lengthen the text.
    for (const auto& c : cases) {
        EXPECT_EQ(escape_controls(c.text), c.shown) << c.what;
        // What is shown once is shown the same again: every layer may escape what it prints.
        EXPECT_EQ(escape_controls(c.shown), c.shown) << c.what;
    }
}

// For JSON, which escapes controls itself: only what is not UTF-8 becomes an escape.
TEST(ControlEscapes, OnlyBytesThatAreNotUtf8AreEscapedForJson) {
    const struct {
        const char* what;
        std::string text;
        std::string kept;
    } cases[] = {
        {"letters of other languages", "été 日本 😀.png", "été 日本 😀.png"},
        {"controls stay", "a\nb\t\x1b[0m\xc2\x9b", "a\nb\t\x1b[0m\xc2\x9b"},
        {"a right-to-left override stays", "a\xe2\x80\xae", "a\xe2\x80\xae"},
        {"a Latin-1 name", "caf\xe9.jpg", "caf\\xe9.jpg"},
        {"a raw CSI byte", "a\x9b", "a\\x9b"},
        {"an overlong slash", "a\xc0\xaf", "a\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"a sequence cut short before a line break", "\xe2\x80\n", "\\xe2\\x80\n"},
    };
    // The byte 9b shows the difference: after c2 it is part of a valid character and stays, alone
    // it is not UTF-8 and becomes four visible characters. In e2 80 0a the first two bytes are
    // escaped and the line break is kept raw.
    for (const auto& c : cases) {
        EXPECT_EQ(escape_non_utf8(c.text), c.kept) << c.what;
        EXPECT_EQ(escape_non_utf8(c.kept), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace tolvane
