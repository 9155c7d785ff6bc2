// The installer executable itself, run as a separate process.
#include <gtest/gtest.h>
#include <windows.h>
#include <winver.h>

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/silent_install.h"
#include "settings/installer_settings.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/skin/skin_resource_ids.h"
#include "utils/file_system.h"
#include "utils/process.h"
#include "utils/resource_bytes_win32.h"
#include "utils/strings.h"
#include "utils/win_handles_win32.h"

namespace {

std::wstring Installer()
{
    return QuillonTest::BinProgram(L"SorvaneSetup");
}

// The executable that ships: this build's own, or where this build is the
// 64-bit test build, the 32-bit one of the product build.
std::wstring Product()
{
#ifdef QUILLON_PRODUCT_EXE
    return QUILLON_PRODUCT_EXE;
#else
    return Installer();
#endif
}

// Starts the installer with arguments; false (and a failure) when it cannot.
bool LaunchInstaller(const std::wstring& arguments, PROCESS_INFORMATION& info)
{
    std::wstring line = L"\"" + Installer() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "CreateProcess failed: " << ::GetLastError();
        return false;
    }
    return true;
}

// Waits for the installer's end and returns its exit code.
DWORD FinishInstaller(PROCESS_INFORMATION& info)
{
    if (::WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the installer did not end";
        ::TerminateProcess(info.hProcess, 0x1234);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return code;
}

DWORD RunInstaller(const std::wstring& arguments)
{
    PROCESS_INFORMATION info{};
    return LaunchInstaller(arguments, info) ? FinishInstaller(info) : 0x12345678;
}

struct Output {
    int exitCode = 0x12345678;
    std::vector<std::string> lines;  // the standard output, line by line
};

// Runs the installer with its standard output a pipe, as a tool reading it
// would. A run that has not ended within a minute fails the test and is ended,
// so that no installer outlives the test holding the single-instance name.
Output RunInstallerForOutput(const std::wstring& arguments)
{
    Output output;
    Utils::Process process;
    process.Start(L"\"" + Installer() + L"\" " + arguments);
    std::string text;
    char buffer[4096];
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    for (;;) {
        const size_t ready = process.AvailableOutput();
        if (ready == Utils::Process::kOutputEnded) {
            break;
        }
        if (ready > 0) {
            text.append(buffer, process.ReadOutput(buffer, std::min(ready, sizeof buffer)));
        } else if (::GetTickCount64() > deadline) {
            ADD_FAILURE() << "the installer did not end";
            process.Terminate(0x1234);
            break;
        } else {
            ::Sleep(20);
        }
    }
    output.exitCode = static_cast<int>(process.Wait());
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        output.lines.push_back(line);
        begin = end + 1;
    }
    return output;
}

// The installer's single-instance name: global, so that installers of every
// session see each other.
constexpr const wchar_t* kInstanceName = L"Global\\D1A547DB89C0BC61_Installer_Quillon";

// The single-instance name, held by this test for as long as it lives.
class HeldInstanceName {
public:
    HeldInstanceName() : m_Handle(::CreateMutexW(nullptr, TRUE, kInstanceName))
    {
        if (m_Handle && ::GetLastError() == ERROR_ALREADY_EXISTS) {
            // Someone else holds it: this test would prove nothing.
            ::CloseHandle(m_Handle);
            m_Handle = nullptr;
        }
    }
    ~HeldInstanceName()
    {
        if (m_Handle) {
            ::ReleaseMutex(m_Handle);
            ::CloseHandle(m_Handle);
        }
    }
    HeldInstanceName(const HeldInstanceName&) = delete;
    HeldInstanceName& operator=(const HeldInstanceName&) = delete;
    bool Held() const { return m_Handle != nullptr; }

private:
    HANDLE m_Handle;
};

