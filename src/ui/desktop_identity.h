#pragma once

#include <QIcon>

namespace tolvane {

// The reverse-DNS name under which the desktop knows the window program: the name of its menu
// entry, of its icon in the icon theme and of its metadata.
inline constexpr const char* APPLICATION_ID = "org.tolvane.Tolvane";

// The window's icon: the installed one from the icon theme, else Tolvane.ico beside the program
// (a build tree); a null icon when neither can be found.
QIcon window_icon();

}  // namespace tolvane
