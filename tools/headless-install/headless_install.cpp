// quillon-headless-install: one installation without the window, through the
// same session the main window drives: the records decide the directory and
// the older version, the orchestrator uninstalls, downloads with the selected
// downloader and installs, and the records are written. Prints every event
// as it arrives, then the installed files, the user-store values and set.ini.
//
//   quillon-headless-install [-downloadurl=URL] [-downloadtype=N] [-instdir=DIR] [other installer options]
//
// Exit code 0 when the package reported success.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "analytics/installer/installer_analytics.h"
#include "app/session_settings.h"
#include "download/failure_report.h"
#include "install/install_session.h"
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/strings.h"
#include "utils/user_store.h"

namespace {

std::string Utf8(const std::wstring& text)
{
    return Utils::WideToUtf8(text);
}

// Prints a header line with the path, then the file's bytes in 4096-byte chunks unchanged, or
// "(missing)" when it cannot be opened. The closing newline keeps the next header on its own line
// even when the file has no final line feed.
void PrintFile(const std::wstring& path)
{
    std::printf("--- %s\n", Utf8(path).c_str());
    std::FILE* file = std::fopen(Utils::NarrowPath(path).c_str(), "rb");
    if (!file) {
        std::printf("(missing)\n");
        return;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        std::fwrite(buffer, 1, n, stdout);
    }
    std::fclose(file);
    std::printf("\n");
}

}  // namespace

int main()
{
    InstallerSettings& settings = Settings();
    // The command line goes into the settings first, because the analytics options and the session
    // options below are both built from them.
    settings.ApplyCommandLine();
    // QUILLON_ANALYTICS_URL points the events at a local collector.
    AnalyticsOptions analytics = AnalyticsOptionsFrom(settings);
    // The environment value replaces only the server address, and only when the variable is set.
    // It has to be set before InitAnalytics receives the options.
    if (const auto url = Utils::GetEnv(L"QUILLON_ANALYTICS_URL")) {
        analytics.serverUrl = *url;
    }
    InitAnalytics(analytics);
    // Each download failure report becomes one task event with value 0 and a single key/value
    // pair.
    SetDownloadFailureReporter([](const std::wstring& eventName, const std::wstring& reason, const std::wstring& key,
                                  const std::wstring& value) {
        SendTaskEvent(eventName, 0, reason, {{key, value}});
    });

    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&begin] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    };
    bool success = false;
    std::wstring installedTo;
    {
        CInstallSession session(SessionOptionsFrom(settings), CInstallSession::Services::System());
        // An empty -instdir falls back to the session's default directory.
        const std::wstring directory = settings.m_InstDir.empty() ? session.DefaultDirectory() : settings.m_InstDir;
        const CInstallRecords& records = session.Records();
        const std::wstring previous = records.m_RecordedUninstallerPath;
        std::printf("address   %s\ntype      %d\ndirectory %s\nprevious  %s\n", Utf8(settings.m_DownloadUrl).c_str(),
                    settings.m_DownloadType, Utf8(directory).c_str(),
                    previous.empty() ? "(none)" : Utf8(previous).c_str());

        CInstallSession::Refusal refusal = CInstallSession::Refusal::None;
        // A refused start prints the refusal's number and skips the event loop, so success stays
        // false.
        if (session.Begin({directory, true, true}, &refusal) == CInstallSession::Start::Refused) {
            std::printf("refused (%d)\n", static_cast<int>(refusal));
        } else {
            int lastPercent = -1;
            for (;;) {
                const InstallEvent event = session.Events().Pop();
                const bool progress = event.code == EventCode::DownloadProgress ||
                                      event.code == EventCode::InstallProgress ||
                                      event.code == EventCode::UninstallProgress;
                // Progress is printed only when its tens digit changes. For example, after 37%,
                // 42% prints (4 differs from 3) and 45% does not. Since -1/10 is 0, a first
                // progress below 10% is not printed. Events that are not progress are always
                // printed.
                const int percent = static_cast<int>(event.value * 100);
                if (!progress || percent / 10 != lastPercent / 10) {
                    std::printf("%6lld ms  %d  %g  %s\n", static_cast<long long>(elapsed()), CodeNumber(event.code),
                                event.value, Utf8(event.text).c_str());
                    std::fflush(stdout);
                }
                // All three progress kinds share lastPercent, so switching from one kind to
                // another at a different tens digit prints again.
                if (progress) {
                    lastPercent = percent;
                }
                // Every event reaches Handle, whether or not it was printed. Only an Installed,
                // Failed or Refused report ends the loop, and only Installed starts the product
                // and counts as success.
                const CInstallSession::Report report = session.Handle(event);
                if (report.kind == CInstallSession::Report::Kind::Installed) {
                    session.StartProduct();
                    success = true;
                    break;
                }
                if (report.kind == CInstallSession::Report::Kind::Failed ||
                    report.kind == CInstallSession::Report::Kind::Refused) {
                    break;
                }
            }
        }
        installedTo = records.m_InstallPath;
    }
    std::printf("%s after %lld ms\n", success ? "installed" : "FAILED", static_cast<long long>(elapsed()));

    std::printf("--- installed files in %s\n", Utf8(installedTo).c_str());
    std::error_code error;
    // Passing the error code means a missing or empty install path yields no entries instead of
    // throwing. Entries that are not regular files show size 0.
    for (const auto& entry : std::filesystem::directory_iterator(Utils::NarrowPath(installedTo), error)) {
        std::printf("%10lld  %s\n", static_cast<long long>(entry.is_regular_file() ? entry.file_size() : 0),
                    entry.path().filename().string().c_str());
    }
    std::printf("--- user store %s\n", Utf8(CInstallRecords::kRegistryKey).c_str());
    // Each value prints as "(missing)" when the user store has none.
    for (const wchar_t* name : {L"InstallPath", L"UnInstallEp"}) {
        std::printf("%s = %s\n", Utf8(name).c_str(),
                    Utf8(Utils::ReadUserValue(CInstallRecords::kRegistryKey, name).value_or(L"(missing)")).c_str());
    }
    PrintFile(Utils::JoinPath(installedTo, L"set.ini"));
    // Analytics shuts down only after all output is printed.
    ShutdownAnalytics();
    // The exit code is 0 only when an Installed report was seen.
    return success ? 0 : 1;
}
