#pragma once

#include <string>

namespace tolvane::platform {

// The system's own words for a failure this layer answered with: its calls answer 0 or the
// system's code for what went wrong (errno on POSIX systems, GetLastError() on Windows), which
// only this layer reads; the layers above word their failures with this text.
std::string error_text(int error);

}  // namespace tolvane::platform
