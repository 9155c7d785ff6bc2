#include "download/mt_curl_downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "download/curl_proxy.h"
#include "download/curl_transfer.h"
#include "download/download_probe.h"
#include "download/download_progress.h"
#include "download/file_digest.h"
#include "download/run_control.h"
#include "utils/curl_handle.h"
#include "utils/curl_tls.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/strings.h"

static_assert(DownloadDetail::kPartialFileCode == CURLE_PARTIAL_FILE);

using namespace DownloadDetail;

namespace {

constexpr int kSegmentCount = 2;
constexpr int32_t kSegmentUnit = 10485760;
constexpr int32_t kMinimumLength = 256;
// State of a segment whose part file could not be opened; also the run's
// error code when the joined file cannot be made.
constexpr int kPartOpenFailed = -2;

struct DownloadPartNode {
    BufferedFile partFile;
    // A segment asks for its range; the single stream of a server that
    // ignores ranges asks for the whole file.
    bool ranged = true;
    // Set when a ranged request was answered with the whole file.
    std::atomic<bool>* rangesIgnored = nullptr;
    bool statusChecked = false;  // the answer of the current transfer was looked at
    int32_t fileLength = 0;
    int32_t nextOffset = 0;
    int32_t lastOffset = -1;
    Utils::CurlEasy handle;
    std::string realUrl;
    std::wstring partFileName;
    int state = -1;
    std::atomic<int64_t> bytesHeld{0};
};

// Opens a segment's part file: the segment's state, -1 (ready) or
// kPartOpenFailed, with the reason logged.
int OpenPart(DownloadPartNode& part, const wchar_t* mode)
{
    const Utils::FileResult opened = part.partFile.Open(part.partFileName, mode);
    if (!opened) {
        QLOG(L"part file %s: %s\r\n", part.partFileName, opened.Error().Describe());
        return kPartOpenFailed;
    }
    return -1;
}

}  // namespace

struct CMTCurlDownloader::State : std::enable_shared_from_this<State> {
    void Notify(EventCode code, double value, const wchar_t* text)
    {
        if (!control.Stopped() && callback) {
            callback(code, value, text);
        }
    }

    DownloadOptions downloadOptions;

    void Start_Down();
    bool getRealDownloadUrl(const std::string& address);
    int downloadExe(DownloadPartNode* part);
    void downloadThreadFun(DownloadPartNode* part);
    void waitForFinishThreadFun();
    void DigestFailed(const wchar_t* text);
    void DeletePartFiles();
    bool PlanParts();
    int RunSingleStream();
    void ReleaseParts() { segments.clear(); }
    bool Join();
    bool Launch(void (*body)(State&, DownloadPartNode*), DownloadPartNode* part);

    static size_t PartWriteCallback(char* data, size_t size, size_t count, void* part);
    static int PartProgressCallback(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::vector<std::unique_ptr<DownloadPartNode>> segments;
    InstallEventCallback callback;
    std::wstring filePath;
    std::wstring url;
    std::string realUrl;
    int32_t length = -1;
    std::string expectedMd5;
    double lastPercentage = 0.0;
    std::atomic<int> activeWorkers{0};
    std::mutex lock;  // last progress time and last reported percentage
    int64_t lastProgressTime = 0;
    bool retried = false;
    // The last probe was refused by a proxy with 407 (the worker's only).
    bool probeProxyRefused = false;
    // The server answered a range request with the whole file: from then on
    // every run is one stream from the start (resuming cannot work there).
    std::atomic<bool> rangesIgnored{false};

    RunControl control;
    WorkerSlot worker{control};
};

std::vector<CMTCurlDownloader::SegmentRange> CMTCurlDownloader::PlanSegments(int32_t length)
{
    std::vector<SegmentRange> ranges;
    if (length <= 0) {
        return ranges;
    }
    int32_t count = length / kSegmentUnit;
    if (count == 0) {
        count = 1;
    } else if (count > kSegmentCount) {
        count = kSegmentCount;
    }
    const int32_t size = length / count;
    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t first = offset;
        offset += size + (i == count - 1 ? length % count : 0);
        ranges.push_back({first, offset - 1});
    }
    return ranges;
}

std::wstring CMTCurlDownloader::PartFileName(const std::wstring& destination, int index)
{
    return destination + L"_" + std::to_wstring(index);
}

