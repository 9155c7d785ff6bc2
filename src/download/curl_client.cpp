#include "download/curl_client.h"

#include <atomic>

#include <curl/curl.h>

#include <cstdio>
#include <ctime>

#include "download/curl_proxy.h"
#include "download/curl_transfer.h"
#include "download/downloader.h"
#include "download/failure_report.h"
#include "utils/curl_options.h"
#include "utils/curl_tls.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/strings.h"

using namespace DownloadDetail;

static_assert(CurlClient::kProxyAuthRequired == DownloadDetail::kProxyAuthRequired);

namespace {

std::atomic<long> g_LowSpeedBytes{1024};
std::atomic<long> g_LowSpeedSeconds{60};

}  // namespace

void CurlClient::SetLowSpeedLimit(long bytesPerSecond, long seconds)
{
    g_LowSpeedBytes = bytesPerSecond;
    g_LowSpeedSeconds = seconds;
}

namespace {

size_t WritePart(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// Probes carry no progress function of their own; this one only lets a
// destroyed client end a probe early.
int AbortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// A HEAD request of url: no signals, a destroyed client ending it early, the
// certificate checks (which a probe must not go without), no body, the proxy;
// redirects followed (for the address they lead to) or the headers kept (for
// the length).
Utils::CurlOptions HeadOptions(CURL* handle, const std::string& url, std::atomic<bool>* stop,
                               const Utils::TlsOptions& tls, const std::wstring& proxy, bool followRedirects)
{
    Utils::CurlOptions options(handle);
    options.Set(CURLOPT_NOSIGNAL, 1L)
        .Set(CURLOPT_NOPROGRESS, 0L)
        .Set(CURLOPT_XFERINFOFUNCTION, AbortWhenStopped)
        .Set(CURLOPT_XFERINFODATA, stop)
        .Take(Utils::ApplyTlsOptions(handle, tls))
        .Set(CURLOPT_CONNECTTIMEOUT, 60L)
        .Set(CURLOPT_WRITEFUNCTION, DiscardBody)
        .Set(CURLOPT_NOBODY, 1L)
        .Set(CURLOPT_URL, url.c_str());
    if (followRedirects) {
        options.Set(CURLOPT_FOLLOWLOCATION, 1L);
    } else {
        options.Set(CURLOPT_HEADER, 1L);
    }
    return options.Take(ApplyProxy(handle, url, proxy));
}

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

    int result = 0;
    BufferedFile part;
    Utils::CurlHeaderList headers;
    m_ProxyRefused = false;
    do {
        if (m_RealUrl.empty() || m_TotalLength < kMinimumLength) {
            const Utils::CurlEasy probe = Head(address);
            m_RealUrl = GetRealUrl(probe.get());
            m_TotalLength = GetDownloadFileLength(probe.get());
        }
        if (m_ProxyRefused) {
            result = kProxyAuthRequired;
            break;
        }
        if (m_RealUrl.empty() || m_TotalLength < kMinimumLength) {
            m_RealUrl = GetRealUrl_Str(address);
            if (!m_RealUrl.empty()) {
                m_TotalLength = GetDownloadFileLength_Str(m_RealUrl);
            }
            if (m_ProxyRefused) {
                result = kProxyAuthRequired;
                break;
            }
            if (m_TotalLength < kMinimumLength) {
                result = kTooSmall;
                break;
            }
        }

        m_Handle.reset(curl_easy_init());
        if (!m_Handle) {
            result = kNoHandle;
            break;
        }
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

        const long long size = Utils::FileSize(partPath);
        m_ResumeOffset = size;
        if (static_cast<double>(m_ResumeOffset) > 1e-10) {
            options.Set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(m_ResumeOffset));
        }
        result = options.Ok() ? curl_easy_perform(m_Handle.get()) : options.Result();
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
        if (result != CURLE_OK && ProxyAuthRequired(m_Handle.get())) {
            result = kProxyAuthRequired;
        }
    } while (false);

