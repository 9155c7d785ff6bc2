// The installation session as every driver runs it, with a downloader that
// copies the demo package and the real package runner, uninstaller and
// records: its reports, its refusals, its failures, the retry and the
// network check.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/install_checks.h"
#include "install/install_session.h"
#include "install/product.h"
#include "support/env_scope.h"
#include "support/temp_dir.h"
#include "support/test_downloader.h"
#include "support/user_world.h"
#include "utils/file_system.h"
#include "utils/profile.h"
#include "utils/strings.h"
#include "utils/system_info.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::TempDir;
using QuillonTest::TestDownloader;
using Kind = CInstallSession::Report::Kind;
using Phase = CInstallSession::Phase;
using Refusal = CInstallSession::Refusal;
using Start = CInstallSession::Start;

namespace {

// 2^30 bytes; the tests below show that free space of exactly this amount passes the space check
// and one byte less is refused.
constexpr uint64_t kGiB = uint64_t{1} << 30;

// A network check that, once held, answers only when the test lets it;
// otherwise the network is fine.
class HeldNetworkCheck {
public:
    // Affects only Check calls made after it; until then every check answers connected.
    void Hold()
    {
        std::lock_guard lock(m_Mutex);
        m_Held = true;
    }
    // Called by the session's check. When not held, it returns a connected status at once. When
    // held, it records the calling thread and blocks until Answer supplies a status, then consumes
    // that status so the next held Check waits again.
    uint32_t Check()
    {
        std::unique_lock lock(m_Mutex);
        if (!m_Held) {
            return Utils::MakeNetworkStatus(Utils::kNetworkConnected, 1);
        }
        m_Thread = std::this_thread::get_id();
        // The predicate covers spurious wake-ups, and an Answer given before the wait began is
        // taken at once.
        m_Released.wait(lock, [this] { return m_Answer.has_value(); });
        const uint32_t answer = *m_Answer;
        m_Answer.reset();
        return answer;
    }
    // Stores the status under the lock before notifying, so a woken waiter always finds it.
    void Answer(uint32_t status)
    {
        std::lock_guard lock(m_Mutex);
        m_Answer = status;
        m_Released.notify_all();
    }
    // Returns a default-constructed id until a held Check has run.
    std::thread::id Thread()
    {
        std::lock_guard lock(m_Mutex);
        return m_Thread;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    std::optional<uint32_t> m_Answer;
    std::thread::id m_Thread;
    bool m_Held = false;
};

// Every test in a world of its own: the user's records, the temporary folder
// and the demo programs' options are the test's.
class InstallSessionTest : public testing::Test {
protected:
    // The downloader factory below ignores the download options, so this URL is not what supplies
    // the package in these tests.
    InstallSessionTest()
    {
        m_Options.downloadUrl = L"http://127.0.0.1:1/0123456789abcdef0123456789abcdef/SorvaneFull.exe";
    }

    // Starts from the real system services and replaces each one a test must control. Free space
    // and the running-process check read fixture fields, downloads follow queued scripts, the
    // network check goes through m_Network, and product starts are recorded instead of launched.
    CInstallSession::Services Services()
    {
        CInstallSession::Services services = CInstallSession::Services::System();
        // Ignores the directory asked about; std::nullopt stands for unknown free space.
        services.freeBytes = [this](const std::wstring&) { return m_FreeBytes; };
        // Only the single name in m_Running counts as running.
        services.isProcessRunning = [this](const std::wstring& name) { return name == m_Running; };
        // Appends the package path under m_Mutex, the same lock Downloads takes to read the list.
        services.downloaderFactory = [this](const DownloadOptions&, InstallEventCallback callback, std::wstring,
                                            std::wstring path) -> std::unique_ptr<CDownloader> {
            {
                std::lock_guard lock(m_Mutex);
                m_PackagePaths.push_back(path);
            }
            // Each downloader follows one script, whatever its runs.
            return std::make_unique<TestDownloader>(std::move(callback), QuillonTest::BinProgram(L"demo-package"), path,
                                                    m_Scripts.Next());
        };
        services.checkNetwork = [this] { return m_Network.Check(); };
        services.systemProfiles = m_SystemProfiles;
        // Records the executable the package reported and reports a start without launching
        // anything.
        services.startProduct = [this](const CInstallRecords& records, const CInstallRecords::MessagePump&) {
            m_Started.push_back(records.m_ReportedExePath);
            return CInstallRecords::LaunchResult::Started;
        };
        return services;
    }

