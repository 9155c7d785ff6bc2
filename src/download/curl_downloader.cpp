/*
 * Runs one CurlClient download on a worker thread and reports its course through the install event
 * callback. The constructor builds a shared State that holds the client, the options and the run
 * control, and removes any part file left beside the destination. Start gives the worker a weak
 * pointer, so the worker runs dlThreadFun only while that State still exists. dlThreadFun repeats
 * client.Start while a retry budget lasts, then checks the finished package's digests, asking once
 * for a retry on a mismatch before it fails. Every notification goes through State::Notify, which
 * drops it once the run control is stopped.
 */
#include "download/curl_downloader.h"

#include <chrono>

#include "download/curl_client.h"
#include "download/curl_proxy.h"
#include "download/curl_transfer.h"
#include "download/file_digest.h"
#include "download/run_control.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/strings.h"

// Everything the worker uses lives here and is shared with it, so a worker
// that outlives the downloader (destroyed from inside its own notification)
// never touches freed memory.
struct CCurlDownloader::State {
    State(InstallEventCallback cb, std::wstring u, std::wstring path, const DownloadOptions& options)
        : callback(std::move(cb)),
          filePath(std::move(path)),
          url(std::move(u)),
          options(options),
          client(url, filePath, this, options.proxy, options.tls)
    {
    }

    void Notify(EventCode code, double value, const wchar_t* text)
    {
        // Once the control is stopped, no event reaches the caller, which may already have
        // destroyed the downloader.
        if (!control.Stopped() && callback) {
            callback(code, value, text);
        }
    }

    void dlThreadFun();
    void RetryOrFail(const wchar_t* text);

    InstallEventCallback callback;
    std::wstring filePath;
    std::wstring url;
    DownloadOptions options;
    CurlClient client;
    bool digestRetried = false;
    RunControl control;
    WorkerSlot worker{control};
};

CCurlDownloader::CCurlDownloader(InstallEventCallback callback, std::wstring url, std::wstring filePath,
                                 DownloadOptions options)
    : m_State(std::make_shared<State>(std::move(callback), std::move(url), std::move(filePath), options))
{
    m_State->client.SetProgressSink(&CCurlDownloader::OnClientProgress);
    // The part file (GetFilePath(true)) is deleted before the first transfer, so every downloader
    // starts without earlier partial data.
    Utils::RemoveFile(m_State->client.GetFilePath(true));
}

CCurlDownloader::~CCurlDownloader()
{
    // RequestStop makes a running client.Start abort at its next progress callback, so retiring
    // the worker does not have to wait for the whole transfer.
    m_State->worker.Retire([this] { m_State->client.RequestStop(); });
}

void CCurlDownloader::Start()
{
    m_State->worker.Start([weak = std::weak_ptr<State>(m_State)] {
        // After a successful lock, the shared pointer keeps State alive for the rest of the run,
        // even if the downloader is destroyed in the meantime.
        if (std::shared_ptr<State> state = weak.lock()) {
            RunControl::Scope scope(state->control);
            state->dlThreadFun();
        }
    });
}

void CCurlDownloader::OnClientProgress(void* owner, double speed, double, double fraction)
{
    // Progress reports with zero speed are dropped, so only calls that show data moving are
    // forwarded.
    if (speed > 0) {
        static_cast<State*>(owner)->Notify(EventCode::DownloadProgress, fraction, L"");
    }
}

void CCurlDownloader::State::dlThreadFun()
{
    Notify(EventCode::DownloadStart, 1.0, L"");
    if (filePath.empty()) {
        Notify(EventCode::DownloadFail, 1.0, L"");
        return;
    }
    int result = client.Start();
    // Each failure subtracts RetryCost of its code, so the number of attempts depends on which
    // errors occur, not on a fixed count.
    int budget = DownloadDetail::kRetryBudget;
    while (result != 0) {
        if (result == CurlClient::kProxyAuthRequired) {
            // Credentials will not appear between attempts.
            Notify(EventCode::DownloadFail, result, DownloadDetail::kProxyAuthFailText);
            return;
        }
        budget -= DownloadDetail::RetryCost(result);
        if (budget <= 0) {
            Notify(EventCode::DownloadFail, result, L"LibCurl");
            return;
        }
        QLOG(L"CurlDownLoader Code=%d\r\n", result);
        // A false result means the control was stopped during the 500 ms wait, and the loop ends
        // without sending any notification.
        if (!control.Pause(std::chrono::milliseconds(500))) {
            return;  // the downloader is going away
        }
        result = client.Start();
    }

    // The expected MD5 is looked up for the address the client really reached. When it is not 32
    // characters long, a note is sent, but the check below still runs with that value.
    const std::string expected = GetUrlMd5(client.RealUrl());
    if (expected.size() != 32) {
        Notify(EventCode::DownloadNote, 0.0, L"curl获取url-md5失败");
    }
    switch (CheckFinishedPackage(filePath, expected, options)) {
    case PackageDigestCheck::Md5Mismatch:
        Notify(EventCode::DownloadNote, 0.0, L"curl文件md5校验失败");
        RetryOrFail(L"LibCurl");
        return;
    case PackageDigestCheck::Sha256Mismatch:
        Notify(EventCode::DownloadNote, 0.0, L"curl文件SHA-256校验失败");
        // Only the SHA-256 branch deletes the finished file before it asks for a retry.
        Utils::RemoveFile(filePath);
        RetryOrFail(kSha256MismatchText);
        return;
    case PackageDigestCheck::SignerRefused:
        // Fetching it again cannot change who signed it.
        Notify(EventCode::DownloadNote, 0.0, L"curl文件签名校验失败");
        Notify(EventCode::DownloadFail, kDownloadSignerRefused, kSignerRefusedText);
        return;
    case PackageDigestCheck::Unverified:
        // An unverified package still ends in DownloadSuccess, after this separate notice.
        Notify(EventCode::DownloadUnverified, 0.0, kUnverifiedNoDigestText);
        break;
    case PackageDigestCheck::Matched:
        break;
    }
    Notify(EventCode::DownloadSuccess, 0.0, L"LibCurl");
}

// A package that fails its digest check is fetched once more, then refused.
void CCurlDownloader::State::RetryOrFail(const wchar_t* text)
{
    // digestRetried belongs to this State, so a downloader asks for at most one retry for digest
    // failures.
    if (digestRetried) {
        Notify(EventCode::DownloadFail, 0.0, text);
    } else {
        digestRetried = true;
        Notify(EventCode::DownloadRetry, 0.0, text);
    }
}
