// The installer executable itself, run as a separate process.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/temp_dir.h"
#include "utils/file_system.h"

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

TEST(Startup, SecondInstanceExitsWithMinusOne)
{
    HANDLE held = ::CreateMutexW(nullptr, TRUE, L"Global\\D1A547DB89C0BC61_Installer_Quillon");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(RunInstaller(L"-downloadtype=3"), 0xFFFFFFFFu);
    ::ReleaseMutex(held);
    ::CloseHandle(held);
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
    for (int i = 0; i < 300 && !(window && ::IsWindowVisible(window)); ++i) {
        window = ::FindWindowW(L"MainWnd", L"Sorvane");
        ::Sleep(50);
    }
    EXPECT_TRUE(window && ::IsWindowVisible(window)) << "no main window shown";
    if (window) {
        ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return FinishInstaller(info);
}

TEST(Startup, ShowsItsWindowRunsThroughAndReleasesTheName)
{
    EXPECT_EQ(RunInstallerAndClose(L"-isenableappanalytics=false"), 0u);
    // The name is free again once the installer has ended.
    HANDLE probe = ::CreateMutexW(nullptr, TRUE, L"Global\\D1A547DB89C0BC61_Installer_Quillon");
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ::ReleaseMutex(probe);
    ::CloseHandle(probe);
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

    HMODULE module = ::LoadLibraryExW(Product().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // The skin archive and the icon the windows use.
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(147), L"ZIPRES"), nullptr) << "skin archive";
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(145), MAKEINTRESOURCEW(14)), nullptr) << "icon";
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr) << "manifest resource";
    const DWORD size = ::SizeofResource(module, resource);
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, resource)));
    ASSERT_NE(data, nullptr);
    const std::string manifest(data, size);
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
    ::FreeLibrary(module);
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
