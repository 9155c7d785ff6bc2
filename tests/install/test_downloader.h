#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/downloader.h"
#include "utils/file_system.h"

namespace QuillonTest {

// A downloader for the orchestrator's tests: it "downloads" by copying a local
// file to the package path on its own thread and reports the same sequence a
// real downloader does (start, progress, then success, retry or failure).
class TestDownloader : public CDownloader {
public:
    // Silent: starts and never reports anything (a downloader that hangs).
    enum class Script { Succeed, Fail, RetryOnceThenSucceed, Silent, ProxyRefuses };

    TestDownloader(InstallEventCallback callback, std::wstring source, std::wstring packagePath, Script script)
        : m_Callback(std::move(callback)),
          m_Source(std::move(source)),
          m_PackagePath(std::move(packagePath)),
          m_Script(script)
    {
    }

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
        if (m_Script == Script::Silent) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Threads.emplace_back([this, run] { Run(run); });
    }

    int Runs() const { return m_Runs; }

private:
    void Raise(EventCode code, double value, const wchar_t* text) { m_Callback(code, value, text); }

    void Run(int run)
    {
        Raise(EventCode::DownloadStart, 1.0, L"");
        Raise(EventCode::DownloadProgress, 0.5, L"");
        const bool copied = static_cast<bool>(Utils::CopyFileTo(m_Source, m_PackagePath, false));
        Raise(EventCode::DownloadProgress, 1.0, L"");
        if (!copied) {
            Raise(EventCode::DownloadFail, 23.0, L"cannot write the package");
            return;
        }
        switch (m_Script) {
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

    InstallEventCallback m_Callback;
    std::wstring m_Source;
    std::wstring m_PackagePath;
    Script m_Script;
    std::atomic<int> m_Runs{0};
    std::mutex m_Mutex;
    std::vector<std::thread> m_Threads;
};

}  // namespace QuillonTest
