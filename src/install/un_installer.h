#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "install/status_runner.h"

// Runs the previous version's uninstaller (a private copy of it) silently and
// turns its status lines into 5000-range events on its own worker thread.
class CUnInstaller : public CStatusRunner {
public:
    // timeLimit: how long the uninstaller may run before it is ended as hung.
    CUnInstaller(InstallEventCallback callback, std::wstring uninstallerPath, std::wstring oldInstallDir,
                 std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~CUnInstaller() override;

    // Builds the command line and starts the worker thread "UnInstaller".
    void Start();

    std::wstring BuildCommandLine() const;

private:
    void Run() override;
    int ParseLine(const std::wstring& line, std::optional<StatusEvent>& event) override;

    std::wstring m_UninstallerPath;
    std::wstring m_OldInstallDir;
};
