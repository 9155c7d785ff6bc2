// The installer executable run unattended, as a software-distribution tool
// runs it: no window, JSON progress lines on its standard output, a log file
// and the exit code; the package comes from the loopback package server.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/env_scope.h"
#include "support/loopback_proxy_client.h"
#include "support/package_server_client.h"
#include "support/scoped_system_proxy.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "support/user_world.h"
#include "utils/file_system.h"
#include "utils/process.h"
#include "utils/strings.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::TempDir;

namespace {

struct Outcome {
    int exitCode = 0x12345678;
    std::vector<std::string> lines;  // what the installer wrote to its standard output

    // Every line is one JSON object; the last one.
    nlohmann::json Last() const
    {
        for (const std::string& line : lines) {
            EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        }
        return lines.empty() ? nlohmann::json::object() : nlohmann::json::parse(lines.back(), nullptr, false);
    }

    // The directory the first line, {"phase":"start",...}, names; empty when
    // the first line is not that.
    std::wstring StartDirectory() const
    {
        const nlohmann::json first =
            lines.empty() ? nlohmann::json::object() : nlohmann::json::parse(lines.front(), nullptr, false);
        if (!first.is_object() || first.value("phase", "") != "start") {
            return {};
        }
        return Utils::Utf8ToWide(first.value("directory", ""));
    }

    std::vector<int> Percents(const std::string& phase) const
    {
        std::vector<int> percents;
        for (const std::string& line : lines) {
            const auto object = nlohmann::json::parse(line, nullptr, false);
            if (object.is_object() && object.value("phase", "") == phase) {
                percents.push_back(object.value("percent", -1));
            }
        }
        return percents;
    }
};

// Runs SorvaneSetup.exe (the build's, or a copy at program) with the
// arguments, its standard output a pipe.
Outcome RunSetup(const std::wstring& arguments, const std::wstring& program = QuillonTest::BinProgram(L"SorvaneSetup"))
{
    Outcome outcome;
    Utils::Process process;
    process.Start(L"\"" + program + L"\" " + arguments);
    std::string output;
    char buffer[4096];
    while (const size_t got = process.ReadOutput(buffer, sizeof buffer)) {
        output.append(buffer, got);
    }
    outcome.exitCode = static_cast<int>(process.Wait());
    outcome.lines = QuillonTest::SplitLines(output);
    return outcome;
}

class UnattendedSetup : public testing::Test {
protected:
    UnattendedSetup()
    {
        ForgetInstallation();
        // The demo package published on the server under a name of this test's.
        m_Name = QuillonTest::UniquePackageName();
        EXPECT_TRUE(m_Server.Publish(m_Name, QuillonTest::BinProgram(L"demo-package")));
    }

    ~UnattendedSetup() override { ForgetInstallation(); }

    static void ForgetInstallation() { QuillonTest::UserWorld::ClearRecords(); }

    // The options every run here shares: the package address, no analytics.
    std::wstring Common(const std::string& packagePath) const
    {
        return L"-silent -isenableappanalytics=false -ischecknet=false -downloadtype=1 \"-downloadurl=" +
               m_Server.Url(packagePath) + L"\"";
    }

    std::string Package() const { return "/software/" + m_Name; }

