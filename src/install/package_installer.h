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

// Runs the downloaded product package silently and turns its status lines
// into 2000- and 3000-range events on its own worker thread.
class CPackageInstaller {
public:
    struct Version {
        int major = 0;
        int minor = 0;
        int patch = 0;
    };

    // packagePath is already enclosed in double quotes.
    CPackageInstaller(InstallEventCallback callback, std::wstring packagePath, std::wstring installDir,
                      bool desktopShortcut, bool secondShortcut, bool adminAccount);
    ~CPackageInstaller();
    CPackageInstaller(const CPackageInstaller&) = delete;
    CPackageInstaller& operator=(const CPackageInstaller&) = delete;

    // Set again by the orchestrator before every start.
    void SetOptions(std::wstring installDir, bool desktopShortcut, bool secondShortcut, bool adminAccount,
                    bool processAdmin);

    // Builds the command line, waits for a previous worker thread and starts a
    // new one named "ABDEF".
    void Start();
    void Join();

    std::wstring BuildCommandLine() const;

    // Parses one decoded block, raising the events of its lines in order. Only
    // the first terminal line of a run counts; what follows it is ignored.
    // Returns 1 (success), 1000 (failure) or 0 (no terminal line).
    int ParseOutput(const std::wstring& block);

    unsigned CodePage() const { return m_CodePage; }
    Version InstalledVersion() const { return m_Version; }

private:
    void Run();
    int ParseLine(const std::wstring& line, std::optional<StatusEvent>& event);
    void Raise(const StatusEvent& event) const;

    InstallEventCallback m_Callback;
    std::wstring m_PackagePath;
    std::wstring m_InstallDir;
    std::wstring m_CommandLine;
    bool m_SecondShortcut = false;
    bool m_DesktopShortcut = false;
    unsigned m_CodePage = 0;
    std::unique_ptr<Utils::Thread> m_Thread;
    std::unique_ptr<Utils::Process> m_Process;
    Version m_Version;
    bool m_AdminAccount = false;
    bool m_ProcessAdmin = true;
    bool m_TerminalSeen = false;
};
