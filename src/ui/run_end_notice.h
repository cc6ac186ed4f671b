#pragma once

#include <QString>

namespace tolvane {

// A notice from the desktop that a run has ended, for a user who went to another program: the
// desktop's own notifications where it has them. Nothing is waited for, and a desktop without
// them shows nothing.
void tell_run_ended(const QString& title, const QString& body);

}  // namespace tolvane
