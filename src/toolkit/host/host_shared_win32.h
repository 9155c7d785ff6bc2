// Shared by the window host's source files only; not part of the toolkit's
// interface.
#pragma once

#include <vector>

#include "toolkit/host/ui_window_host_win32.h"

namespace UiHostShared {

// Every live host: Init registers it, the destructor removes it, and
// TranslateMessage looks up a message's window among them.
std::vector<CWindowHostUI*>& AllHosts();

// The shared default font, built from the system's default GUI font.
UiFontInfo& SharedDefaultFont();

}  // namespace UiHostShared
