#pragma once

#include <functional>
#include <memory>
#include <string>

#include "download/install_event.h"
#include "utils/curl_tls.h"

// One of the interchangeable package downloaders. Start begins a run on the
// downloader's own thread and returns at once; every run reports exactly one
// DownloadStart first and one of DownloadSuccess, DownloadFail or
// DownloadRetry last.
class CDownloader {
public:
    virtual ~CDownloader() = default;
    virtual void Start() = 0;
};

// The longest name a downloader writes beside the package: the package's
// name followed by this, while the transfer runs.
inline constexpr const wchar_t* kPartFileSuffix = L".part";

// The text of the DownloadFail of a package whose SHA-256 differs from the
// configured one.
inline constexpr const wchar_t* kSha256MismatchText = L"SHA-256: the package differs from the configured digest";
// The texts of DownloadUnverified: why nothing checked the package.
inline constexpr const wchar_t* kUnverifiedNoDigestText = L"its address carries no MD5 and no SHA-256 is configured";
inline constexpr const wchar_t* kUnverifiedSystemDownloaderText =
    L"the system downloader checks no MD5 and no SHA-256 is configured";

// How the package is fetched, as the release engineer configured it.
struct DownloadOptions {
    // 2 the system URL moniker (where there is one), 3 the segmented
    // downloader, anything else the single-connection one.
    int type = 1;
    // The libcurl downloaders' proxy: empty for the proxy set in the system,
    // kDirectProxy for none, anything else the proxy's address.
    std::wstring proxy;
    // The certificate checks of the libcurl downloaders ("TlsVerify").
    Utils::TlsOptions tls;
    // False when the transfer library failed to initialise at start-up.
    bool transferLibraryReady = true;
    // The package's SHA-256 in hexadecimal (any case), checked after every
    // download type when not empty; a package that differs is refused as one
    // whose MD5 differs is.
    std::string packageSha256;

    static constexpr const wchar_t* kDirectProxy = L"direct";
};

// The downloader the options select.
std::unique_ptr<CDownloader> CreateDownloader(const DownloadOptions& options, InstallEventCallback callback,
                                              std::wstring url, std::wstring packagePath);
