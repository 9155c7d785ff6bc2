#include "download/downloader.h"

#include "download/curl_downloader.h"
#include "download/file_digest.h"
#include "download/mt_curl_downloader.h"
#include "utils/background_set_up.h"
#ifdef _WIN32
#include "download/win_downloader_win32.h"
#endif

std::unique_ptr<CDownloader> CreateDownloader(const DownloadOptions& given, InstallEventCallback callback,
                                              std::wstring url, std::wstring packagePath)
{
    // The transfer library may still be setting itself up (start-up does it
    // beside the window): a downloader is made once it is done.
    DownloadOptions options = given;
    options.transferLibraryReady = given.transferLibraryReady && Utils::TransferLibrary().Wait();
    switch (options.type) {
    case 2:
#ifdef _WIN32
        return std::make_unique<CWinDownloader>(std::move(callback), std::move(url), std::move(packagePath), options);
#else
        // No URL moniker here: the single-connection downloader stands in.
        break;
#endif
    case 3:
        return std::make_unique<CMTCurlDownloader>(std::move(callback), std::move(url), std::move(packagePath),
                                                   options);
    default:
        break;
    }
    return std::make_unique<CCurlDownloader>(std::move(callback), std::move(url), std::move(packagePath), options);
}

PackageDigestCheck CheckFinishedPackage(const std::wstring& path, const std::string& expectedMd5,
                                        const DownloadOptions& options)
{
    std::unique_ptr<Utils::HeldFile> held;
    const PackageDigestCheck check =
        CheckPackage(path, expectedMd5, PackageTrust{options.packageSha256, options.packageSigners}, &held);
    if (options.verified) {
        options.verified->Put(std::move(held));
    }
    return check;
}
