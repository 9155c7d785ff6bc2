#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "install/status_runner.h"
#include "utils/held_file.h"

// Runs the downloaded product package silently and turns its status lines
// into 2000- and 3000-range events on its own worker thread.
class CPackageInstaller : public CStatusRunner {
public:
    struct Version {
        int major = 0;
        int minor = 0;
        int patch = 0;
    };

    // What the package is told (each becomes part of its command line).
    struct Options {
        std::wstring packagePath{};  // without quotes
        std::wstring installDir{};
        bool desktopShortcut = false;   // "-dsc"
        bool secondShortcut = false;    // "-ssc"
        bool adminAccount = false;      // "-adminact"
        bool processAdmin = true;       // "-authorizationact"
        std::wstring extraArguments{};  // the release engineer's, before the directory
        // How long the package may run before it is ended as hung.
        std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
    };

    CPackageInstaller(InstallEventCallback callback, Options options);
    ~CPackageInstaller() override;

    // Builds the command line, waits for a previous worker thread and starts a
    // new one named "ABDEF". package, when given, is the package file held
    // since its check: it is let go once the package's process has started,
    // so the file that runs is the file that was checked.
    void Start(std::unique_ptr<Utils::HeldFile> package = nullptr);

    std::wstring BuildCommandLine() const;

    Version InstalledVersion() const { return m_Version; }

private:
    void Run() override;
    int ParseLine(const std::wstring& line, std::optional<StatusEvent>& event) override;
    void ChildStartAttempted() override;

    const Options m_Options;
    Version m_Version;
    // Touched by Start (with no worker running) and then by the worker only.
    std::unique_ptr<Utils::HeldFile> m_HeldPackage;
};