// Help and the version answer before the single-instance name is even asked
// for: they work while another installer runs.
TEST(Startup, HelpAndVersionAnswerOnTheOutputAndDoNothingElse)
{
    HeldInstanceName held;
    ASSERT_TRUE(held.Held());
    for (const wchar_t* help : {L"-help", L"/?", L"-HELP -silent -foo"}) {
        SCOPED_TRACE(Utils::ToNarrow(help, 65001));
        const Output run = RunInstallerForOutput(help);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.front(), std::string("Sorvane Setup ") + QUILLON_VERSION);
        std::string text;
        for (const std::string& line : run.lines) {
            text += line + "\n";
        }
        for (const CommandLineOption& option : CommandLineArgs::KnownOptions()) {
            EXPECT_NE(text.find("  -" + Utils::WideToUtf8(option.name)), std::string::npos)
                << Utils::WideToUtf8(option.name);
        }
        EXPECT_NE(text.find("  6  "), std::string::npos) << text;
        EXPECT_NE(text.find(" -1  "), std::string::npos) << text;
    }
    for (const wchar_t* version : {L"-version", L"/Version"}) {
        SCOPED_TRACE(Utils::ToNarrow(version, 65001));
        const Output run = RunInstallerForOutput(version);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines, std::vector<std::string>{QUILLON_VERSION});
    }
}

