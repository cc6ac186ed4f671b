#pragma once

#include <chrono>

class QWidget;

namespace tolvane {

// A run longer than this may have sent the user to another program meanwhile.
constexpr std::chrono::seconds LONG_RUN{10};

// Whether the desktop tells that a run ended: only a long run, and only when the user is in
// another program by then, who would otherwise learn nothing of it.
bool run_end_told_by_desktop(std::chrono::milliseconds took, bool window_in_use);

// Whether the user is in `window` or in one of the windows it owns (the preview, a dialog), rather
// than in another program.
bool window_in_use(const QWidget* window);

}  // namespace tolvane
