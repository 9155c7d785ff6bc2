/*
 * Downloads one package over HTTP with libcurl into a part file beside its destination. It resumes
 * from whatever an earlier Start left there, and moves the file into place only when the transfer,
 * the flush and the rename all succeed. Start first calls LocatePackage, which probes through
 * Probe for the final address and length and caches both in m_RealUrl and m_TotalLength, so a
 * later Start skips probing. During curl_easy_perform, ProgressCallback adds the resume offset to
 * the bytes received, turns that into a share of the probed length, and passes it to m_Sink when
 * set, at most once a second. m_StopRequested, read by both the probes and ProgressCallback, ends
 * work in progress.
 */
#include "download/curl_client.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include <curl/curl.h>

#include <cstdio>
#include <ctime>

#include "download/curl_proxy.h"
#include "download/curl_transfer.h"
#include "download/download_probe.h"
#include "download/download_progress.h"
#include "download/downloader.h"
#include "download/failure_report.h"
#include "utils/curl_options.h"
#include "utils/curl_tls.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/strings.h"

using namespace DownloadDetail;

// Keeps the class's proxy-authentication result equal to the value the download helpers use, so
// callers comparing against CurlClient's constant see the same number.
static_assert(CurlClient::kProxyAuthRequired == DownloadDetail::kProxyAuthRequired);

namespace {

// These are low-speed thresholds shared by every client: a transfer slower than 1024 bytes a
// second for 60 seconds running is ended by libcurl. They are atomic because SetLowSpeedLimit may
// run on another thread. Each Start reads them once while setting its options, so a change reaches
// only later Starts.
std::atomic<long> g_LowSpeedBytes{1024};
std::atomic<long> g_LowSpeedSeconds{60};

}  // namespace

void CurlClient::SetLowSpeedLimit(long bytesPerSecond, long seconds)
{
    g_LowSpeedBytes = bytesPerSecond;
    g_LowSpeedSeconds = seconds;
}