    // Handles events until the installation ends; the reports in order.
    static std::vector<CInstallSession::Report> RunToEnd(CInstallSession& session)
    {
        std::vector<CInstallSession::Report> reports;
        for (;;) {
            // A 60-second gap without an event is treated as a hung session and fails the test
            // instead of blocking forever.
            const std::optional<InstallEvent> event = session.Events().Pop(std::chrono::seconds(60));
            if (!event) {
                ADD_FAILURE() << "the session stopped reporting";
                return reports;
            }
            // Every event is handled in queue order, including those whose report kind is None, so
            // the list mirrors what the session produced.
            reports.push_back(session.Handle(*event));
            const Kind kind = reports.back().kind;
            // Installed, Failed and Refused are the terminal kinds; any other kind means more
            // events follow.
            if (kind == Kind::Installed || kind == Kind::Failed || kind == Kind::Refused) {
                return reports;
            }
        }
    }

    // One whole installation into directory in a session of its own.
    CInstallSession::Report Install(const std::wstring& directory, const std::wstring& packageOptions = L"",
                                    const std::wstring& uninstallerOptions = L"")
    {
        // Both demo option variables hold only for this installation, because the scopes end when
        // Install returns, after RunToEnd has finished.
        EnvScope package(L"QUILLON_DEMO_PACKAGE", packageOptions);
        EnvScope uninstaller(L"QUILLON_DEMO_UNINSTALLER", uninstallerOptions);
        CInstallSession session(m_Options, Services());
        Refusal refusal = Refusal::None;
        // On refusal, the failure is recorded and a default-constructed report is returned.
        if (session.Begin({directory, true, true}, &refusal) != Start::Running) {
            ADD_FAILURE() << "refused: " << static_cast<int>(refusal);
            return {};
        }
        return RunToEnd(session).back();
    }

    std::wstring Dir(const wchar_t* name) { return Utils::JoinPath(m_Temp / name, L"Quillon"); }
    size_t Downloads()
    {
        std::lock_guard lock(m_Mutex);
        return m_PackagePaths.size();
    }
    static std::wstring RecordedInstallPath()
    {
        return Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath").value_or(L"");
    }
    // Two paths count as the same when RelativePath from one to the other is ".", so their
    // spellings need not match character by character.
    static bool SamePath(const std::wstring& a, const std::wstring& b) { return Utils::RelativePath(a, b) == L"."; }

