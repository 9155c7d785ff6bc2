#pragma once

#include "download/install_event.h"

// Parse results of a block of status lines.
inline constexpr int kParseNone = 0;
inline constexpr int kParseSuccess = 1;
inline constexpr int kParseError = 1000;
