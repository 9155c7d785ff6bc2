#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/silent_install.h"
#include "install/install_records.h"
#include "install/product.h"
#include "install/test_downloader.h"
#include "install/test_env.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/strings.h"
#include "utils/system_info.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::TempDir;
using QuillonTest::TestDownloader;

namespace {

// One unattended run in a world of its own: the user's records, temporary
// folder and the demo programs' options are the test's, the package is the
// demo package "downloaded" by copying it, and nothing else runs.
class SilentRun : public testing::Test {
protected:
    SilentRun()
        : m_Config(L"XDG_CONFIG_HOME", m_Temp / L"config"),
          m_AppData(L"APPDATA", m_Temp / L"appdata"),
          m_TmpDir(L"TMPDIR", m_Temp / L"tmp"),
          m_Tmp(L"TMP", m_Temp / L"tmp"),
          m_TmpWin(L"TEMP", m_Temp / L"tmp")
    {
        Utils::CreateDirectories(m_Temp / L"tmp");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
        m_Options.downloadUrl = L"http://127.0.0.1:1/0123456789abcdef0123456789abcdef/SorvaneFull.exe";
    }

    ~SilentRun() override
    {
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
    }

    CInstallSession::Services Services()
    {
        CInstallSession::Services services = CInstallSession::Services::System();
        services.freeBytes = [this](const std::wstring&) { return m_FreeBytes; };
        services.isProcessRunning = [this](const std::wstring& name) { return name == m_Running; };
        services.downloaderFactory = [this](const DownloadOptions&, InstallEventCallback callback, std::wstring,
                                            std::wstring path) -> std::unique_ptr<CDownloader> {
            return std::make_unique<TestDownloader>(std::move(callback), QuillonTest::BinProgram(L"demo-package"), path,
                                                    m_Script);
        };
        // A network that is never good enough: only runs that check it see it.
        services.checkNetwork = [] { return Utils::MakeNetworkStatus(Utils::kNetworkNoInternet, 1); };
        services.startProduct = [this](const CInstallRecords& records, const CInstallRecords::MessagePump&) {
            m_Launched = records.m_ReportedExePath;
        };
        return services;
    }

    int Run(const CSilentInstall::Options& options, const std::wstring& packageOptions = L"",
            const std::wstring& uninstallerOptions = L"")
    {
        m_Lines.clear();
        EnvScope package(L"QUILLON_DEMO_PACKAGE", packageOptions);
        EnvScope uninstaller(L"QUILLON_DEMO_UNINSTALLER", uninstallerOptions);
        CSilentInstall run(m_Options, Services(), [this](const std::string& line) { m_Lines.push_back(line); });
        return run.Run(options);
    }

    // Every line is one JSON object; the last one.
    nlohmann::json Last()
    {
        EXPECT_FALSE(m_Lines.empty());
        for (const std::string& line : m_Lines) {
            EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        }
        return m_Lines.empty() ? nlohmann::json() : nlohmann::json::parse(m_Lines.back());
    }

    // The percentages of one phase, in order.
    std::vector<int> Percents(const std::string& phase)
    {
        std::vector<int> percents;
        for (const std::string& line : m_Lines) {
            const auto object = nlohmann::json::parse(line);
            if (object.value("phase", "") == phase) {
                percents.push_back(object.at("percent").get<int>());
            }
        }
        return percents;
    }

    std::wstring Dir(const wchar_t* name) { return m_Temp / name; }

    TempDir m_Temp;
    EnvScope m_Config;
    EnvScope m_AppData;
    EnvScope m_TmpDir;
    EnvScope m_Tmp;
    EnvScope m_TmpWin;
    std::optional<uint64_t> m_FreeBytes = uint64_t{8} << 30;
    std::wstring m_Running;
    TestDownloader::Script m_Script = TestDownloader::Script::Succeed;
    std::vector<std::string> m_Lines;
    std::wstring m_Launched;
    CInstallSession::Options m_Options;
};

TEST_F(SilentRun, InstallsIntoTheChosenDirectoryWithProgressLinesAndRecords)
{
    CSilentInstall::Options options;
    options.instDir = Dir(L"Apps Here");
    options.noShortcuts = true;
    const std::wstring commandFile = Dir(L"package-command.txt");
    ASSERT_EQ(Run(options, L"cmdline=" + commandFile), kExitInstalled);

    const std::wstring expected = Utils::JoinPath(Dir(L"Apps Here"), L"Quillon");
    const nlohmann::json first = nlohmann::json::parse(m_Lines.front());
    EXPECT_EQ(first.at("phase"), "start");
    EXPECT_EQ(first.at("directory"), Utils::WideToUtf8(expected));
    const nlohmann::json last = Last();
    EXPECT_EQ(last.at("outcome"), "installed");
    EXPECT_EQ(last.at("exit"), 0);
    for (const char* phase : {"download", "install"}) {
        const std::vector<int> percents = Percents(phase);
        ASSERT_FALSE(percents.empty()) << phase;
        EXPECT_EQ(percents.front(), 0) << phase;
        EXPECT_EQ(percents.back(), 100) << phase;
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << phase;
    }
    EXPECT_TRUE(Percents("uninstall").empty()) << "nothing to remove";

    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(expected, L"Quillon.exe")));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(expected, L"set.ini")));
    EXPECT_EQ(Utils::RelativePath(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath").value_or(L""),
                                  expected),
              L".");
    // No shortcuts were asked of the package, and the product was not started.
    const std::string command = QuillonTest::ReadFileBytes(commandFile);
    EXPECT_NE(command.find("-dsc=false"), std::string::npos) << command;
    EXPECT_NE(command.find("-ssc=false"), std::string::npos) << command;
    EXPECT_EQ(m_Launched, L"");
}