// An unattended run with an option it cannot take ends before any work (the
// single-instance name is held here, so anything later would end with -1)
// with exit code 6 and one outcome line naming the option.
TEST(Startup, UnattendedRunRefusesOptionsItCannotTake)
{
    HeldInstanceName held;
    ASSERT_TRUE(held.Held());
    const struct {
        const wchar_t* arguments;
        const char* message;
    } cases[] = {
        {L"-silent -foo", "unknown option -foo"},
        {L"/S -instdir C:\\Apps", "malformed option -instdir (expected -instdir=VALUE)"},
        {L"-silent=yes", "malformed option -silent=yes (expected -silent alone, or =true, =false, =1 or =0)"},
        {L"/VERYSILENT -noshortcuts=no",
         "malformed option -noshortcuts=no (expected -noshortcuts alone, or =true, "
         "=false, =1 or =0)"},
        {L"-silent -lang=fr", "malformed option -lang=fr (expected -lang=zh or =en)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToNarrow(c.arguments, 65001));
        const Output run = RunInstallerForOutput(c.arguments);
        EXPECT_EQ(run.exitCode, kExitBadOption);
        ASSERT_EQ(run.lines.size(), 1u);
        const nlohmann::json line = nlohmann::json::parse(run.lines.front(), nullptr, false);
        const nlohmann::json expected = {
            {"outcome", "failed"}, {"reason", "option"}, {"exit", 6}, {"message", c.message}};
        EXPECT_EQ(line, expected) << run.lines.front();
    }
    // Without -silent the same options do not end the run: it goes on to ask
    // for the name.
    EXPECT_EQ(RunInstallerForOutput(L"-foo -instdir C:\\Apps").exitCode, kExitAnotherInstaller);
    EXPECT_EQ(RunInstallerForOutput(L"-silent=false -foo").exitCode, kExitAnotherInstaller);
}

TEST(Startup, SecondInstanceExitsWithMinusOne)
{
    HeldInstanceName held;
    ASSERT_TRUE(held.Held());
    EXPECT_EQ(RunInstaller(L"-downloadtype=3"), 0xFFFFFFFFu);
}

// Starts the installer, waits for its main window and closes it as the title
// bar's system menu would; returns the exit code.
DWORD RunInstallerAndClose(const std::wstring& arguments)
{
    // No recorded installation: the welcome page, not the update question.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KoRunSoft\\Quillon");
    PROCESS_INFORMATION info{};
    if (!LaunchInstaller(arguments, info)) {
        return 0x12345678;
    }
    // The window is created hidden and shown once its skin is attached.
    HWND window = nullptr;
    const bool shown = QuillonTest::WaitUntil(
        [&] {
            window = ::FindWindowW(L"MainWnd", L"Sorvane");
            return window && ::IsWindowVisible(window);
        },
        std::chrono::seconds(15), std::chrono::milliseconds(50));
    EXPECT_TRUE(shown) << "no main window shown";
    if (window) {
        ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return FinishInstaller(info);
}

// A window closed before anything was installed ends as cancelled, with the
// code an unattended run gives a cancel.
TEST(Startup, ShowsItsWindowRunsThroughAndReleasesTheName)
{
    EXPECT_EQ(RunInstallerAndClose(L"-isenableappanalytics=false"), static_cast<DWORD>(kExitCancelled));
    // The name is free again once the installer has ended.
    EXPECT_TRUE(HeldInstanceName().Held());
}

TEST(Startup, ExecutableIsA32BitGuiProgramAskingForAdministratorRights)
{
    const std::string image = QuillonTest::ReadFileBytes(Product());
    ASSERT_GT(image.size(), 0x400u);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    const Utils::LoadedLibrary module(::LoadLibraryExW(Product().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module);
    // The skin archive and the icon the windows use.
    EXPECT_TRUE(Utils::LoadResourceBytes(module.get(), MAKEINTRESOURCEW(QUILLON_SKIN_ARCHIVE_ID), L"ZIPRES"))
        << "skin archive";
    EXPECT_TRUE(Utils::LoadResourceBytes(module.get(), MAKEINTRESOURCEW(QUILLON_SKIN_ICON_ID), MAKEINTRESOURCEW(14)))
        << "icon";
    const Utils::ResourceBytes resource =
        Utils::LoadResourceBytes(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_TRUE(resource) << "manifest resource";
    const std::string manifest(reinterpret_cast<const char*>(resource.data), resource.size);
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
}

TEST(Startup, AWindowRunShowsItsWindowOverOptionsItCannotTake)
{
    EXPECT_EQ(RunInstallerAndClose(L"-isenableappanalytics=false -foo -instdir D:\\Apps /ischecknet=maybe"),
              static_cast<DWORD>(kExitCancelled));
}

// What Explorer's properties and PowerShell's VersionInfo read, in the
// executable that ships and in this build's.
TEST(Startup, ExecutableCarriesItsVersion)
{
    for (const std::wstring& exe : {Product(), Installer()}) {
        SCOPED_TRACE(Utils::ToNarrow(exe, 65001));
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource";
        std::vector<char> block(size);
        ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const DWORD high = (QUILLON_VERSION_MAJOR << 16) | QUILLON_VERSION_MINOR;
        const DWORD low = static_cast<DWORD>(QUILLON_VERSION_PATCH) << 16;
        EXPECT_EQ(fixed->dwFileVersionMS, high);
        EXPECT_EQ(fixed->dwFileVersionLS, low);
        EXPECT_EQ(fixed->dwProductVersionMS, high);
        EXPECT_EQ(fixed->dwProductVersionLS, low);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        struct Translation {
            WORD language;
            WORD codePage;
        }* translation = nullptr;
        ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                     reinterpret_cast<void**>(&translation), &length));
        ASSERT_GE(length, sizeof(Translation));
        std::wostringstream stringBlock;
        stringBlock << L"\\StringFileInfo\\" << std::hex << std::setfill(L'0') << std::setw(4) << translation->language
                    << std::setw(4) << translation->codePage << L"\\";
        const std::wstring prefix = stringBlock.str();
        const auto value = [&](const wchar_t* name) {
            wchar_t* text = nullptr;
            UINT chars = 0;
            if (!::VerQueryValueW(block.data(), (prefix + std::wstring(name)).c_str(), reinterpret_cast<void**>(&text),
                                  &chars) ||
                !text) {
                return std::string("(missing)");
            }
            return Utils::WideToUtf8(text);
        };
        EXPECT_EQ(value(L"ProductName"), "Sorvane");
        EXPECT_EQ(value(L"ProductVersion"), QUILLON_VERSION);
        EXPECT_EQ(value(L"FileVersion"), QUILLON_VERSION);
        EXPECT_EQ(value(L"FileDescription"), "Sorvane Setup");
        EXPECT_EQ(value(L"CompanyName"), "KoRunSoft");
        EXPECT_EQ(value(L"OriginalFilename"), "SorvaneSetup.exe");
        EXPECT_NE(value(L"LegalCopyright").find("Copyright"), std::string::npos) << value(L"LegalCopyright");
    }
}

TEST(Startup, ImportsOnlySystemLibraries)
{
    // Static linking: nothing beside the executable is needed to run it.
    const std::string image = QuillonTest::ReadFileBytes(Product());
    ASSERT_GT(image.size(), 0x400u);
    for (const char* dll : {"libcurl", "libstdc++", "libgcc", "libwinpthread", "zlib1", "libz"}) {
        EXPECT_EQ(image.find(std::string(dll) + "-"), std::string::npos) << dll;
        EXPECT_EQ(image.find(std::string(dll) + ".dll"), std::string::npos) << dll;
    }
}

}  // namespace