namespace {

// This is libcurl's write callback, and it returns the bytes written. A short write, such as on a
// full disk, returns less than libcurl handed over, and libcurl then ends the transfer with a
// write error.
size_t WritePart(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// Formats the HTTP status of a failed length probe into a bounded buffer, which swprintf truncates
// at 200 characters, and hands it on as a download failure reason.
void ReportLengthStatus(long status)
{
    wchar_t text[201];
    std::swprintf(text, 201, L"1.获取文件大小的状态码为=%ld；", status);
    ReportDownloadFailureReason(text);
}

}  // namespace

CurlClient::CurlClient(std::wstring url, std::wstring filePath, void* owner, std::wstring proxy, Utils::TlsOptions tls)
    : m_Url(std::move(url)),
      m_FilePath(std::move(filePath)),
      m_Owner(owner),
      m_Proxy(std::move(proxy)),
      m_Tls(std::move(tls))
{
}

// Deletes whatever part file is left, so no later Start can resume from it, and then raises the
// stop flag.
CurlClient::~CurlClient()
{
    Utils::RemoveFile(GetFilePath(true));
    m_StopRequested = true;
}

std::wstring CurlClient::GetFilePath(bool part) const
{
    return part ? m_FilePath + kPartFileSuffix : m_FilePath;
}

int CurlClient::Start()
{
    QLOG(L"start download\r\n");
    const std::wstring partPath = GetFilePath(true);
    const std::wstring destination = GetFilePath(false);
    const std::string address = NarrowUrl(m_Url);

    // result holds either a libcurl code or one of the client's own codes such as kTooSmall. The
    // do/while(false) lets each failure break out to the common clean-up below, which logs,
    // releases the handle and closes the part file.
    int result = 0;
    BufferedFile part;
    Utils::CurlHeaderList headers;
    m_ProxyRefused = false;
    do {
        // This leaves the address and length in m_RealUrl and m_TotalLength. A proxy refusal seen
        // while probing ends the start with kProxyAuthRequired before any file is opened.
        LocatePackage(address);
        if (m_ProxyRefused) {
            result = kProxyAuthRequired;
            break;
        }
        // A failed first probe sets the length to -1, so it also ends here.
        if (m_TotalLength < kMinimumLength) {
            result = kTooSmall;
            break;
        }

        m_Handle.reset(curl_easy_init());
        if (!m_Handle) {
            result = kNoHandle;
            break;
        }
        // Append mode keeps the bytes from an earlier Start; their count becomes the resume offset
        // below.
        if (const Utils::FileResult opened = part.Open(partPath, L"ab+"); !opened) {
            QLOG(L"part file %s: %s\r\n", partPath, opened.Error().Describe());
            m_OpenErrorText = opened.Error().Reason().substr(0, 200);
            result = kOpenFailed;
            break;
        }

        // No Accept-Encoding: the body is stored as received, so advertising a
        // compression would put compressed bytes on disk.
        headers.Append("Connection: keep-alive");
        Utils::CurlOptions tuning(m_Handle.get());
        tuning.Set(CURLOPT_HTTPHEADER, headers.get())
            .Set(CURLOPT_TCP_KEEPALIVE, 1L)
            .Set(CURLOPT_TCP_KEEPIDLE, 10L)
            .Set(CURLOPT_TCP_KEEPINTVL, 10L)
            .Set(CURLOPT_TIMEOUT, 0L)
            .Set(CURLOPT_BUFFERSIZE, kReceiveBufferSize)
            .Set(CURLOPT_NOSIGNAL, 1L);
        LogRefusedTuning(tuning);

        Utils::CurlOptions options(m_Handle.get());
        options.Set(CURLOPT_URL, m_RealUrl.c_str())
            .Set(CURLOPT_FOLLOWLOCATION, 1L)
            .Set(CURLOPT_WRITEFUNCTION, WritePart)
            .Set(CURLOPT_WRITEDATA, part.Get())
            .Set(CURLOPT_NOPROGRESS, 0L)
            .Set(CURLOPT_XFERINFOFUNCTION, ProgressCallback)
            .Set(CURLOPT_XFERINFODATA, this)
            .Set(CURLOPT_FAILONERROR, 1L)
            .Set(CURLOPT_CONNECTTIMEOUT, 60L)
            .Set(CURLOPT_LOW_SPEED_LIMIT, g_LowSpeedBytes.load())
            .Set(CURLOPT_LOW_SPEED_TIME, g_LowSpeedSeconds.load())
            .Take(ApplyProxy(m_Handle.get(), m_RealUrl, m_Proxy))
            .Take(Utils::ApplyTlsOptions(m_Handle.get(), m_Tls));

        // The download resumes from the part file's size. With 30 MB already on disk, the request
        // asks for the bytes from offset 31457280 onward, and ProgressCallback adds this offset to
        // what arrives. A part file of size zero requests the whole file.
        const long long size = Utils::FileSize(partPath);
        m_ResumeOffset = size;
        if (static_cast<double>(m_ResumeOffset) > 1e-10) {
            options.Set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(m_ResumeOffset));
        }
        result = options.Ok() ? curl_easy_perform(m_Handle.get()) : options.Result();
        // The handle keeps every option set above, so only the write target and the offset change
        // for the second request.
        if (result == CURLE_RANGE_ERROR && m_ResumeOffset > 0) {
            // The server answered the resumed request with the whole file:
            // resuming can never work there, so the file starts over.
            QLOG(L"no ranges from the server: starting the file over\r\n");
            part.Close();
            Utils::RemoveFile(partPath);
            if (const Utils::FileResult opened = part.Open(partPath, L"ab+"); !opened) {
                QLOG(L"part file %s: %s\r\n", partPath, opened.Error().Describe());
                result = kOpenFailed;
                break;
            }
            m_ResumeOffset = 0;
            Utils::CurlOptions restart(m_Handle.get());
            restart.Set(CURLOPT_WRITEDATA, part.Get()).Set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
            result = restart.Ok() ? curl_easy_perform(m_Handle.get()) : restart.Result();
        }
        // After any failure, the proxy's answer decides. When ProxyAuthRequired finds that the
        // proxy demanded authentication, the libcurl code is replaced by kProxyAuthRequired.
        if (result != CURLE_OK && ProxyAuthRequired(m_Handle.get())) {
            result = kProxyAuthRequired;
        }
    } while (false);

    if (result == kProxyAuthRequired) {
        QLOG(L"the proxy demands authentication (407)\r\n");
    }
    QLOG(L"error:%d:%s\r\n", result, CurlErrorText(result));
    m_Handle.reset();
    // A part file that was never opened counts as flushed. A failed flush matters only when the
    // transfer itself succeeded.
    const bool flushed = !part.IsOpen() || std::fflush(part.Get()) == 0;
    part.Close();

    // The old destination is removed first, so the rename can take its name.
    if (result == 0) {
        Utils::RemoveFile(destination);
        // A part file that cannot be flushed or moved into place is no
        // finished download, whatever the transfer said.
        if (!flushed) {
            result = CURLE_WRITE_ERROR;
            QLOG(L"error:%d:%s: the part file was not written out\r\n", result, CurlErrorText(result));
        } else if (const Utils::FileResult moved = Utils::RenameFile(partPath, destination); !moved) {
            result = CURLE_WRITE_ERROR;
            QLOG(L"error:%d:%s: %s\r\n", result, CurlErrorText(result), moved.Error().Describe());
        }
    }
    QLOG(L"end download\r\n");
    return result;
}