    if (result == kProxyAuthRequired) {
        QLOG(L"the proxy demands authentication (407)\r\n");
    }
    QLOG(L"error:%d:%s\r\n", result, CurlErrorText(result));
    m_Handle.reset();
    const bool flushed = !part.IsOpen() || std::fflush(part.Get()) == 0;
    part.Close();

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

Utils::CurlEasy CurlClient::Head(const std::string& url)
{
    Utils::CurlEasy handle(curl_easy_init());
    if (!handle) {
        return handle;
    }
    const Utils::CurlOptions options = HeadOptions(handle.get(), url, &m_StopRequested, m_Tls, m_Proxy, true);
    int code = options.Result();
    if (options.Ok()) {
        code = curl_easy_perform(handle.get());
        if (code != CURLE_OK) {
            QLOG(L"error:%d:%s\r\n", code, CurlErrorText(code));
        }
        m_ProxyRefused = m_ProxyRefused || ProxyAuthRequired(handle.get());
    }
    QLOG(L"error:%d:%s\r\n", code, CurlErrorText(code));
    return handle;
}

std::string CurlClient::GetRealUrl(CURL* handle)
{
    char* effective = nullptr;
    if (handle == nullptr || curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK ||
        effective == nullptr) {
        return {};
    }
    return effective;
}

double CurlClient::GetDownloadFileLength(CURL* handle)
{
    if (handle == nullptr) {
        return -1.0;
    }
    curl_off_t length = -1;
    const CURLcode lengthResult = curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    QLOG(L"error:%d:%s\r\n", static_cast<int>(lengthResult), CurlErrorText(lengthResult));
    long status = 0;
    const CURLcode statusResult = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (lengthResult == CURLE_OK && statusResult == CURLE_OK && status >= 200 && status <= 399) {
        return static_cast<double>(length);
    }
    ReportLengthStatus(statusResult == CURLE_OK ? status : 0);
    return -1.0;
}

std::string CurlClient::GetRealUrl_Str(const std::string& url)
{
    std::string effective;
    const Utils::CurlEasy handle(curl_easy_init());
    if (handle && HeadOptions(handle.get(), url, &m_StopRequested, m_Tls, m_Proxy, true).Ok()) {
        const CURLcode code = curl_easy_perform(handle.get());
        m_ProxyRefused = m_ProxyRefused || ProxyAuthRequired(handle.get());
        if (code == CURLE_OK) {
            effective = GetRealUrl(handle.get());
        } else {
            QLOG(L"error:%d:%s\r\n", static_cast<int>(code), CurlErrorText(code));
        }
    }
    return effective.empty() ? url : effective;
}

double CurlClient::GetDownloadFileLength_Str(const std::string& url)
{
    curl_off_t length = -1;
    const Utils::CurlEasy probe(curl_easy_init());
    if (!probe) {
        return -1.0;
    }
    CURL* handle = probe.get();
    const Utils::CurlOptions options = HeadOptions(handle, url, &m_StopRequested, m_Tls, m_Proxy, false);
    int logged = options.Result();
    if (options.Ok()) {
        curl_easy_perform(handle);
        m_ProxyRefused = m_ProxyRefused || ProxyAuthRequired(handle);
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        long status = 0;
        const CURLcode statusResult = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (statusResult != CURLE_OK || status < 200 || status > 399) {
            ReportLengthStatus(statusResult == CURLE_OK ? status : 0);
        }
        logged = statusResult;
    }
    QLOG(L"error:%d:%s\r\n", logged, CurlErrorText(logged));
    return static_cast<double>(length);
}

int CurlClient::ProgressCallback(void* user, int64_t downloadTotal, int64_t downloadNow, int64_t, int64_t)
{
    CurlClient* client = static_cast<CurlClient*>(user);
    if (client->m_StopRequested) {
        return 1;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (now < client->m_LastProgressTime + 1) {
        return 0;
    }
    client->m_LastProgressTime = now;

    curl_off_t speedValue = 0;
    double speed = 0.0;
    if (curl_easy_getinfo(client->m_Handle.get(), CURLINFO_SPEED_DOWNLOAD_T, &speedValue) == CURLE_OK) {
        speed = static_cast<double>(speedValue);
    }
    double percentage;
    if (client->m_TotalLength > kMinimumLength) {
        percentage = (static_cast<double>(downloadNow) + static_cast<double>(client->m_ResumeOffset)) /
                     client->m_TotalLength * 100;
    } else {
        if (downloadNow <= 0 || downloadTotal <= 0) {
            return 0;
        }
        percentage = static_cast<double>(downloadNow) * 100 / static_cast<double>(downloadTotal);
    }
    if (percentage == 0.0) {
        return 0;
    }
    if (client->m_Sink != nullptr) {
        client->m_Sink(client->m_Owner, speed, 0.0, percentage);
    }
    if (downloadTotal != 0) {
        QLOG(L" %dM %dM   progress:%f%%  speed:%f \n", static_cast<int>(downloadNow / 1048576),
             static_cast<int>(downloadTotal / 1048576), static_cast<double>(static_cast<float>(percentage)),
             static_cast<double>(static_cast<float>(speed / 1024)));
    }
    return 0;
}
