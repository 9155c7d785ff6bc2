/*
 * Compares the command lines that the package and uninstall runners build with exact expected
 * strings. A package line begins with the quoted package path, /S and fixed console and version
 * flags, then four true/false flags and any extra arguments verbatim. When an install folder is
 * given, it ends with a quoted -instdir and an unquoted /D=. The uninstall line takes its account
 * flags from the running system, so the test computes them from the same Utils calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "install/package_installer.h"
#include "install/un_installer.h"
#include "utils/system_info.h"

namespace {

TEST(PackageCommandLine, FlagsInstallCommandAndDirectory)
{
    struct Case {
        std::wstring instCmd;
        std::wstring dir;
        bool dsc, ssc, adminAccount, processAdmin;
        std::wstring expected;
    };
    // Case two shows extra arguments placed after -ssc and before the folder. Cases three and four
    // show that an empty folder drops both -instdir and /D=.
    const Case cases[] = {
        {L"", L"C:\\Program Files (x86)\\Quillon", true, false, true, false,
         L"\"C:\\pkg dir\\__Package_Quillon.exe\" /S -console=show -version=1.0.0 -adminact=true "
         L"-authorizationact=false -dsc=true -ssc=false -instdir=\"C:\\Program Files (x86)\\Quillon\" "
         L"/D=C:\\Program Files (x86)\\Quillon"},
        {L"-channel=beta -x", L"D:\\Q", false, true, false, true,
         L"\"C:\\pkg dir\\__Package_Quillon.exe\" /S -console=show -version=1.0.0 -adminact=false "
         L"-authorizationact=true -dsc=false -ssc=true -channel=beta -x -instdir=\"D:\\Q\" /D=D:\\Q"},
        {L"-channel=beta", L"", true, true, true, true,
         L"\"C:\\pkg dir\\__Package_Quillon.exe\" /S -console=show -version=1.0.0 -adminact=true "
         L"-authorizationact=true -dsc=true -ssc=true -channel=beta"},
        {L"", L"", false, false, false, false,
         L"\"C:\\pkg dir\\__Package_Quillon.exe\" /S -console=show -version=1.0.0 -adminact=false "
         L"-authorizationact=false -dsc=false -ssc=false"},
    };
    for (const auto& c : cases) {
        CPackageInstaller::Options options;
        options.packagePath = L"C:\\pkg dir\\__Package_Quillon.exe";
        options.installDir = c.dir;
        options.desktopShortcut = c.dsc;
        options.secondShortcut = c.ssc;
        options.adminAccount = c.adminAccount;
        options.processAdmin = c.processAdmin;
        options.extraArguments = c.instCmd;
        CPackageInstaller runner({}, options);
        EXPECT_EQ(runner.BuildCommandLine(), c.expected);
    }
}

// With default options, only -authorizationact comes out true, so processAdmin defaults to true
// while the other flags default to false.
TEST(PackageCommandLine, ProcessAdministratorFlagIsTrueUntilSet)
{
    CPackageInstaller::Options options;
    options.packagePath = L"p.exe";
    CPackageInstaller runner({}, options);
    EXPECT_EQ(
        runner.BuildCommandLine(),
        L"\"p.exe\" /S -console=show -version=1.0.0 -adminact=false -authorizationact=true -dsc=false -ssc=false");
}

TEST(UninstallCommandLine, PathsStayUnquotedAndTheDirectoryGoesLast)
{
    // If the console user cannot be read, an empty name goes to IsAdminAccount, so the expected
    // value still follows this machine.
    std::wstring user;
    if (!Utils::GetConsoleUserName(user)) {
        user.clear();
    }
    const std::wstring account = Utils::IsAdminAccount(user) ? L"true" : L"false";
    const std::wstring process = Utils::IsProcessAdmin() ? L"true" : L"false";
    // The doubled backslash and the space stay as given. Only the program path is quoted, and the
    // folder follows _?= unquoted at the very end.
    CUnInstaller runner({}, L"C:\\Users\\A B\\Temp\\~KoRunTemp.92482B06FB471E17\\\\Quillon_un_asa.exe",
                        L"C:\\Program Files\\Quillon");
    EXPECT_EQ(runner.BuildCommandLine(),
              L"\"C:\\Users\\A B\\Temp\\~KoRunTemp.92482B06FB471E17\\\\Quillon_un_asa.exe\" /S "
              L"-adminact=" +
                  account + L" -authorizationact=" + process + L" -console=show _?=C:\\Program Files\\Quillon");
}

}  // namespace
