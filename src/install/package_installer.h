#pragma once

#include <optional>
#include <string>

#include "install/status_runner.h"

// Runs the downloaded product package silently and turns its status lines
// into 2000- and 3000-range events on its own worker thread.
class CPackageInstaller : public CStatusRunner {
public:
    struct Version {
        int major = 0;
        int minor = 0;
        int patch = 0;
    };

    // packagePath is already enclosed in double quotes.
    CPackageInstaller(InstallEventCallback callback, std::wstring packagePath, std::wstring installDir,
                      bool desktopShortcut, bool secondShortcut, bool adminAccount);
    ~CPackageInstaller() override;

    // Set again by the orchestrator before every start.
    void SetOptions(std::wstring installDir, bool desktopShortcut, bool secondShortcut, bool adminAccount,
                    bool processAdmin);

    // Builds the command line, waits for a previous worker thread and starts a
    // new one named "ABDEF".
    void Start();

    std::wstring BuildCommandLine() const;

    Version InstalledVersion() const { return m_Version; }

private:
    void Run() override;
    int ParseLine(const std::wstring& line, std::optional<StatusEvent>& event) override;

    std::wstring m_PackagePath;
    std::wstring m_InstallDir;
    bool m_SecondShortcut = false;
    bool m_DesktopShortcut = false;
    Version m_Version;
    bool m_AdminAccount = false;
    bool m_ProcessAdmin = true;
};
