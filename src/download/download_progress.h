// How far a download has come, as every downloader reports it.
#pragma once

#include <cstdint>
#include <optional>

namespace DownloadDetail {

// The share of a download done, 0.0 to 1.0, as DownloadProgress carries it:
// the bytes held over the length expected, one division (so a share short
// of the whole never rounds up to 1.0 below 2^53 bytes). Nothing to report
// (nullopt) when the length is unknown (negative) or zero, when the bytes
// held are negative, or when they are more than the length (the server's
// length was wrong: the share would mean nothing).
std::optional<double> DownloadFraction(int64_t done, int64_t length);

}  // namespace DownloadDetail