    TempDir m_Temp;
    // Declared after m_Temp, so it is built from a temporary folder that already exists.
    QuillonTest::UserWorld m_World{m_Temp};
    CInstallSession::Options m_Options;
    // Ample space by default; tests lower it or set std::nullopt for unknown space.
    std::optional<uint64_t> m_FreeBytes = 8 * kGiB;
    std::wstring m_Running;
    HeldNetworkCheck m_Network;
    // Guards m_PackagePaths, which the downloader factory appends to.
    std::mutex m_Mutex;
    QuillonTest::TestDownloadScripts m_Scripts;
    std::vector<std::wstring> m_PackagePaths;
    std::vector<std::wstring> m_Started;
    std::vector<std::wstring> m_SystemProfiles;
};

TEST_F(InstallSessionTest, InstallsAndReportsEachPhaseThenWritesTheRecords)
{
    CInstallSession session(m_Options, Services());
    const std::wstring directory = Dir(L"apps");
    Refusal refusal = Refusal::None;
    ASSERT_EQ(session.Begin({directory, true, false}, &refusal), Start::Running);
    EXPECT_TRUE(session.Running());
    const std::vector<CInstallSession::Report> reports = RunToEnd(session);

    // The download's reports, then the package's, each phase from its start.
    std::vector<std::pair<Kind, Phase>> steps;
    for (const CInstallSession::Report& report : reports) {
        // Collapses runs of the same kind and phase, so many Progress reports of the download
        // become one step, and drops reports of kind None.
        if (report.kind != Kind::None && (steps.empty() || steps.back() != std::make_pair(report.kind, report.phase))) {
            steps.emplace_back(report.kind, report.phase);
        }
    }
    // The Installed report is expected with Phase::Download rather than Phase::Install, as the
    // session reports it.
    const std::vector<std::pair<Kind, Phase>> expected = {
        {Kind::PhaseStarted, Phase::Download}, {Kind::Progress, Phase::Download}, {Kind::PhaseDone, Phase::Download},
        {Kind::PhaseStarted, Phase::Install},  {Kind::Progress, Phase::Install},  {Kind::Installed, Phase::Download},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(session.Running());

    EXPECT_TRUE(SamePath(RecordedInstallPath(), directory));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(directory, L"Quillon.exe")));
    EXPECT_EQ(Utils::ReadProfileString(Utils::JoinPath(directory, L"set.ini"),
                                       {.section = L"Install", .key = L"AppName"}, L""),
              L"Quillon");
    // The downloaded package file is gone once the installation succeeds.
    EXPECT_FALSE(Utils::FileExists(session.PackagePath()));
    EXPECT_EQ(Utils::FileNameOf(session.Records().m_ReportedExePath), L"Quillon.exe");
    // The demo package asks for no start of its own.
    session.StartProduct();
    EXPECT_TRUE(m_Started.empty());
}

TEST_F(InstallSessionTest, TheProductStartsAsTheOptionsSay)
{
    using ProductStart = CInstallSession::Options::ProductStart;
    // Only kAutoStartup under AsThePackageAsks, or the Always rule, leads to a start. Never
    // overrides even kAutoStartup, and kUserStartup or 0 start nothing.
    const struct Case {
        ProductStart rule;
        int startupStyle;
        bool started;
    } cases[] = {
        {ProductStart::AsThePackageAsks, 0, false},
        {ProductStart::AsThePackageAsks, CInstallRecords::kAutoStartup, true},
        {ProductStart::AsThePackageAsks, CInstallRecords::kUserStartup, false},
        {ProductStart::Always, 0, true},
        {ProductStart::Never, CInstallRecords::kAutoStartup, false},
    };
    for (const Case& c : cases) {
        // A new session is built for each case, so no state carries over from the previous one.
        m_Options.productStart = c.rule;
        m_Started.clear();
        CInstallSession session(m_Options, Services());
        // Sets the package's startup request directly instead of running an installation.
        session.Records().m_StartupStyle = c.startupStyle;
        EXPECT_EQ(session.StartProduct(),
                  c.started ? CInstallRecords::LaunchResult::Started : CInstallRecords::LaunchResult::NotStarted)
            << static_cast<int>(c.rule) << " " << c.startupStyle;
        EXPECT_EQ(m_Started.size(), c.started ? 1u : 0u) << static_cast<int>(c.rule) << " " << c.startupStyle;
    }
}

// Nothing is downloaded, created or recorded when a check refuses.
TEST_F(InstallSessionTest, EachCheckRefusesBeforeAnyWork)
{
    // A single path component of kMaxInstallPathLength characters under the temp folder, so the
    // whole path is longer than the limit.
    const std::wstring tooLong = m_Temp / std::wstring(kMaxInstallPathLength, L'x');
    // Each case differs from a valid start in one respect. The two running-process cases use valid
    // directories, so only the process check can refuse them.
    const struct Case {
        const char* name;
        std::wstring directory;
        std::wstring running;
        std::optional<uint64_t> freeBytes;
        Refusal refusal;
    } cases[] = {
        {"uninstaller running", Dir(L"a"), kUninstallerCopyExe, 8 * kGiB, Refusal::UninstallerRunning},
        {"product running", Dir(L"b"), kProductExe, 8 * kGiB, Refusal::ProductRunning},
        {"empty", L"", L"", 8 * kGiB, Refusal::InvalidDirectory},
        {"relative", L"apps", L"", 8 * kGiB, Refusal::InvalidDirectory},
        {"relative with a product folder", L"apps\\Quillon", L"", 8 * kGiB, Refusal::InvalidDirectory},
        {"too long", tooLong, L"", 8 * kGiB, Refusal::InvalidDirectory},
        {"one byte short of 1 GiB", Dir(L"c"), L"", kGiB - 1, Refusal::NotEnoughSpace},
        {"space unknown", Dir(L"d"), L"", std::nullopt, Refusal::NotEnoughSpace},
    };
    // The services lambdas read these fields, so setting them before the session is made applies
    // them to its checks.
    for (const Case& c : cases) {
        m_Running = c.running;
        m_FreeBytes = c.freeBytes;
        CInstallSession session(m_Options, Services());
        Refusal refusal = Refusal::None;
        EXPECT_EQ(session.Begin({c.directory, true, true}, &refusal), Start::Refused) << c.name;
        EXPECT_EQ(refusal, c.refusal) << c.name;
        EXPECT_FALSE(session.Running()) << c.name;
    }
    // After all refusals, no downloader was created, the overlong folder was not made and nothing
    // was recorded.
    EXPECT_EQ(Downloads(), 0u);
    EXPECT_FALSE(Utils::PathExists(tooLong));
    EXPECT_TRUE(RecordedInstallPath().empty());

    // Exactly 1 GiB is enough.
    m_Running.clear();
    // Exactly kGiB passes, while kGiB - 1 above was refused, so the check requires at least 1 GiB
    // free.
    m_FreeBytes = kGiB;
    CInstallSession session(m_Options, Services());
    // A null refusal pointer is accepted.
    EXPECT_EQ(session.Begin({Dir(L"e"), true, true}, nullptr), Start::Running);
    EXPECT_EQ(RunToEnd(session).back().kind, Kind::Installed);
}

// Run as the system account, the default directory lies in that account's
// profile: refused before anything is created. A directory named inside the
// profile was meant, and an installation recorded there is installed over.
TEST_F(InstallSessionTest, TheDefaultDirectoryInTheSystemProfileIsRefused)
{
    std::wstring defaultDir;
    {
        CInstallSession session(m_Options, Services());
        // Taken from a session made with no system profiles listed.
        defaultDir = session.DefaultDirectory();
    }
    // Two levels up from the default directory; the test treats that folder as the system profile.
    const std::wstring profile = Utils::DirectoryOf(Utils::DirectoryOf(defaultDir));
    std::wstring spelledOtherwise;
    for (const wchar_t c : profile) {
        // Upper-cases every character and turns both separator kinds into forward slashes, so this
        // case shows the profile match ignores case and separator style.
        spelledOtherwise += c == L'/' || c == L'\\' ? L'/' : static_cast<wchar_t>(std::towupper(c));
    }
    const struct {
        const char* name;
        std::wstring profile;
    } cases[] = {
        {"as the system names it", profile},
        {"other case, other separators", spelledOtherwise + L"//"},
        {"the default directory itself", defaultDir},
        {"with a level folded", profile + L"/x/.."},
    };
    for (const auto& c : cases) {
        // An unrelated entry is listed first, so the match has to look past it to the second
        // entry.
        m_SystemProfiles = {Dir(L"unrelated"), c.profile};
        CInstallSession session(m_Options, Services());
        Refusal refusal = Refusal::None;
        EXPECT_EQ(session.Begin({session.DefaultDirectory(), true, true}, &refusal), Start::Refused) << c.name;
        EXPECT_EQ(refusal, Refusal::SystemProfile) << c.name;
    }
    // The refusal came before the default directory was created or anything was downloaded.
    EXPECT_FALSE(Utils::PathExists(defaultDir));
    EXPECT_EQ(Downloads(), 0u);

    // Named by the user inside the profile: installed; then recorded there,
    // that installation is the default directory and is installed over.
    m_SystemProfiles = {m_Temp / L"profile"};
    const std::wstring named = Utils::JoinPath(m_Temp / L"profile/apps", L"Quillon");
    EXPECT_EQ(Install(named).kind, Kind::Installed);
    CInstallSession session(m_Options, Services());
    // After the install, the record makes the named folder the default.
    ASSERT_TRUE(SamePath(session.DefaultDirectory(), named));
    Refusal refusal = Refusal::None;
    // A default that comes from a record is not refused even though it lies in the listed profile.
    ASSERT_EQ(session.Begin({session.DefaultDirectory(), true, true}, &refusal), Start::Running)
        << static_cast<int>(refusal);
    EXPECT_EQ(RunToEnd(session).back().kind, Kind::Installed);
}

// Every way an installation fails ends in a report of its phase, and no
// records are written.
TEST_F(InstallSessionTest, EachFailureIsReportedWithItsPhase)
{
    // value is the number the failing step reports, for example the exit code 3 when the package
    // dies without writing a state.
    const struct Case {
        const char* name;
        TestDownloader::Script script;
        std::wstring packageOptions;
        Phase phase;
        double value;
    } cases[] = {
        {"download", TestDownloader::Script::Fail, L"", Phase::Download, 28.0},
        {"package says it failed", TestDownloader::Script::Succeed, L"fail", Phase::Install, 0.0},
        {"package error", TestDownloader::Script::Succeed, L"error=disk full", Phase::Install, 1000.0},
        // A package that dies without saying how it went did not install.
        {"package died", TestDownloader::Script::Succeed, L"no-state,exit=3", Phase::Install, 3.0},
    };
    for (const Case& c : cases) {
        // Queues one script, so this case's only downloader fails or succeeds as listed.
        m_Scripts.Queue({c.script});
        const std::wstring directory = Dir(L"failing");
        const CInstallSession::Report last = Install(directory, c.packageOptions);
        EXPECT_EQ(last.kind, Kind::Failed) << c.name;
        EXPECT_EQ(last.phase, c.phase) << c.name;
        EXPECT_EQ(last.value, c.value) << c.name;
        EXPECT_TRUE(RecordedInstallPath().empty()) << c.name;
        EXPECT_FALSE(Utils::FileExists(CDownloadInstaller::PackagePathFor(directory))) << c.name;
    }
}

// The older version is removed first; when that fails (or its uninstaller
// dies) nothing is downloaded.
TEST_F(InstallSessionTest, AFailedRemovalOfTheOlderVersionStopsBeforeTheDownload)
{
    // The first installation leaves records and an uninstaller, so the next installation must
    // remove it first.
    const std::wstring old = Dir(L"old");
    ASSERT_EQ(Install(old).kind, Kind::Installed);
    // A reported failure and an uninstaller that exits with code 3 and no state both stop the run.
    for (const wchar_t* uninstallerOptions : {L"fail", L"no-state,exit=3"}) {
        m_PackagePaths.clear();
        const CInstallSession::Report last = Install(Dir(L"new"), L"", uninstallerOptions);
        EXPECT_EQ(last.kind, Kind::Failed);
        EXPECT_EQ(last.phase, Phase::Uninstall);
        EXPECT_EQ(Downloads(), 1u) << "the downloader is made, never started";
        EXPECT_FALSE(Utils::PathExists(Utils::JoinPath(Dir(L"new"), L"Quillon.exe")));
        // The records still point at the old installation, since the new one never got past
        // removal.
        EXPECT_TRUE(SamePath(RecordedInstallPath(), old));
    }
}

// A retry goes exactly where the first attempt went, with its shortcuts and
// a package path in that directory, even when the first attempt removed the
// older version whose records chose it.
TEST_F(InstallSessionTest, ARetryReusesTheFirstAttemptsDirectoryAndFlags)
{
    const std::wstring custom = Dir(L"custom place");
    const std::wstring commandFile = m_Temp / L"command.txt";
    // The demo package writes its command line to commandFile, so the flags it received can be
    // checked after the retry.
    EnvScope package(L"QUILLON_DEMO_PACKAGE", L"cmdline=" + commandFile);
    // The first downloader fails and the second succeeds: one failed attempt, then one successful
    // retry.
    m_Scripts.Queue({TestDownloader::Script::Fail, TestDownloader::Script::Succeed});
    CInstallSession session(m_Options, Services());
    // The two flags, false and true, must reappear as -dsc=false and -ssc=true on the retried
    // package's command line.
    ASSERT_EQ(session.Begin({custom, false, true}, nullptr), Start::Running);
    const CInstallSession::Report failed = RunToEnd(session).back();
    ASSERT_EQ(failed.kind, Kind::Failed);
    ASSERT_EQ(failed.phase, Phase::Download);

    ASSERT_EQ(session.Retry(nullptr), Start::Running);
    ASSERT_EQ(RunToEnd(session).back().kind, Kind::Installed);
    // One downloader per attempt; both package paths must lie in the chosen directory under the
    // same file name.
    ASSERT_EQ(m_PackagePaths.size(), 2u);
    for (const std::wstring& packagePath : m_PackagePaths) {
        EXPECT_TRUE(SamePath(Utils::DirectoryOf(packagePath), custom))
            << std::string(packagePath.begin(), packagePath.end());
        EXPECT_EQ(Utils::FileNameOf(packagePath), L"__Package_Quillon.exe");
    }
    const std::string command = QuillonTest::ReadFileBytes(commandFile);
    EXPECT_NE(command.find("-dsc=false"), std::string::npos) << command;
    EXPECT_NE(command.find("-ssc=true"), std::string::npos) << command;
    EXPECT_TRUE(SamePath(RecordedInstallPath(), custom));
}

TEST_F(InstallSessionTest, ARetryOverAnInstallationAtItsOwnPathStaysThere)
{
    const std::wstring own = Dir(L"own place");
    ASSERT_EQ(Install(own).kind, Kind::Installed);

    m_Scripts.Queue({TestDownloader::Script::Fail, TestDownloader::Script::Succeed});
    CInstallSession session(m_Options, Services());
    ASSERT_TRUE(session.AlreadyInstalled());
    // Installing over it: its uninstaller runs, then the download fails.
    ASSERT_EQ(session.Begin({session.Records().m_RecordedInstallPath, true, true}, nullptr), Start::Running);
    ASSERT_EQ(RunToEnd(session).back().phase, Phase::Download);
    EXPECT_FALSE(Utils::FileExists(Utils::JoinPath(own, L"uninst.ep"))) << "the first attempt removed it";
    EXPECT_FALSE(SamePath(session.DefaultDirectory(), own)) << "the records no longer point there";

    // Retry uses the first attempt's directory even though DefaultDirectory no longer points
    // there.
    ASSERT_EQ(session.Retry(nullptr), Start::Running);
    ASSERT_EQ(RunToEnd(session).back().kind, Kind::Installed);
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(own, L"Quillon.exe")));
    EXPECT_TRUE(SamePath(RecordedInstallPath(), own));
}

