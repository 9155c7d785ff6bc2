#pragma once

#include <string>

#include "ui/install_progress.h"

// Texts the window puts into its controls itself, from the installed string
// table (see ui/string_table.h).

// The progress page's wording in the window's language.
ProgressWording ProgressWordingOfLanguage();

// The reason a failed installation is shown with. The installation reports
// its own reasons in Chinese, and the same words go into analytics as they
// are; the window shows those in its language. Any other reason is the
// package's own text and is shown as it came; an empty one is the general
// "installation failed".
std::wstring ShownInstallFailure(const std::wstring& reported);
