#pragma once

#include <functional>
#include <string>
#include <vector>

// Asks for the system folder the way GetSystemDirectoryW does: writes it and
// its terminating null into buffer (size characters) and returns its length;
// when the buffer is too small, returns the size it needs, null included, and
// writes nothing; returns 0 when the folder cannot be found.
using SystemDirectoryQuery = std::function<unsigned(wchar_t* buffer, unsigned size)>;

// The full paths of the system libraries the installer preloads at start-up,
// in load order. Empty when the system folder cannot be found, so a library
// is never looked for by a path relative to the current drive. Never throws
// for what the query answers.
std::vector<std::wstring> SystemLibraryPaths(const SystemDirectoryQuery& systemDirectory);
