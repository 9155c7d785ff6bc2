#pragma once

#include <memory>
#include <optional>
#include <string>

#include "download/downloader.h"
#include "install/status_event.h"

namespace Utils {
class Process;
class Thread;
}  // namespace Utils

// Runs the previous version's uninstaller (a private copy of it) silently and
// turns its status lines into 5000-range events on its own worker thread.
class CUnInstaller {
public:
    CUnInstaller(InstallEventCallback callback, std::wstring uninstallerPath, std::wstring oldInstallDir);
    ~CUnInstaller();
    CUnInstaller(const CUnInstaller&) = delete;
    CUnInstaller& operator=(const CUnInstaller&) = delete;

    // Builds the command line and starts the worker thread "UnInstaller".
    void Start();
    // Waits for the worker thread, if any.
    void Join();

    std::wstring BuildCommandLine() const;

    // Parses one decoded block, raising the events of its lines in order. Only
    // the first terminal line of a run counts; what follows it is ignored.
    // Returns 1 (success), 1000 (failure) or 0 (no terminal line).
    int ParseOutput(const std::wstring& block);

    unsigned CodePage() const { return m_CodePage; }

private:
    void Run();
    // One line: its event (if any) and its parse result.
    int ParseLine(const std::wstring& line, std::optional<StatusEvent>& event);
    void Raise(const StatusEvent& event) const;

    InstallEventCallback m_Callback;
    std::wstring m_CommandLine;
    std::wstring m_UninstallerPath;
    std::wstring m_OldInstallDir;
    unsigned m_CodePage = 0;
    std::unique_ptr<Utils::Thread> m_Thread;
    std::unique_ptr<Utils::Process> m_Process;
    bool m_TerminalSeen = false;
};