CMTCurlDownloader::CMTCurlDownloader(InstallEventCallback callback, std::wstring url, std::wstring filePath,
                                     DownloadOptions options)
    : m_State(std::make_shared<State>())
{
    m_State->downloadOptions = std::move(options);
    m_State->callback = std::move(callback);
    m_State->filePath = std::move(filePath);
    m_State->url = std::move(url);
    Utils::RemoveFile(m_State->filePath);
    m_State->DeletePartFiles();
}

CMTCurlDownloader::~CMTCurlDownloader()
{
    m_State->worker.Retire();
    // Gone with the downloader: a later installation starts afresh anyway.
    // Every thread has ended, unless this one is a segment destroying the
    // downloader from its own notification: then the parts stay with it.
    if (!m_State->control.OnOwnThread()) {
        m_State->ReleaseParts();  // closes part files never handed to a thread
    }
    m_State->DeletePartFiles();
}

void CMTCurlDownloader::Start()
{
    // The worker only sets a run up: waiting for the previous one is short.
    m_State->worker.Start([weak = std::weak_ptr<State>(m_State)] {
        if (std::shared_ptr<State> state = weak.lock()) {
            RunControl::Scope scope(state->control);
            state->Start_Down();
        }
    });
}

void CMTCurlDownloader::State::DeletePartFiles()
{
    for (int i = 0; i < kSegmentCount; ++i) {
        Utils::RemoveFile(PartFileName(filePath, i));
    }
}

bool CMTCurlDownloader::State::Launch(void (*body)(State&, DownloadPartNode*), DownloadPartNode* part)
{
    control.ThreadLaunched();
    try {
        std::thread([self = shared_from_this(), body, part]() {
            RunControl::Scope scope(self->control);
            body(*self, part);
        }).detach();
    } catch (const std::system_error&) {
        control.ThreadNotLaunched();
        return false;
    }
    return true;
}

