/*
 * Divides once, after the range checks: 512 done of 2048 gives 0.25, while 2049 done gives
 * nothing.
 */
#include "download/download_progress.h"

namespace DownloadDetail {

std::optional<double> DownloadFraction(int64_t done, int64_t length)
{
    if (length <= 0 || done < 0 || done > length) {
        return std::nullopt;
    }
    return static_cast<double>(done) / static_cast<double>(length);
}

}  // namespace DownloadDetail
