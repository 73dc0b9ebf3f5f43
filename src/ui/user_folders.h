// The window program's folders among the user's own, by the XDG base directory rules.
#pragma once

#include <string>

namespace quarnel {

// Unsets each XDG_*_HOME and XDG_RUNTIME_DIR variable that holds no absolute path: the XDG
// rules say such a value is to be ignored, and Qt would take it relative to the working
// folder. Called once at start, before any thread or Qt object exists.
void IgnoreRelativeXdgPaths();

// "Quarnel/" in the user's configuration folder ($XDG_CONFIG_HOME when absolute, else
// ~/.config), ending in "/"; empty when the system knows no such folder.
std::string UserSettingsFolder();

// "Quarnel/" in the user's documents folder (the desktop's, from user-dirs.dirs, when that
// names an absolute path; else ~/Documents), ending in "/"; empty when none is known.
std::string UserReportsFolder();

}  // namespace quarnel