// One check at a time; a second start while it runs is refused, and a result
// that arrives after the user left starts nothing.
TEST_F(InstallSessionTest, TheNetworkCheckRunsOnceAndAStaleResultStartsNothing)
{
    m_Options.checkNetwork = true;
    // Held, so the test decides when the check answers.
    m_Network.Hold();
    CInstallSession session(m_Options, Services());
    ASSERT_EQ(session.Begin({Dir(L"net"), true, true}, nullptr), Start::Checking);
    EXPECT_TRUE(session.Checking());
    Refusal refusal = Refusal::None;
    // A second Begin while the check is pending is refused as Busy.
    EXPECT_EQ(session.Begin({Dir(L"net"), true, true}, &refusal), Start::Refused);
    EXPECT_EQ(refusal, Refusal::Busy);

    // Abandon ends the check on the session's side; the checking thread still waits until the
    // Answer below releases it.
    session.Abandon();
    EXPECT_FALSE(session.Checking());
    m_Network.Answer(Utils::MakeNetworkStatus(Utils::kNetworkConnected, 1));
    // The result still arrives as an event, but handling it yields None and starts no download.
    const std::optional<InstallEvent> stale = session.Events().Pop(std::chrono::seconds(60));
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(session.Handle(*stale).kind, Kind::None);
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(Downloads(), 0u);

    // A fresh start checks again, on a thread of its own, and goes on.
    ASSERT_EQ(session.Begin({Dir(L"net"), true, true}, nullptr), Start::Checking);
    m_Network.Answer(Utils::MakeNetworkStatus(Utils::kNetworkConnected, 1));
    const std::optional<InstallEvent> result = session.Events().Pop(std::chrono::seconds(60));
    ASSERT_TRUE(result.has_value());
    // The check ran on a thread other than the test's.
    EXPECT_NE(m_Network.Thread(), std::this_thread::get_id());
    // A good result is handled as Kind::Started, and the installation runs.
    EXPECT_EQ(session.Handle(*result).kind, Kind::Started);
    EXPECT_TRUE(session.Running());
    EXPECT_EQ(session.Begin({Dir(L"net"), true, true}, &refusal), Start::Refused) << "no second installation";
    EXPECT_EQ(refusal, Refusal::Busy);
    EXPECT_EQ(RunToEnd(session).back().kind, Kind::Installed);
    EXPECT_EQ(Downloads(), 1u);
}

