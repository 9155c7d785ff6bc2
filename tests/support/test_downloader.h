// A downloader for the tests of what drives one (the orchestrator, the
// session, the window, the unattended run): it "downloads" by copying a local
// file and reports what a real downloader would, as its script says.
#pragma once

#include <atomic>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/downloader.h"
#include "install/download_installer.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"

namespace QuillonTest {

// What one run of a TestDownloader reports after its start and progress.
// Silent: nothing at all, not even the start (a downloader that hangs).
enum class DownloadScript { Succeed, Fail, RetryOnceThenSucceed, Silent, ProxyRefuses };

// The scripts a test's downloads follow: each run takes the next queued one,
// or the one in force when none is queued. Safe to use from any thread.
class TestDownloadScripts {
public:
    explicit TestDownloadScripts(DownloadScript current = DownloadScript::Succeed) : m_Current(current) {}

    // The script of the runs that find the queue empty, from now on.
    void SetCurrent(DownloadScript script)
    {
        std::lock_guard lock(m_Mutex);
        m_Current = script;
    }
    // The scripts of the next runs, in order, in place of any still queued.
    void Queue(std::initializer_list<DownloadScript> scripts)
    {
        std::lock_guard lock(m_Mutex);
        m_Queued.assign(scripts.begin(), scripts.end());
    }
    // The script of a run that starts now.
    DownloadScript Next()
    {
        std::lock_guard lock(m_Mutex);
        ++m_Taken;
        if (m_Queued.empty()) {
            return m_Current;
        }
        const DownloadScript script = m_Queued.front();
        m_Queued.pop_front();
        return script;
    }
    // How many runs have started.
    int Taken() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Taken;
    }

private:
    mutable std::mutex m_Mutex;
    DownloadScript m_Current;
    std::deque<DownloadScript> m_Queued;
    int m_Taken = 0;
};

// Each run copies the source to the package path on a thread of its own and
// reports the sequence a real downloader does: start, progress, then
// success, retry or failure as the run's script says.
class TestDownloader : public CDownloader {
public:
    using Script = DownloadScript;

    // Every run follows script.
    TestDownloader(InstallEventCallback callback, std::wstring source, std::wstring packagePath, Script script)
        : m_OwnScripts(std::make_unique<TestDownloadScripts>(script)),
          m_Scripts(*m_OwnScripts),
          m_Callback(std::move(callback)),
          m_Source(std::move(source)),
          m_PackagePath(std::move(packagePath))
    {
    }
    // Each run follows the next of scripts, which outlives the downloader.
    TestDownloader(InstallEventCallback callback, std::wstring source, std::wstring packagePath,
                   TestDownloadScripts& scripts)
        : m_Scripts(scripts),
          m_Callback(std::move(callback)),
          m_Source(std::move(source)),
          m_PackagePath(std::move(packagePath))
    {
    }

    // Waits for every run.
    ~TestDownloader() override
    {
        // A retry starts the next run from the current run's thread, so the
        // list may grow while the first threads are joined.
        for (size_t i = 0;; ++i) {
            std::thread thread;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (i >= m_Threads.size()) {
                    break;
                }
                thread = std::move(m_Threads[i]);
            }
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

    void Start() override
    {
        const int run = ++m_Runs;
        const Script script = m_Scripts.Next();
        if (script == Script::Silent) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Threads.emplace_back([this, run, script] { Run(run, script); });
    }

    // How many times Start was called.
    int Runs() const { return m_Runs; }

private:
    void Raise(EventCode code, double value, const wchar_t* text) { m_Callback(code, value, text); }

    void Run(int run, Script script)
    {
        Raise(EventCode::DownloadStart, 1.0, L"");
        Raise(EventCode::DownloadProgress, 0.5, L"");
        const bool copied = static_cast<bool>(Utils::CopyFileTo(m_Source, m_PackagePath, false));
        Raise(EventCode::DownloadProgress, 1.0, L"");
        if (!copied) {
            Raise(EventCode::DownloadFail, 23.0, L"cannot write the package");
            return;
        }
        switch (script) {
        case Script::Succeed:
            Raise(EventCode::DownloadSuccess, 0.0, L"");
            break;
        case Script::Fail:
            Raise(EventCode::DownloadFail, 28.0, L"Timeout was reached");
            break;
        case Script::ProxyRefuses:
            Raise(EventCode::DownloadFail, kDownloadProxyAuthRequired, L"LibCurl：代理服务器要求身份验证(HTTP 407)");
            break;
        case Script::Silent:
            break;
        case Script::RetryOnceThenSucceed:
            if (run == 1) {
                Raise(EventCode::DownloadNote, 0.0, L"md5 mismatch");
                Raise(EventCode::DownloadRetry, 1.0, L"");
            } else {
                Raise(EventCode::DownloadSuccess, 0.0, L"");
            }
            break;
        }
    }

    std::unique_ptr<TestDownloadScripts> m_OwnScripts;
    TestDownloadScripts& m_Scripts;
    InstallEventCallback m_Callback;
    std::wstring m_Source;
    std::wstring m_PackagePath;
    std::atomic<int> m_Runs{0};
    std::mutex m_Mutex;
    std::vector<std::thread> m_Threads;
};

// A downloader factory whose downloaders copy the build's demo package to the
// package path, every run following script.
inline CDownloadInstaller::DownloaderFactory DemoPackageDownloads(DownloadScript script)
{
    return [script](const DownloadOptions&, InstallEventCallback callback, std::wstring,
                    std::wstring packagePath) -> std::unique_ptr<CDownloader> {
        return std::make_unique<TestDownloader>(std::move(callback), BinProgram(L"demo-package"),
                                                std::move(packagePath), script);
    };
}

// The same with each run following the next of scripts, which outlives the
// factory and its downloaders.
inline CDownloadInstaller::DownloaderFactory DemoPackageDownloads(TestDownloadScripts& scripts)
{
    return [&scripts](const DownloadOptions&, InstallEventCallback callback, std::wstring,
                      std::wstring packagePath) -> std::unique_ptr<CDownloader> {
        return std::make_unique<TestDownloader>(std::move(callback), BinProgram(L"demo-package"),
                                                std::move(packagePath), scripts);
    };
}

}  // namespace QuillonTest