    QuillonTest::PackageServer m_Server;
    TempDir m_Temp;
    std::string m_Name;
    EnvScope m_PackageOptions{L"QUILLON_DEMO_PACKAGE", std::nullopt};
    EnvScope m_UninstallerOptions{L"QUILLON_DEMO_UNINSTALLER", std::nullopt};
};

TEST_F(UnattendedSetup, InstallsWithProgressLinesALogFileAndExitCodeZero)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const std::wstring log = m_Temp / L"setup log.txt";
    // An earlier run's lines stay: the log is appended to.
    m_Temp.WriteFile(L"setup log.txt", "earlier run\r\n");
    const Outcome run =
        RunSetup(Common(Package()) + L" \"-instdir=" + (m_Temp / L"Apps") + L"\" \"-log=" + log + L"\" -noshortcuts");

    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.lines.empty());
    const std::wstring installed = Utils::JoinPath(m_Temp / L"Apps", L"Quillon");
    EXPECT_EQ(Utils::RelativePath(run.StartDirectory(), installed), L".") << run.lines.front();
    const nlohmann::json last = run.Last();
    EXPECT_EQ(last.value("outcome", ""), "installed") << run.lines.back();
    EXPECT_EQ(last.value("exit", -9), 0);
    for (const char* phase : {"download", "install"}) {
        const std::vector<int> percents = run.Percents(phase);
        ASSERT_FALSE(percents.empty()) << phase;
        EXPECT_EQ(percents.back(), 100) << phase;
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << phase;
    }
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(installed, L"Quillon.exe")));
    EXPECT_EQ(Utils::RelativePath(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath").value_or(L""),
                                  installed),
              L".");

    // The log file: the earlier text first, then the diagnostic lines and the
    // same progress lines the standard output had, each on a line of its own.
    const std::string text = QuillonTest::ReadFileBytes(log);
    ASSERT_EQ(text.rfind("earlier run\r\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("DL_CODE_SUCCESS"), std::string::npos);
    const std::vector<std::string> logLines = QuillonTest::SplitLines(text);
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), run.lines.back()), logLines.end()) << run.lines.back();
}

// Each failing exit code of the executable itself; the finer cases of each
// are the unattended-run tests' own.
TEST_F(UnattendedSetup, FailuresEndWithTheirExitCodes)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const std::wstring dir = L" \"-instdir=" + (m_Temp / L"Apps") + L"\"";

    // The package reports failure.
    {
        EnvScope failing(L"QUILLON_DEMO_PACKAGE", std::wstring(L"fail"));
        const Outcome run = RunSetup(Common(Package()) + dir);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.Last().value("reason", ""), "package");
    }
    // The server has no such package: the retry budget runs out.
    {
        const Outcome run = RunSetup(Common("/software/no-such-package.exe") + dir);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.Last().value("reason", ""), "download");
    }
    // A directory that is not one.
    {
        const Outcome run = RunSetup(Common(Package()) + L" \"-instdir=relative\\folder\"");
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.Last().value("reason", ""), "directory");
    }
    // Installed once; removing that version before the next fails.
    {
        ASSERT_EQ(RunSetup(Common(Package()) + dir).exitCode, 0);
        EnvScope failing(L"QUILLON_DEMO_UNINSTALLER", std::wstring(L"fail"));
        const Outcome run = RunSetup(Common(Package()) + dir);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.Last().value("reason", ""), "uninstall");
    }
    // The product is running.
    {
        const std::wstring product = m_Temp / L"Quillon.exe";
        ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"quillon_test_child"), product, false));
        Utils::Process running;
        running.Start(L"\"" + product + L"\" sleep=60000");
        const Outcome run = RunSetup(Common(Package()) + dir);
        running.Terminate(0);
        running.Wait();
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_EQ(run.Last().value("reason", ""), "running");
    }
    // Another installer holds the single-instance name.
    {
        HANDLE held = ::CreateMutexW(nullptr, TRUE, L"Global\\D1A547DB89C0BC61_Installer_Quillon");
        ASSERT_NE(held, nullptr);
        const Outcome run = RunSetup(Common(Package()) + dir);
        ::ReleaseMutex(held);
        ::CloseHandle(held);
        EXPECT_EQ(run.exitCode, -1);
        EXPECT_EQ(run.Last().value("reason", ""), "another-installer");
    }
}

