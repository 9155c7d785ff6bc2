/*
 * Downloads a file with the system's URLDownloadToFileW on a worker thread and turns the outcome
 * into notifications. The downloader owns only a shared State. Each worker holds a weak reference
 * and locks it for its run, so State stays alive when the downloader is destroyed from inside a
 * notification. Start reuses or replaces the worker and counts it in the RunControl.
 * DownloadWorker tries the transfer up to three times, then Finished checks the package and
 * reports success, failure or a retry. The destructor requests the stop, aborts the bind object
 * and waits for every counted thread except the caller.
 */
#include "download/win_downloader_win32.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "download/download_progress.h"
#include "download/file_digest.h"
#include "download/run_control.h"
#include "utils/com_apartment_win32.h"
#include "utils/file_system.h"
#include "utils/strings.h"
#include "utils/thread.h"

CWinDownloader::CBindCallback::~CBindCallback()
{
    m_Abort = true;
    m_Callback = nullptr;
}

STDMETHODIMP CWinDownloader::CBindCallback::QueryInterface(REFIID, void**)
{
    return E_NOTIMPL;
}
// Fixed counts: the object is a member of State, so references taken by the system never decide
// when it is freed.
STDMETHODIMP_(ULONG) CWinDownloader::CBindCallback::AddRef()
{
    return 0;
}
STDMETHODIMP_(ULONG) CWinDownloader::CBindCallback::Release()
{
    return 0;
}

STDMETHODIMP CWinDownloader::CBindCallback::OnStartBinding(DWORD, IBinding* binding)
{
    m_Binding = binding;
    return E_NOTIMPL;
}

STDMETHODIMP CWinDownloader::CBindCallback::GetPriority(LONG*)
{
    return E_NOTIMPL;
}
STDMETHODIMP CWinDownloader::CBindCallback::OnLowResource(DWORD)
{
    return E_NOTIMPL;
}

STDMETHODIMP CWinDownloader::CBindCallback::OnProgress(ULONG progress, ULONG progressMax, ULONG, LPCWSTR)
{
    // Set by Abort from the destructor on another thread; returning E_ABORT makes the system
    // cancel the transfer, so a stopped downloader does not wait for the rest of the file.
    if (m_Abort) {
        return E_ABORT;
    }
    // When no fraction can be computed, no progress notification is sent for that report.
    const std::optional<double> share = DownloadDetail::DownloadFraction(progress, progressMax);
    if (share && m_Callback) {
        m_Callback(EventCode::DownloadProgress, *share, L"");
    }
    return S_OK;
}