DownloadDetail::ProbeResult CurlClient::Probe(const std::string& url, bool followRedirects)
{
    ProbeRequest request;
    request.url = url;
    request.proxy = m_Proxy;
    request.tls = m_Tls;
    request.followRedirects = followRedirects;
    request.stopped = [this] { return m_StopRequested.load(); };
    const ProbeResult result = DownloadDetail::Probe(request);
    m_ProxyRefused = m_ProxyRefused || result.proxyRefused;
    return result;
}

void CurlClient::LocatePackage(const std::string& address)
{
    // Probing runs once per client. A later Start that finds an address and a usable length from
    // an earlier one goes straight to the transfer.
    if (!m_RealUrl.empty() && m_TotalLength >= kMinimumLength) {
        return;
    }
    // Once with redirects followed: the final address and its length.
    const ProbeResult followed = Probe(address, true);
    m_RealUrl = followed.effectiveUrl;
    m_TotalLength = followed.StatusOk() ? static_cast<double>(followed.length) : -1.0;
    // A probe that failed with CURLE_FAILED_INIT before sending anything has no status worth
    // reporting. Every other failure reports its status.
    if (!followed.StatusOk() && (followed.sent || followed.code != CURLE_FAILED_INIT)) {
        ReportLengthStatus(followed.status);
    }
    if (m_ProxyRefused || (!m_RealUrl.empty() && m_TotalLength >= kMinimumLength)) {
        return;
    }
    // Again in two steps: the address the redirects lead to (the address
    // itself when they lead nowhere), then the length that address answers
    // by itself.
    const ProbeResult located = Probe(address, true);
    // When the redirect probe fails or yields no address, the original address is measured as it
    // stands.
    m_RealUrl = located.Ok() && !located.effectiveUrl.empty() ? located.effectiveUrl : address;
    const ProbeResult measured = Probe(m_RealUrl, false);
    if (measured.sent && !measured.StatusOk()) {
        ReportLengthStatus(measured.status);
    }
    // On this path the length is taken whatever the status was, and Start then checks it against
    // kMinimumLength.
    m_TotalLength = static_cast<double>(measured.length);
}

int CurlClient::ProgressCallback(void* user, int64_t downloadTotal, int64_t downloadNow, int64_t, int64_t)
{
    CurlClient* client = static_cast<CurlClient*>(user);
    // A non-zero return makes libcurl abort the transfer. This is how m_StopRequested ends a
    // download in progress.
    if (client->m_StopRequested) {
        return 1;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Reports are throttled to whole seconds of time(). If the last report was at second 100,
    // calls during second 100 return at once and the first call at 101 reports.
    if (now < client->m_LastProgressTime + 1) {
        return 0;
    }
    client->m_LastProgressTime = now;

    curl_off_t speedValue = 0;
    double speed = 0.0;
    if (curl_easy_getinfo(client->m_Handle.get(), CURLINFO_SPEED_DOWNLOAD_T, &speedValue) == CURLE_OK) {
        speed = static_cast<double>(speedValue);
    }
    // The probed length counts what an earlier Start left in the part file;
    // without one, libcurl's own figures for this transfer.
    const bool probed = client->m_TotalLength > kMinimumLength;
    // Example: a probed length of 50 MB, with 20 MB resumed and 5 MB received so far, gives
    // DownloadFraction 25 MB out of 50 MB.
    const int64_t done = probed ? downloadNow + std::max<int64_t>(client->m_ResumeOffset, 0) : downloadNow;
    const int64_t length = probed ? static_cast<int64_t>(client->m_TotalLength) : downloadTotal;
    const std::optional<double> share = DownloadFraction(done, length);
    // An unknown or zero share reports nothing, so the sink is never handed a share of 0.
    if (!share || *share == 0.0) {
        return 0;
    }
    const double percentage = *share * 100;
    if (client->m_Sink != nullptr) {
        client->m_Sink(client->m_Owner, speed, 0.0, *share);
    }
    // Logging depends on libcurl's own total, which is 0 while the server's length is unknown. The
    // megabyte figures cover this transfer only, without the resumed part.
    if (downloadTotal != 0) {
        QLOG(L" %dM %dM   progress:%f%%  speed:%f \n", static_cast<int>(downloadNow / 1048576),
             static_cast<int>(downloadTotal / 1048576), static_cast<double>(static_cast<float>(percentage)),
             static_cast<double>(static_cast<float>(speed / 1024)));
    }
    return 0;
}