// A log file that cannot be opened is reported on the standard output and the
// installation goes on.
// A quoted directory ending in "\": by the Windows rules "\"" keeps the quote
// and the argument runs on over -noshortcuts. The run says so before it
// refuses the directory the quote is part of.
TEST_F(UnattendedSetup, AQuoteKeptInTheDirectoryIsWarnedAbout)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const Outcome run = RunSetup(Common(Package()) + L" \"-instdir=" + (m_Temp / L"Apps") + L"\\\" -noshortcuts");
    ASSERT_FALSE(run.lines.empty());
    const nlohmann::json first = nlohmann::json::parse(run.lines.front(), nullptr, false);
    const std::string warning = first.value("warning", "");
    EXPECT_NE(warning.find("-instdir"), std::string::npos) << run.lines.front();
    EXPECT_NE(warning.find("Apps\" -noshortcuts"), std::string::npos) << run.lines.front();
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.Last().value("reason", ""), "directory");
    EXPECT_FALSE(Utils::DirectoryExists(m_Temp / L"Apps\" -noshortcuts"));
}

TEST_F(UnattendedSetup, ALogFileThatCannotBeOpenedIsReportedOnce)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    // A file stands where the log's folder would be made.
    m_Temp.WriteFile(L"not a folder", "x");
    const std::wstring log = m_Temp / L"not a folder\\setup.log";
    const Outcome run =
        RunSetup(Common(Package()) + L" \"-instdir=" + (m_Temp / L"Apps") + L"\" \"-log=" + log + L"\"");
    EXPECT_EQ(run.exitCode, 0);
    int warnings = 0;
    for (const std::string& line : run.lines) {
        const auto object = nlohmann::json::parse(line, nullptr, false);
        warnings += object.is_object() && object.value("warning", "").find("log file") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(run.Last().value("outcome", ""), "installed");
}

// The release engineer's "TlsVerify=false" beside the executable: the run
// says so once in its lines and in its log, and installs as before; with the
// checks on it says nothing of them.
TEST_F(UnattendedSetup, CertificateChecksTurnedOffAreWarnedAbout)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const struct {
        const char* value;
        int warnings;
    } cases[] = {{"false", 1}, {"true", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ForgetInstallation();
        TempDir folder;
        const std::wstring setup = folder / L"SorvaneSetup.exe";
        ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"SorvaneSetup"), setup, false));
        folder.WriteFile(L"KorunInstallerConfig.ini", std::string("[Install]\r\nTlsVerify=") + c.value + "\r\n");
        const std::wstring log = folder / L"setup.log";
        const Outcome run = RunSetup(
            Common(Package()) + L" \"-instdir=" + (folder / L"Apps") + L"\" \"-log=" + log + L"\" -noshortcuts", setup);

        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.Last().value("outcome", ""), "installed");
        int warnings = 0;
        for (const std::string& line : run.lines) {
            const auto object = nlohmann::json::parse(line, nullptr, false);
            warnings +=
                object.is_object() && object.value("warning", "") == "TLS certificate checks are off (TlsVerify=false)";
        }
        EXPECT_EQ(warnings, c.warnings);
        const std::string text = QuillonTest::ReadFileBytes(log);
        EXPECT_EQ(text.find("TLS certificate checks are off") != std::string::npos, c.warnings > 0);
    }
}

}  // namespace

// The log opens before anything can end the run: its file tells how every
// run ended, a run refused for another installer included. A relative path
// is refused before any work, as a relative directory is.
TEST_F(UnattendedSetup, TheLogTellsHowTheRunEnded)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const std::wstring dir = L" \"-instdir=" + (m_Temp / L"Apps") + L"\"";
    {
        const std::wstring log = m_Temp / L"logs\\today\\setup.log";  // the folders are made
        HANDLE held = ::CreateMutexW(nullptr, TRUE, L"Global\\D1A547DB89C0BC61_Installer_Quillon");
        ASSERT_NE(held, nullptr);
        const Outcome run = RunSetup(Common(Package()) + dir + L" \"-log=" + log + L"\"");
        ::ReleaseMutex(held);
        ::CloseHandle(held);
        EXPECT_EQ(run.exitCode, -1);
        const std::string text = QuillonTest::ReadFileBytes(log);
        EXPECT_NE(text.find("exit code -1"), std::string::npos) << text;
        const std::vector<std::string> logLines = QuillonTest::SplitLines(text);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(logLines.back(), run.lines.back());
    }
    {
        const Outcome run = RunSetup(Common(Package()) + dir + L" -log=logs\\setup.log");
        EXPECT_EQ(run.exitCode, 4);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(run.Last().value("reason", ""), "log");
        EXPECT_EQ(run.Last().value("text", ""), "logs\\setup.log");
        EXPECT_FALSE(Utils::DirectoryExists(m_Temp / L"Apps"));
    }
}