STDMETHODIMP CWinDownloader::CBindCallback::OnStopBinding(HRESULT, LPCWSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CWinDownloader::CBindCallback::GetBindInfo(DWORD*, BINDINFO* info)
{
    if (info != nullptr) {
        info->dwCodePage = CP_UTF8;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CWinDownloader::CBindCallback::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}
STDMETHODIMP CWinDownloader::CBindCallback::OnObjectAvailable(REFIID, IUnknown*)
{
    return E_NOTIMPL;
}

// Shared with the worker, so a worker that outlives the downloader (destroyed
// from inside its own notification) never touches freed memory.
struct CWinDownloader::State {
    void Notify(EventCode code, double value, const wchar_t* text)
    {
        // After a stop is requested, no notification reaches the receiver, which may already be
        // tearing the downloader down.
        if (!control.Stopped() && callback) {
            callback(code, value, text);
        }
    }
    void DownloadWorker();
    void Finished();
    std::unique_ptr<Utils::Thread> MakeWorker(const std::shared_ptr<State>& self);

    CBindCallback bind;
    InstallEventCallback callback;
    std::wstring filePath;
    std::wstring url;
    DownloadOptions options;
    bool digestRetried = false;
    RunControl control;
    std::mutex workerMutex;
    std::unique_ptr<Utils::Thread> worker;
    bool resumed = false;              // the current worker has been started
    std::atomic<bool> running{false};  // a run is between START and its final notification
};

std::unique_ptr<Utils::Thread> CWinDownloader::State::MakeWorker(const std::shared_ptr<State>& self)
{
    // Weak, so a worker that never runs keeps nothing alive, while a running one keeps State alive
    // through its locked reference after the downloader is gone.
    std::weak_ptr<State> weak = self;
    return std::make_unique<Utils::Thread>(nullptr, L"ABDEF", [weak](void*) {
        std::shared_ptr<State> state = weak.lock();
        if (!state) {
            return;
        }
        // Counts the thread out when the body returns, even when its own notification destroyed
        // the downloader.
        RunControl::Scope scope(state->control);
        state->DownloadWorker();
    });
}

CWinDownloader::CWinDownloader(InstallEventCallback callback, std::wstring url, std::wstring filePath,
                               DownloadOptions options)
    : m_State(std::make_shared<State>())
{
    m_State->options = std::move(options);
    m_State->callback = std::move(callback);
    m_State->url = std::move(url);
    m_State->filePath = std::move(filePath);
    // Made but not resumed; the first Start resumes this worker.
    m_State->worker = m_State->MakeWorker(m_State);
}

CWinDownloader::~CWinDownloader()
{
    std::unique_ptr<Utils::Thread> worker;
    {
        // The stop, the abort and taking the worker all happen under workerMutex, so a concurrent
        // Start either completed before this point or sees Stopped and returns.
        std::lock_guard lock(m_State->workerMutex);
        m_State->control.RequestStop();
        m_State->bind.Abort();
        worker = std::move(m_State->worker);
    }
    // When the destructor runs on the worker itself, that thread is not waited for; its own shared
    // reference keeps State alive until it ends.
    m_State->control.WaitForThreads();
    worker.reset();  // a never-started worker is cancelled here
}

void CWinDownloader::Start()
{
    std::unique_lock lock(m_State->workerMutex);
    // Finished and DownloadWorker clear running before their final notification, so a
    // DownloadRetry receiver that calls Start from that notification begins the next run.
    if (m_State->control.Stopped() || m_State->running) {
        return;
    }
    std::unique_ptr<Utils::Thread> previous;
    // resumed means the current worker already ran, so every run after the first gets a freshly
    // made worker.
    if (m_State->resumed || !m_State->worker) {
        // The earlier run has ended: a new worker for the new run. Joining the
        // calling thread itself only lets it finish on its own.
        previous = std::move(m_State->worker);
        lock.unlock();
        previous.reset();
        lock.lock();
        // Checked again because the destructor or another Start may have acted while the lock was
        // released.
        if (m_State->control.Stopped() || m_State->running) {
            return;
        }
        m_State->worker = m_State->MakeWorker(m_State);
    }
    // Progress goes from the bind object straight to the receiver, not through Notify.
    m_State->bind.SetCallback(m_State->callback);
    m_State->running = true;
    m_State->resumed = true;
    m_State->control.ThreadLaunched();
    // On a failed launch, the count and running are undone, so the destructor does not wait for
    // the thread and a later Start may try again.
    if (!m_State->worker->Resume()) {
        m_State->control.ThreadNotLaunched();
        m_State->running = false;
    }
}

std::wstring CWinDownloader::PercentEncodeUrl(const std::wstring& url)
{
    return Utils::UrlEncode(url);
}

// The system's transfer checks nothing: the configured SHA-256 and signers
// are the only checks there are. A package that fails the SHA-256 is removed
// and fetched once more, then refused, as the libcurl downloaders do.
void CWinDownloader::State::Finished()
{
    switch (CheckFinishedPackage(filePath, std::string(), options)) {
    case PackageDigestCheck::Unverified:
        running = false;
        Notify(EventCode::DownloadUnverified, 0.0, kUnverifiedSystemDownloaderText);
        Notify(EventCode::DownloadSuccess, 0.0, L"URLDownloadToFile");
        return;
    case PackageDigestCheck::Matched:
        running = false;
        Notify(EventCode::DownloadSuccess, 0.0, L"URLDownloadToFile");
        return;
    case PackageDigestCheck::SignerRefused:
        // Fetching it again cannot change who signed it.
        running = false;
        Notify(EventCode::DownloadNote, 0.0, L"URLDownloadToFile文件签名校验失败");
        Notify(EventCode::DownloadFail, kDownloadSignerRefused, kSignerRefusedText);
        return;
    case PackageDigestCheck::Md5Mismatch:
    case PackageDigestCheck::Sha256Mismatch:
        break;
    }
    // The failing package is deleted before either notification. The first mismatch sets
    // digestRetried and sends DownloadRetry; a second mismatch in this downloader's life sends
    // DownloadFail.
    Utils::RemoveFile(filePath);
    running = false;
    Notify(EventCode::DownloadNote, 0.0, L"URLDownloadToFile文件SHA-256校验失败");
    if (digestRetried) {
        Notify(EventCode::DownloadFail, 0.0, kSha256MismatchText);
    } else {
        digestRetried = true;
        Notify(EventCode::DownloadRetry, 0.0, kSha256MismatchText);
    }
}

void CWinDownloader::State::DownloadWorker()
{
    // URL monikers want the thread in a single-threaded apartment.
    const Utils::ComApartment com(Utils::ComApartment::Kind::SingleThreaded);
    Notify(EventCode::DownloadStart, 1.0, L"");
    if (filePath.empty()) {
        running = false;
        Notify(EventCode::DownloadFail, 1.0, L"");
    } else {
        const std::wstring address = url.find(L"file:///") == 0 ? url : PercentEncodeUrl(url);
        HRESULT result = E_FAIL;
        bool done = false;
        // Example: two failures followed by a success call Finished on the third try; three
        // failures end the loop with done false, and DownloadFail carries the last HRESULT as its
        // value.
        for (int attempt = 0; attempt < 3 && !done; ++attempt) {
            result = URLDownloadToFileW(nullptr, address.c_str(), filePath.c_str(), 0, &bind);
            if (result == S_OK) {
                Finished();
                done = true;
            } else if (!control.Pause(std::chrono::milliseconds(1000))) {
                done = true;  // the downloader is going away
            }
        }
        if (!done) {
            running = false;
            Notify(EventCode::DownloadFail, static_cast<double>(result), L"URLDownloadToFile");
        }
    }
    // Clears running on every path, including the stopped path that sends nothing.
    running = false;
}