TEST_F(InstallSessionTest, APoorNetworkRefusesTheStart)
{
    m_Options.checkNetwork = true;
    m_Network.Hold();
    CInstallSession session(m_Options, Services());
    ASSERT_EQ(session.Begin({Dir(L"poor"), true, true}, nullptr), Start::Checking);
    // A no-internet status yields a terminal Refused report with PoorNetwork, so RunToEnd stops
    // there without a download.
    m_Network.Answer(Utils::MakeNetworkStatus(Utils::kNetworkNoInternet, 1));
    const std::vector<CInstallSession::Report> reports = RunToEnd(session);
    EXPECT_EQ(reports.back().kind, Kind::Refused);
    EXPECT_EQ(reports.back().refusal, Refusal::PoorNetwork);
    EXPECT_FALSE(session.Checking());
    EXPECT_EQ(Downloads(), 0u);
}

// The window is woken once for a batch of events and again only after it
// drained the queue.
TEST(InstallEventQueue, WakesOncePerBatch)
{
    InstallEventQueue queue;
    int wakes = 0;
    queue.Push({EventCode::DownloadStart, 1.0, L"", 0});
    queue.SetWake([&wakes] { ++wakes; });
    EXPECT_EQ(wakes, 1) << "events already queued wake at once";
    // A second push before the queue is drained does not wake again.
    queue.Push({EventCode::DownloadProgress, 0.5, L"", 0});
    EXPECT_EQ(wakes, 1);
    int taken = 0;
    // TryPop gives an empty result once the queue is empty, so the loop takes exactly the two
    // queued events.
    while (queue.TryPop()) {
        ++taken;
    }
    EXPECT_EQ(taken, 2);
    // Pushing onto the drained queue wakes again.
    queue.Push({EventCode::DownloadSuccess, 0.0, L"", 0});
    EXPECT_EQ(wakes, 2);
    // With an empty callback, pushes wake nothing.
    queue.SetWake({});
    queue.Push({EventCode::InstallStart, 0.0, L"", 0});
    EXPECT_EQ(wakes, 2);
}

