#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// The rules every part of the program applies to texts it reads or words: blanks around a name or
// a number, case, and a library's message made one line that names what the user knows.

// The text without the whitespace around it: every Unicode space (no-break and ideographic
// spaces included), tabs and line breaks. For names, suffixes and paths, which a user types or
// pastes.
std::string trim_blanks(const std::string& text);

// The text without the ASCII blanks around it (space, tab, line feed, carriage return, form feed,
// vertical tab). For numbers, which are written in ASCII: a Unicode space around one is not a
// blank but a character that makes it no number.
std::string_view trim_ascii_blanks(std::string_view text);

// The form under which two names could denote the same file on a file system that ignores case
// (and, on some, the difference between composed and decomposed accents): Unicode case folding
// of the decomposed name. A name that is not valid UTF-8 has its ASCII letters lowered only.
std::string fold_case(const std::string& name);

std::string ascii_lower(std::string text);

// A library failure as one readable line: lines joined by "; ", blanks at their ends and repeats
// dropped, and a fallback when the library said nothing.
std::string one_line_message(const std::string& message, const std::string& fallback);

// The message with every `from` in it replaced by `to`: a library names the file or folder it
// worked on (a temporary file, a folder through its descriptor), where the user knows another.
std::string with_name_replaced(std::string message, const std::string& from, const std::string& to);

}  // namespace tolvane
