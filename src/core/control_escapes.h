#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// A name or a path as it may be printed or shown: every character a terminal acts on, and every
// byte that is not UTF-8, written as an escape of its bytes ("\x9b", "\xe2\x80\xae"; "\n", "\t"
// and "\r" as such), so that a file name can neither break a line, move the cursor, change the
// terminal's state nor turn the text around it. Escaped are the C0 controls and DEL, the C1
// controls U+0080 to U+009F, the bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069) and the line and paragraph separators (U+2028, U+2029). Everything
// else, other languages' letters included, stays as it is; escaping twice changes nothing more.
std::string escape_controls(std::string_view text);

// The same text with only the bytes that are not UTF-8 escaped, as escape_controls writes them
// ("\xff"): valid UTF-8 as it is, controls included, for a format that escapes those itself.
std::string escape_non_utf8(std::string_view text);

}  // namespace tolvane