TEST(InstallDirectory, OneRuleForEveryDriver)
{
    QuillonTest::TempDir temp;
    const std::wstring base = temp / L"base";
    // Relative spellings are refused with an empty result, including a driveless root or a drive
    // without a separator on Windows. Absolute ones are normalized: C:\apps\..\other\Quillon folds
    // the .. into C:\other\Quillon, and trailing dots, spaces and separators are dropped.
    const struct Case {
        std::wstring text;
        std::wstring normalized;  // empty: refused
    } cases[] = {
        {L"", L""},
        {L"apps", L""},
        {L".\\apps", L""},
#ifdef _WIN32
        {L"\\apps", L""},  // the current drive's root: relative
        {L"C:apps", L""},
        {L"C:\\apps\\..\\other\\Quillon", L"C:\\other\\Quillon"},
        {L"C:/apps/./Quillon", L"C:\\apps\\Quillon"},
        {L"C:\\apps\\Quillon. . ", L"C:\\apps\\Quillon"},
        {L"\\\\server\\share\\apps", L"\\\\server\\share\\apps"},
#else
        {L"/apps/../other/Quillon", L"/other/Quillon"},
        {L"/apps/./Quillon/", L"/apps/Quillon"},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeInstallDirectory(c.text), c.normalized) << std::string(c.text.begin(), c.text.end());
    }

    // The longest file the installation writes counts, not the folder alone.
    std::wstring fits = Utils::JoinPath(base, L"d");
    fits += std::wstring(kMaxInstallPathLength - LongestInstallFile(fits).size(), L'x');
    EXPECT_EQ(LongestInstallFile(fits).size(), kMaxInstallPathLength);
    // A path at the limit is allowed and its folder is created; one more character is refused and
    // nothing is created.
    EXPECT_TRUE(PrepareInstallDirectory(fits));
    EXPECT_TRUE(Utils::DirectoryExists(fits));
    EXPECT_FALSE(PrepareInstallDirectory(fits + L"x"));
    EXPECT_FALSE(Utils::PathExists(fits + L"x"));
}

