// One libcurl transfer of one file into a part file beside the destination,
// with probes for the real address and the length, resuming and progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "download/download_probe.h"
#include "utils/curl_handle.h"
#include "utils/curl_tls.h"

// (owner, speed in bytes per second, always 0.0, the share done 0.0 to 1.0
// as DownloadDetail::DownloadFraction gives it)
using ProgressSink = void (*)(void* owner, double speed, double reserved, double fraction);

class CurlClient {
public:
    // Result codes besides libcurl's own.
    static constexpr int kOpenFailed = -996;
    static constexpr int kNoHandle = -997;
    static constexpr int kTooSmall = -998;
    // A proxy demanded credentials (407) for a probe or the transfer.
    static constexpr int kProxyAuthRequired = -995;
    static constexpr double kMinimumLength = 1048576.0;

    // proxy: the installer's proxy setting (DownloadOptions::proxy); tls: the
    // certificate checks of every request (DownloadOptions::tls).
    CurlClient(std::wstring url, std::wstring filePath, void* owner, std::wstring proxy = {},
               Utils::TlsOptions tls = {});
    ~CurlClient();
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // Fetches the file; blocks. 0 on success, a libcurl code, or one of the
    // negative codes above.
    int Start();

    std::wstring GetFilePath(bool part) const;
    void SetProgressSink(ProgressSink sink) { m_Sink = sink; }
    // Makes a running transfer abort at its next progress callback.
    void RequestStop() { m_StopRequested = true; }

    // A transfer slower than bytesPerSecond for seconds in a row is abandoned
    // (CURLE_OPERATION_TIMEDOUT), so a server that stops sending but keeps
    // the connection open cannot hold the installation for ever. Process-wide;
    // 1 KiB/s for 60 s unless a test shortens it.
    static void SetLowSpeedLimit(long bytesPerSecond, long seconds);

    const std::string& RealUrl() const { return m_RealUrl; }
    double TotalLength() const { return m_TotalLength; }
    const std::wstring& OpenErrorText() const { return m_OpenErrorText; }

    static int ProgressCallback(void* client, int64_t downloadTotal, int64_t downloadNow, int64_t uploadTotal,
                                int64_t uploadNow);

private:
    // A HEAD request of url with this client's proxy, certificate checks and
    // stop; notes a proxy's refusal for the current Start.
    DownloadDetail::ProbeResult Probe(const std::string& url, bool followRedirects);
    // Where the address leads and the length there, probed again when an
    // earlier Start learnt neither (or a length too small to be a package).
    void LocatePackage(const std::string& address);

    std::wstring m_Url;
    std::wstring m_FilePath;
    void* m_Owner;
    std::wstring m_Proxy;
    Utils::TlsOptions m_Tls;
    Utils::CurlEasy m_Handle;  // the transfer's, while Start runs
    ProgressSink m_Sink = nullptr;
    double m_TotalLength = -1.0;
    int64_t m_ResumeOffset = -1;
    int64_t m_LastProgressTime = 0;
    std::atomic<bool> m_StopRequested{false};
    std::wstring m_OpenErrorText;
    std::string m_RealUrl;
    // A request of the current Start was refused by a proxy with 407.
    bool m_ProxyRefused = false;
};
