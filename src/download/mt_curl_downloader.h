// The segmented downloader: up to two ranged transfers in parallel, each into
// its own part file, joined into the destination and checked by digest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/downloader.h"

class CMTCurlDownloader : public CDownloader {
public:
    CMTCurlDownloader(InstallEventCallback callback, std::wstring url, std::wstring filePath,
                      DownloadOptions options = {});
    // Aborts running transfers and waits for the segment, joiner and worker
    // threads, except the calling thread when it is one of them.
    ~CMTCurlDownloader() override;

    void Start() override;

    // Offsets (first, last inclusive) of the segments of a package: one per
    // started 10 MiB, at least one and at most two.
    struct SegmentRange {
        int32_t first;
        int32_t last;
    };
    static std::vector<SegmentRange> PlanSegments(int32_t length);

    // The part file of segment index: the destination's path + "_" + index.
    static std::wstring PartFileName(const std::wstring& destination, int index);

private:
    struct State;
    std::shared_ptr<State> m_State;
};
