#pragma once

#include <functional>
#include <memory>
#include <string>

// The event callable through which downloaders and the install runners report:
// (code, value, text). The text is valid only during the call, never null.
using InstallEventCallback = std::function<void(int code, double value, const wchar_t* text)>;

// Download notifications.
enum DownloadCode {
    DL_CODE_START = 1001,     // 1.0: a run has begun
    DL_CODE_PROGRESS = 1002,  // fraction done, 0.0 to 1.0
    DL_CODE_SUCCESS = 1003,   // 0.0: the file is complete
    DL_CODE_FAIL = 1004,      // last error code: the run failed for good
    DL_CODE_RETRY = 1005,     // error code: failed once; the owner calls Start again
    DL_CODE_MD5 = 1006,       // 0.0: a note on the digest check
};

// One of the interchangeable package downloaders. Start begins a run on the
// downloader's own thread and returns at once; every run reports exactly one
// DL_CODE_START first and one of SUCCESS, FAIL or RETRY last.
class CDownloader {
public:
    virtual ~CDownloader() = default;
    virtual void Start() = 0;
};

// The downloader for a download type: 2 the system URL moniker (where there is
// one), 3 the segmented downloader, anything else the single-connection one.
std::unique_ptr<CDownloader> CreateDownloader(int downloadType, InstallEventCallback callback, std::wstring url,
                                              std::wstring packagePath);