// A crash of the installer itself (here: a thread started in it at an
// address that holds no code) ends the run with its own code and outcome
// line, and no system box waits for anyone. It comes mid-download, while the
// installer has no child.
TEST_F(UnattendedSetup, ACrashEndsWithItsCodeAndAnOutcomeLine)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const std::string name = QuillonTest::UniquePackageName(".exe");
    const std::string md5 = m_Server.MakePackage(name, 8 * 1048576);
    ASSERT_EQ(md5.size(), 32u);
    m_Server.AddFault("/packages/" + md5 + "/" + name, "method=GET&trickle=65536&times=-1");
    Utils::Process process;
    process.Start(L"\"" + QuillonTest::BinProgram(L"SorvaneSetup") + L"\" " + Common("/software/" + name) +
                  L" \"-instdir=" + (m_Temp / L"Apps") + L"\"");
    std::string output;
    char buffer[4096];
    bool crashed = false;
    while (const size_t got = process.ReadOutput(buffer, sizeof buffer)) {
        output.append(buffer, got);
        if (!crashed && output.find("\"phase\":\"download\"") != std::string::npos) {
            HANDLE target = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, process.ProcessId());
            ASSERT_NE(target, nullptr);
            HANDLE thread = ::CreateRemoteThread(target, nullptr, 0,
                                                 reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<uintptr_t>(0x10)),
                                                 nullptr, 0, nullptr);
            ASSERT_NE(thread, nullptr) << ::GetLastError();
            ::CloseHandle(thread);
            ::CloseHandle(target);
            crashed = true;
        }
    }
    Outcome run;
    run.exitCode = static_cast<int>(process.Wait());
    run.lines = QuillonTest::SplitLines(output);
    ASSERT_TRUE(crashed) << output;
    EXPECT_EQ(run.exitCode, 10);
    const nlohmann::json last = run.Last();
    EXPECT_EQ(last.value("outcome", ""), "failed") << output;
    EXPECT_EQ(last.value("reason", ""), "crash");
    EXPECT_EQ(last.value("exit", -9), 10);
    EXPECT_EQ(last.value("message", ""), "the installer crashed (exception 0xC0000005)");
}

// Passive: the window goes through the installation with no question and
// closes by itself; exit code and lines are the unattended run's.
TEST_F(UnattendedSetup, APassiveRunEndsAsAnUnattendedRunDoes)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const std::wstring common =
        L"-passive -isenableappanalytics=false -ischecknet=false -downloadtype=1 "
        L"\"-downloadurl=" +
        m_Server.Url(Package()) + L"\"";
    {
        const std::wstring arguments = m_Temp / L"arguments.txt";
        EnvScope demo(L"QUILLON_DEMO_PACKAGE", L"cmdline=" + arguments);
        const Outcome run = RunSetup(common + L" \"-instdir=" + (m_Temp / L"Apps") + L"\" -noshortcuts");
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_FALSE(run.lines.empty());
        const std::wstring installed = Utils::JoinPath(m_Temp / L"Apps", L"Quillon");
        EXPECT_EQ(Utils::RelativePath(run.StartDirectory(), installed), L".") << run.lines.front();
        EXPECT_EQ(run.Last().value("outcome", ""), "installed");
        EXPECT_EQ(run.Percents("install").back(), 100);
        EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(installed, L"Quillon.exe")));
        const std::string line = QuillonTest::ReadFileBytes(arguments);
        EXPECT_NE(line.find("-dsc=false"), std::string::npos) << line;
        EXPECT_NE(line.find("-ssc=false"), std::string::npos) << line;
    }
    ForgetInstallation();
    {
        EnvScope failing(L"QUILLON_DEMO_PACKAGE", std::wstring(L"fail"));
        const Outcome run = RunSetup(common + L" \"-instdir=" + (m_Temp / L"Other") + L"\"");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.Last().value("reason", ""), "package");
    }
}