TEST(InstallDirectory, TheSystemAccountsProfile)
{
    // The profile is config\systemprofile under the given system folder and under its SysWOW64
    // sibling. A trailing separator gives the same result, and an empty input gives none.
    const std::vector<std::wstring> expected = {L"C:\\Windows\\System32\\config\\systemprofile",
                                                L"C:\\Windows\\SysWOW64\\config\\systemprofile"};
    EXPECT_EQ(SystemProfileFolders(L"C:\\Windows\\System32"), expected);
    EXPECT_EQ(SystemProfileFolders(L"C:\\Windows\\System32\\"), expected);
    EXPECT_TRUE(SystemProfileFolders(L"").empty());

    const std::wstring profile = L"C:\\Windows\\System32\\config\\systemprofile";
    // Matching ignores case and separator style and folds . and .. before comparing. Outside the
    // profile are a sibling whose name merely starts with the profile's name, a path that .. leads
    // back out of, the parent, another drive, a driveless root and an empty path.
    const struct {
        const wchar_t* path;
        bool within;
    } cases[] = {
        {L"C:\\Windows\\System32\\config\\systemprofile\\AppData\\Roaming\\velmora\\Quillon", true},
        {L"c:\\windows\\system32\\CONFIG\\SystemProfile\\AppData\\Roaming", true},
        {L"C:/Windows/System32/config/systemprofile/AppData", true},
        {L"C:\\Windows\\System32\\config\\systemprofile", true},
        {L"C:\\Windows\\System32\\config\\systemprofile\\", true},
        {L"C:\\Windows\\System32\\\\config\\.\\systemprofile\\x", true},
        {L"C:\\Windows\\Temp\\..\\System32\\config\\systemprofile\\x", true},
        {L"C:\\Windows\\System32\\config\\systemprofile2\\x", false},
        {L"C:\\Windows\\System32\\config\\systemprofile\\..\\x", false},
        {L"C:\\Windows\\System32\\config", false},
        {L"D:\\Windows\\System32\\config\\systemprofile\\x", false},
        {L"C:\\Users\\ann\\AppData\\Roaming\\velmora\\Quillon", false},
        {L"\\Windows\\System32\\config\\systemprofile", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWithinFolder(c.path, profile), c.within) << Utils::WideToUtf8(c.path);
    }
    // An empty folder contains nothing.
    EXPECT_FALSE(IsWithinFolder(L"C:\\anything", L""));
}

}  // namespace