TEST_F(SilentRun, LaunchStartsTheProductOnlyWhenAsked)
{
    CSilentInstall::Options options;
    options.instDir = Dir(L"launched");
    options.launch = true;
    ASSERT_EQ(Run(options), kExitInstalled);
    EXPECT_EQ(Utils::FileNameOf(m_Launched), L"Quillon.exe");
}

// An installed product is installed over where it is, whatever -instdir says,
// and the older version is removed first; a failing removal is exit code 3.
TEST_F(SilentRun, AnInstalledProductIsInstalledOverAndItsRemovalCanFail)
{
    CSilentInstall::Options first;
    first.instDir = Dir(L"first");
    ASSERT_EQ(Run(first), kExitInstalled);
    const std::wstring installed = Utils::JoinPath(Dir(L"first"), L"Quillon");

    CSilentInstall::Options second;
    second.instDir = Dir(L"second");
    ASSERT_EQ(Run(second), kExitInstalled);
    const std::string reported = nlohmann::json::parse(m_Lines.front()).at("directory");
    EXPECT_EQ(Utils::RelativePath(Utils::Utf8ToWide(reported), installed), L".") << reported;
    EXPECT_FALSE(Percents("uninstall").empty());
    EXPECT_FALSE(Utils::PathExists(Utils::JoinPath(Dir(L"second"), L"Quillon")));
    bool warned = false;
    for (const std::string& line : m_Lines) {
        warned = warned || nlohmann::json::parse(line).contains("warning");
    }
    EXPECT_TRUE(warned) << "the ignored -instdir is reported";

    EXPECT_EQ(Run(second, L"", L"fail"), kExitUninstallFailed);
    EXPECT_EQ(Last().at("reason"), "uninstall");
    EXPECT_EQ(Last().at("exit"), kExitUninstallFailed);
}

TEST_F(SilentRun, EachFailureHasItsExitCode)
{
    const std::wstring tooLong = Dir(L"x") + std::wstring(300, L'y');
    const struct Case {
        const char* name;
        std::wstring instDir;
        std::optional<uint64_t> freeBytes;
        std::wstring running;
        TestDownloader::Script script;
        std::wstring packageOptions;
        bool checkNet;
        int exit;
        const char* reason;
    } cases[] = {
        {"package", Dir(L"a"), uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"fail", false,
         kExitPackageFailed, "package"},
        {"download", Dir(L"b"), uint64_t{8} << 30, L"", TestDownloader::Script::Fail, L"", false, kExitDownloadFailed,
         "download"},
        {"network", Dir(L"c"), uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"", true, kExitDownloadFailed,
         "network"},
        {"directory", tooLong, uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "directory"},
        {"relative directory", L"relative", uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "directory"},
        {"space", Dir(L"d"), (uint64_t{1} << 30) - 1, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "disk-space"},
        {"unknown space", Dir(L"e"), std::nullopt, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "disk-space"},
        {"product", Dir(L"f"), uint64_t{8} << 30, kProductExe, TestDownloader::Script::Succeed, L"", false,
         kExitProductRunning, "running"},
        {"uninstaller", Dir(L"g"), uint64_t{8} << 30, kUninstallerCopyExe, TestDownloader::Script::Succeed, L"", false,
         kExitProductRunning, "running"},
    };
    for (const Case& c : cases) {
        m_FreeBytes = c.freeBytes;
        m_Running = c.running;
        m_Script = c.script;
        m_Options.checkNetwork = c.checkNet;
        CSilentInstall::Options options;
        options.instDir = c.instDir;
        EXPECT_EQ(Run(options, c.packageOptions), c.exit) << c.name;
        const nlohmann::json last = Last();
        EXPECT_EQ(last.value("outcome", ""), "failed") << c.name;
        EXPECT_EQ(last.value("reason", ""), c.reason) << c.name;
        EXPECT_EQ(last.value("exit", 99), c.exit) << c.name;
        EXPECT_FALSE(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath")) << c.name;
    }
}

TEST(SilentProgressLines, TextsAreEscapedAsJson)
{
    std::vector<std::string> lines;
    SilentProgress progress([&lines](const std::string& line) { lines.push_back(line); });
    progress.Started(L"C:\\Program Files (x86)\\\"Quillon\"");
    CInstallSession::Report failure;
    failure.kind = CInstallSession::Report::Kind::Failed;
    failure.phase = CInstallSession::Phase::Install;
    failure.text = L"安装失败\r\n\t\x01";
    progress.OnReport(failure);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("directory"), "C:\\Program Files (x86)\\\"Quillon\"");
    EXPECT_EQ(nlohmann::json::parse(lines[1]).at("message"), "安装失败\r\n\t\x01");
}

}  // namespace
