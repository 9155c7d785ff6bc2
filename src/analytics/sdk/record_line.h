#pragma once

#include <cstddef>
#include <string_view>

// What the staging file may hand back to the queue: one serialised record per
// line. A line that is not one whole JSON object (a torn write, a foreign
// file, a corrupted disk block) would be posted first in every batch and
// refused for ever, so it is never loaded.

namespace usage_analytics {

// Longer staged lines are no record this SDK wrote (property strings are
// capped far below this) and are skipped without being held in memory.
inline constexpr size_t kMaxRecordLineLength = 64 * 1024;

// True when text is exactly one JSON object (RFC 8259, nesting at most 64
// deep), with nothing but white space around it.
bool IsRecordLine(std::string_view text);

}  // namespace usage_analytics
