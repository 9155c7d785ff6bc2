#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/install_event.h"
#include "utils/curl_tls.h"
#include "utils/held_file.h"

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
// The text of the DownloadFail of a package no configured publisher signed.
inline constexpr const wchar_t* kSignerRefusedText =
    L"signature: the package is not signed by the configured publisher";
// The texts of DownloadUnverified: why nothing checked the package.
inline constexpr const wchar_t* kUnverifiedNoDigestText = L"its address carries no MD5 and no SHA-256 is configured";
inline constexpr const wchar_t* kUnverifiedSystemDownloaderText =
    L"the system downloader checks no MD5 and no SHA-256 is configured";

// The package a downloader checked, held open against writes, renames and
// deletes from its check on: the downloader puts it here before it reports
// DownloadSuccess, and whoever runs the package takes it and lets go once the
// package's process has started. Nobody can swap the file in between.
class VerifiedPackage {
public:
    void Put(std::unique_ptr<Utils::HeldFile> file)
    {
        std::lock_guard guard(m_Lock);
        m_File = std::move(file);
    }
    std::unique_ptr<Utils::HeldFile> Take()
    {
        std::lock_guard guard(m_Lock);
        return std::move(m_File);
    }

private:
    std::mutex m_Lock;
    std::unique_ptr<Utils::HeldFile> m_File;
};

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
    // False when the transfer library failed to initialise at start-up
    // (CreateDownloader asks).
    bool transferLibraryReady = true;
    // The package's SHA-256 in hexadecimal (any case), checked after every
    // download type when not empty; a package that differs is refused as one
    // whose MD5 differs is.
    std::string packageSha256;
    // The SHA-256 thumbprints (64 lower-case hexadecimal digits each) of the
    // certificates one of which must have Authenticode-signed the package;
    // none: the signature is not asked for.
    std::vector<std::string> packageSigners;
    // Where the checked package goes, held (see VerifiedPackage); none: the
    // downloader lets go of it as it reports success.
    std::shared_ptr<VerifiedPackage> verified;

    static constexpr const wchar_t* kDirectProxy = L"direct";
};

enum class PackageDigestCheck;

// The check every downloader makes of a finished package (CheckPackage with
// the options' SHA-256 and signers). A package that passes is left held in
// options.verified, when there is one, for whoever runs it.
PackageDigestCheck CheckFinishedPackage(const std::wstring& path, const std::string& expectedMd5,
                                        const DownloadOptions& options);

// The downloader the options select, made once the transfer library's
// set-up (Utils::TransferLibrary) has ended; when that failed the downloader
// is told the library is not ready.
std::unique_ptr<CDownloader> CreateDownloader(const DownloadOptions& options, InstallEventCallback callback,
                                              std::wstring url, std::wstring packagePath);
