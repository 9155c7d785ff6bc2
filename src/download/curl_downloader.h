// The default downloader: one CurlClient on a worker thread, repeated within a
// budget after failures, then the digest check.
#pragma once

#include <memory>
#include <string>

#include "download/downloader.h"

class CCurlDownloader : public CDownloader {
public:
    CCurlDownloader(InstallEventCallback callback, std::wstring url, std::wstring filePath,
                    DownloadOptions options = {});
    // Stops a running transfer and waits for the worker, unless the worker
    // itself is destroying the downloader.
    ~CCurlDownloader() override;

    void Start() override;

    // The client's progress sink.
    static void OnClientProgress(void* owner, double speed, double reserved, double fraction);

private:
    struct State;
    std::shared_ptr<State> m_State;
};