// A package that hangs is ended at the time limit the command line gives and
// the run fails as timed out.
TEST_F(UnattendedSetup, APackageThatHangsIsEndedAtItsTimeLimit)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    EnvScope hanging(L"QUILLON_DEMO_PACKAGE", std::wstring(L"slow=600000"));
    const Outcome run = RunSetup(Common(Package()) + L" -childtimelimit=0.05 \"-instdir=" + (m_Temp / L"Apps") + L"\"");
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.Last().value("reason", ""), "timeout");
    EXPECT_FALSE(Utils::FileExists(Utils::JoinPath(m_Temp / L"Apps", L"Quillon\\Quillon.exe")));
}

// Through the loopback proxy's port that demands credentials: the automatic
// configuration script of the system settings sends the download there, and
// a password given in -proxy never reaches the log. Both end with their
// reason, proxy-auth.
TEST_F(UnattendedSetup, ProxiesOfTheScriptAndTheCommandLine)
{
    ASSERT_TRUE(m_Server.Ok()) << "the package server fixture is not running";
    const QuillonTest::LoopbackProxy proxy;
    ASSERT_TRUE(proxy.Ok()) << "the loopback proxy fixture is not running";
    proxy.Clear();
    const std::wstring byName =
        Utils::ToWide("http://localhost:" + std::to_string(m_Server.Port()) + Package(), Utils::kCodePageUtf8);
    const std::wstring options = L"-silent -isenableappanalytics=false -ischecknet=false -downloadtype=1 \"-instdir=" +
                                 (m_Temp / L"Apps") + L"\" \"-downloadurl=" + byName + L"\"";
    {
        const std::string script = QuillonTest::UniquePackageName(".pac");
        ASSERT_TRUE(m_Server.PublishBytes(script, QuillonTest::LocalhostThroughProxyScript(proxy.AuthAuthority())));
        const QuillonTest::ScopedSystemProxy set(
            QuillonTest::ScopedSystemProxy::kDirect | QuillonTest::ScopedSystemProxy::kScript, "",
            QuillonTest::kOthersBypass, m_Server.Base() + "/files/" + script);
        const Outcome run = RunSetup(options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.Last().value("reason", ""), "proxy-auth") << run.lines.back();
        bool throughTheProxy = false;
        for (const QuillonTest::ProxiedRequest& request : proxy.RequestsFor(m_Name)) {
            throughTheProxy = throughTheProxy || request.port == "auth";
        }
        EXPECT_TRUE(throughTheProxy) << "the script's proxy was not asked";
    }
    {
        const std::wstring log = m_Temp / L"proxy.log";
        const std::wstring proxyWithPassword =
            L"http://deploy:S3cret-Word@127.0.0.1:" + std::to_wstring(proxy.AuthPort());
        const Outcome run = RunSetup(options + L" \"-proxy=" + proxyWithPassword + L"\" \"-log=" + log + L"\"");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.Last().value("reason", ""), "proxy-auth");
        const std::string text = QuillonTest::ReadFileBytes(log);
        EXPECT_NE(text.find("127.0.0.1:" + std::to_string(proxy.AuthPort())), std::string::npos) << text;
        EXPECT_EQ(text.find("S3cret-Word"), std::string::npos) << "the password is in the log";
        for (const std::string& line : run.lines) {
            EXPECT_EQ(line.find("S3cret-Word"), std::string::npos) << line;
        }
    }
}