void CMTCurlDownloader::State::Start_Down()
{
    Notify(EventCode::DownloadStart, 1.0, L"");
    QLOG(L"start download\r\n");
    const std::string address = NarrowUrl(url);
    Utils::RemoveFile(filePath);
    double reported;
    {
        std::lock_guard guard(lock);
        reported = lastPercentage;
    }
    if (reported == 0.0) {
        DeletePartFiles();
    }
    if (realUrl.empty() || length < kMinimumLength) {
        if (!getRealDownloadUrl(address)) {
            if (probeProxyRefused) {
                Notify(EventCode::DownloadFail, kProxyAuthRequired, kProxyAuthFailText);
            } else {
                Notify(EventCode::DownloadFail, 0.0, L"LibCurl");
            }
            return;
        }
    }

    if (!PlanParts()) {
        Notify(EventCode::DownloadFail, kPartOpenFailed, L"LibCurl");
        return;
    }

    for (const auto& part : segments) {
        if (part->state != -1) {
            continue;
        }
        ++activeWorkers;
        if (!Launch([](State& self, DownloadPartNode* node) { self.downloadThreadFun(node); }, part.get())) {
            part->state = kPartOpenFailed;
            --activeWorkers;
        }
        if (!control.Pause(std::chrono::milliseconds(100))) {
            break;
        }
    }
    if (!Launch([](State& self, DownloadPartNode*) { self.waitForFinishThreadFun(); }, nullptr)) {
        // Without a joiner the run cannot end: report it now, once the
        // segments are done.
        while (activeWorkers > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ReleaseParts();
        Notify(EventCode::DownloadFail, kPartOpenFailed, L"LibCurl");
    }
}

bool CMTCurlDownloader::State::PlanParts()
{
    ReleaseParts();
    if (rangesIgnored) {
        // Nothing can be resumed from such a server: one stream from the start.
        DeletePartFiles();
        auto part = std::make_unique<DownloadPartNode>();
        part->partFileName = PartFileName(filePath, 0);
        part->ranged = false;
        part->lastOffset = length - 1;
        part->handle.reset(curl_easy_init());
        part->realUrl = realUrl;
        part->state = OpenPart(*part, L"wb");
        segments.push_back(std::move(part));
        return true;
    }
    int index = 0;
    for (const SegmentRange& range : PlanSegments(length)) {
        auto part = std::make_unique<DownloadPartNode>();
        part->partFileName = PartFileName(filePath, index++);
        long long existing = 0;
        if (Utils::FileSize(part->partFileName) >= 0) {
            existing = Utils::FileSize(part->partFileName);
        }
        part->bytesHeld = existing;
        const long long next = range.first + existing;
        part->nextOffset = next > range.last ? range.last + 1 : static_cast<int32_t>(next);
        part->lastOffset = range.last;
        part->rangesIgnored = &rangesIgnored;
        part->fileLength = length;
        part->handle.reset(curl_easy_init());
        part->realUrl = realUrl;
        if (part->nextOffset > part->lastOffset) {
            part->state = 0;
        } else {
            part->state = OpenPart(*part, L"ab+");
        }
        segments.push_back(std::move(part));
    }
    return !segments.empty();
}

int CMTCurlDownloader::State::RunSingleStream()
{
    QLOG(L"no ranges from the server: one stream from the start\r\n");
    PlanParts();
    DownloadPartNode* part = segments.front().get();
    if (part->state == -1) {
        ++activeWorkers;
        downloadThreadFun(part);
    }
    return part->state;
}

bool CMTCurlDownloader::State::getRealDownloadUrl(const std::string& address)
{
    realUrl.clear();
    expectedMd5.clear();
    length = 0;
    probeProxyRefused = false;
    if (!downloadOptions.transferLibraryReady) {
        return false;
    }
    ProbeRequest request;
    request.url = address;
    request.proxy = downloadOptions.proxy;
    request.tls = downloadOptions.tls;
    request.keepAlive = true;
    request.stopped = [this] { return control.Stopped(); };
    const ProbeResult probe = Probe(request);
    probeProxyRefused = probe.proxyRefused;
    if (!probe.sent || !probe.Ok() || probe.proxyRefused) {
        return false;
    }
    if (!probe.effectiveUrl.empty()) {
        realUrl = probe.effectiveUrl;
        QLOG(L"Download File real url %s\r\n", realUrl);
        expectedMd5 = GetUrlMd5(realUrl);
    }
    if (probe.StatusOk()) {
        // Offsets are 32-bit: a length that does not fit is no usable length.
        length = probe.length <= 0x7fffffff ? static_cast<int32_t>(probe.length) : 0;
        QLOG(L"Download File Length %lld\r\n", static_cast<long long>(length));
    }
    return !realUrl.empty() && length >= kMinimumLength;
}

size_t CMTCurlDownloader::State::PartWriteCallback(char* data, size_t size, size_t count, void* user)
{
    DownloadPartNode* part = static_cast<DownloadPartNode*>(user);
    const size_t n = size * count;
    if (part->ranged) {
        if (!part->statusChecked) {
            part->statusChecked = true;
            long status = 0;
            // A whole file where a part was asked for: the server ignores
            // ranges. Only a request from the start for the whole file can
            // use that answer as it is.
            const bool wholeAsked = part->nextOffset == 0 && part->lastOffset + 1 == part->fileLength;
            if (curl_easy_getinfo(part->handle.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200 &&
                !wholeAsked) {
                QLOG(L"range %ld- answered with the whole file\r\n", static_cast<long>(part->nextOffset));
                part->rangesIgnored->store(true);
            }
        }
        if (part->rangesIgnored->load()) {
            return 0;  // ends this segment's transfer: the run goes on as one stream
        }
    }
    size_t written = 0;
    if (part->partFile.IsOpen() && part->nextOffset <= part->lastOffset) {
        const int64_t remaining = static_cast<int64_t>(part->lastOffset) - part->nextOffset + 1;
        if (static_cast<int64_t>(n) > remaining) {
            written = std::fwrite(data, 1, static_cast<size_t>(remaining), part->partFile.Get());
            part->nextOffset = part->lastOffset + 1;
        } else {
            written = std::fwrite(data, 1, n, part->partFile.Get());
            part->nextOffset += static_cast<int32_t>(written);
        }
    }
    part->bytesHeld += static_cast<int64_t>(written);
    return written;
}

int CMTCurlDownloader::State::PartProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    State* self = static_cast<State*>(user);
    if (self->control.Stopped()) {
        return 1;  // the downloader is going away
    }
    double report = -1.0;
    {
        std::lock_guard guard(self->lock);
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        if (now < self->lastProgressTime + 1) {
            return 0;
        }
        self->lastProgressTime = now;
        if (self->length < kMinimumLength) {
            return 0;  // no length: nothing to measure against
        }
        int64_t held = 0;
        for (const auto& part : self->segments) {
            held += std::max<int64_t>(part->bytesHeld.load(), 0);
        }
        const std::optional<double> share = DownloadFraction(held, self->length);
        if (!share) {
            return 0;
        }
        // Reported a percentage point at a time.
        const double percentage = *share * 100;
        if (percentage - self->lastPercentage >= 1.0) {
            self->lastPercentage = percentage;
            report = *share;
        }
    }
    // Reported outside the lock: the receiver may destroy the downloader.
    if (report >= 0.0) {
        self->Notify(EventCode::DownloadProgress, report, L"");
    }
    return 0;
}

int CMTCurlDownloader::State::downloadExe(DownloadPartNode* part)
{
    char range[64];
    std::snprintf(range, sizeof(range), "%ld-%ld", static_cast<long>(part->nextOffset),
                  static_cast<long>(part->lastOffset));
    CURL* handle = part->handle.get();
    if (handle == nullptr) {
        return CURLE_FAILED_INIT;
    }
    Utils::CurlOptions options(handle);
    options.Set(CURLOPT_NOSIGNAL, 1L)
        .Set(CURLOPT_URL, part->realUrl.c_str())
        .Set(CURLOPT_TIMEOUT, 0L)
        .Set(CURLOPT_FOLLOWLOCATION, 1L)
        .Set(CURLOPT_WRITEFUNCTION, PartWriteCallback)
        .Set(CURLOPT_WRITEDATA, part)
        .Set(CURLOPT_NOPROGRESS, 0L)
        .Set(CURLOPT_XFERINFOFUNCTION, PartProgressCallback)
        .Set(CURLOPT_XFERINFODATA, this)
        .Set(CURLOPT_FAILONERROR, 1L)
        .Set(CURLOPT_CONNECTTIMEOUT, 60L)
        .Take(Utils::ApplyTlsOptions(handle, downloadOptions.tls))
        .Set(CURLOPT_LOW_SPEED_LIMIT, 1L)
        .Set(CURLOPT_LOW_SPEED_TIME, 5L);
    if (part->ranged) {
        options.Set(CURLOPT_RANGE, range);
    }
    options.Take(ApplyProxy(handle, part->realUrl, downloadOptions.proxy));
    part->statusChecked = false;
    Utils::CurlOptions tuning(handle);
    tuning.Set(CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    LogRefusedTuning(tuning);
    if (!options.Ok()) {
        return options.Result();
    }
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        QLOG(L"error:%d:%s\r\n", static_cast<int>(result), CurlErrorText(result));
    }
    int code = result;
    if (result != CURLE_OK && ProxyAuthRequired(handle)) {
        QLOG(L"the proxy demands authentication (407)\r\n");
        code = kProxyAuthRequired;
    }
    curl_easy_reset(handle);
    if (result == CURLE_OK && !part->partFile.Close()) {
        // The last of the segment never reached the disk.
        QLOG(L"part file %s could not be written out\r\n", part->partFileName);
        code = CURLE_WRITE_ERROR;
    }
    part->state = code;
    return code;
}

void CMTCurlDownloader::State::downloadThreadFun(DownloadPartNode* part)
{
    int budget = DownloadDetail::kRetryBudget;
    int code = downloadExe(part);
    while (code != 0 && code != kProxyAuthRequired && budget > 0 && !control.Stopped() &&
           !(part->ranged && rangesIgnored)) {
        budget -= DownloadDetail::RetryCost(code);
        QLOG(L"CurlDownLoader Code=%d\r\n", code);
        if (!control.Pause(std::chrono::milliseconds(400))) {
            break;
        }
        code = downloadExe(part);
    }
    part->partFile.Close();
    --activeWorkers;
}

bool CMTCurlDownloader::State::Join()
{
    BufferedFile first;
    if (const Utils::FileResult opened = first.Open(PartFileName(filePath, 0), L"ab+"); !opened) {
        QLOG(L"the package cannot be joined: %s\r\n", opened.Error().Describe());
        return false;
    }
    bool written = true;
    std::vector<char> piece(64 * 1024);
    for (size_t i = 1; i < segments.size() && written; ++i) {
        const std::wstring name = PartFileName(filePath, static_cast<int>(i));
        BufferedFile next;
        // A segment that cannot be read makes a short package, never a join.
        if (const Utils::FileResult opened = next.Open(name, L"rb"); !opened) {
            QLOG(L"segment %s cannot be read: %s\r\n", name, opened.Error().Describe());
            written = false;
            break;
        }
        size_t got;
        while ((got = std::fread(piece.data(), 1, piece.size(), next.Get())) > 0) {
            written = written && std::fwrite(piece.data(), 1, got, first.Get()) == got;
        }
        written = written && !std::ferror(next.Get());
        QLOG(L"partPath::%s\r\n", name);
    }
    written = std::fflush(first.Get()) == 0 && written;
    written = first.Close() && written;
    // The joined file must be exactly as long as the server said.
    written = written && Utils::FileSize(PartFileName(filePath, 0)) == static_cast<long long>(length);
    Utils::RemoveFile(filePath);
    bool renamed = false;
    if (written) {
        const Utils::FileResult moved = Utils::RenameFile(PartFileName(filePath, 0), filePath);
        if (!moved) {
            QLOG(L"the joined package was not moved into place: %s\r\n", moved.Error().Describe());
        }
        renamed = static_cast<bool>(moved);
    }
    DeletePartFiles();
    return renamed;
}

// A joined package that fails its digest check is removed and fetched once
// more, then refused.
void CMTCurlDownloader::State::DigestFailed(const wchar_t* text)
{
    Utils::RemoveFile(filePath);
    ReleaseParts();
    if (retried) {
        QLOG(L"finish recv, digest check failed and retry failed.\r\n");
        Notify(EventCode::DownloadFail, 0.0, text);
    } else {
        retried = true;
        QLOG(L"finish recv, digest check failed retry once.\r\n");
        Notify(EventCode::DownloadRetry, 0.0, text);
    }
}

void CMTCurlDownloader::State::waitForFinishThreadFun()
{
    while (activeWorkers > 0) {
        if (!control.Pause(std::chrono::milliseconds(200))) {
            // The downloader is going away, perhaps from inside a segment's
            // own report: that segment is still counted and never ends while
            // its destroyer waits for this thread. The segments keep the
            // state alive and release it with the last of them.
            return;
        }
    }
    if (control.Stopped()) {
        ReleaseParts();
        return;
    }
    if (rangesIgnored && segments.front()->ranged) {
        RunSingleStream();
        if (control.Stopped()) {
            ReleaseParts();
            return;
        }
    }
    int error = 0;
    for (const auto& part : segments) {
        if (part->state != 0) {
            error = part->state;
            break;
        }
    }
    if (error == 0) {
        {
            std::lock_guard guard(lock);
            lastPercentage = 0.0;
        }
        // A joined file that cannot be made is a failed run, never a success
        // with an incomplete package.
        if (!Join()) {
            error = kPartOpenFailed;
        }
    }
    if (error == 0) {
        if (expectedMd5.size() != 32) {
            Notify(EventCode::DownloadNote, 0.0, L"mtcurl获取url-md5失败");
        }
        switch (CheckFinishedPackage(filePath, expectedMd5, downloadOptions)) {
        case PackageDigestCheck::Md5Mismatch:
            Notify(EventCode::DownloadNote, 0.0, L"mtcurl文件md5校验失败");
            DigestFailed(L"LibCurl");
            return;
        case PackageDigestCheck::Sha256Mismatch:
            Notify(EventCode::DownloadNote, 0.0, L"mtcurl文件SHA-256校验失败");
            DigestFailed(kSha256MismatchText);
            return;
        case PackageDigestCheck::SignerRefused:
            // Fetching it again cannot change who signed it.
            Notify(EventCode::DownloadNote, 0.0, L"mtcurl文件签名校验失败");
            ReleaseParts();
            Notify(EventCode::DownloadFail, kDownloadSignerRefused, kSignerRefusedText);
            return;
        case PackageDigestCheck::Unverified:
            Notify(EventCode::DownloadUnverified, 0.0, kUnverifiedNoDigestText);
            break;
        case PackageDigestCheck::Matched:
            break;
        }
        QLOG(L"finish recv\r\n");
        ReleaseParts();
        Notify(EventCode::DownloadSuccess, 0.0, L"LibCurl");
        return;
    }

    ReleaseParts();
    double reported;
    {
        std::lock_guard guard(lock);
        reported = lastPercentage;
    }
    if (reported == 0.0) {
        DeletePartFiles();
    }
    // A proxy that wants credentials refuses a retry just the same.
    if (!retried && error != kProxyAuthRequired) {
        retried = true;
        Notify(EventCode::DownloadRetry, error, L"LibCurl");
    } else {
        {
            std::lock_guard guard(lock);
            lastPercentage = 0.0;
        }
        // Nothing will resume them: the user's installation folder is not
        // left holding up to a package's size.
        DeletePartFiles();
        Notify(EventCode::DownloadFail, error, error == kProxyAuthRequired ? kProxyAuthFailText : L"LibCurl");
    }
}
