/*
 * Checks how CInstallRecords reads and writes what an installation leaves behind. That covers the
 * per-user values for the install path and the uninstaller, the default directory it derives from
 * them and from the admin state, the set.ini profile in the install folder, and the analytics file
 * under APPDATA. Each test builds a fresh CInstallRecords and sets its public fields or the user
 * store directly. It then calls one step, such as LoadInstallRecord, WriteSetIni,
 * SaveInstallRecord or OnInstallSucceeded, and reads the results back through the Utils helpers.
 * The fixture points XDG_CONFIG_HOME and APPDATA into a temporary folder and clears both user
 * values around every test, so no test sees another's record.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "install/install_events.h"
#include "install/install_records.h"
#include "support/env_scope.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/strings.h"
#include "utils/system_info.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::TempDir;

namespace {

// A private user store (POSIX) and analytics folder; the registry values of
// the product (Windows) are cleared before and after.
class RecordsTest : public ::testing::Test {
protected:
    // m_Temp is declared before both EnvScope members, so it is built first and the paths handed
    // to the scopes already lie inside it.
    RecordsTest() : m_Config(L"XDG_CONFIG_HOME", m_Temp / L"config"), m_AppData(L"APPDATA", m_Temp / L"appdata")
    {
        // Removes any record left by an earlier run, so LoadInstallRecord in the first test starts
        // from nothing.
        ClearStore();
    }
    // The destructor body runs before the members are destroyed, so the values are deleted while
    // XDG_CONFIG_HOME still points at the private store.
    ~RecordsTest() override { ClearStore(); }

    static void ClearStore()
    {
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
    }

    // Mirrors the condition under which the expected default lies under the private APPDATA: the
    // console user must be an admin account and the process must be elevated.
    static bool BothAdmin()
    {
        std::wstring user;
        // When no console user is found, the name is cleared, so IsAdminAccount is asked about an
        // empty name rather than a partly filled one.
        if (!Utils::GetConsoleUserName(user)) {
            user.clear();
        }
        return Utils::IsAdminAccount(user) && Utils::IsProcessAdmin();
    }

    // Works out the directory GetDefaultInstallDir should return when no usable record exists,
    // without asking the class. For an admin it is a fixed two-level subfolder of the private
    // APPDATA; otherwise it is the product folder under the 32-bit program files folder.
    std::wstring FreshDefault() const
    {
        if (BothAdmin()) {
            return Utils::JoinPath(Utils::JoinPath(m_Temp / L"appdata", L"velmora"), L"Quillon");
        }
        std::wstring base = Utils::GetSpecialFolder(Utils::SpecialFolder::ProgramFilesX86);
        // An empty ProgramFilesX86 result falls back to the plain ProgramFiles folder.
        if (base.empty()) {
            base = Utils::GetSpecialFolder(Utils::SpecialFolder::ProgramFiles);
        }
        return Utils::JoinPath(base, L"Quillon");
    }

    // Declared first so it outlives both environment scopes that point into it.
    TempDir m_Temp;
    EnvScope m_Config;
    EnvScope m_AppData;
};

TEST_F(RecordsTest, DefaultDirectoryRules)
{
    const std::wstring installed = m_Temp / L"installed";
    Utils::CreateDirectories(installed);
    {
        CInstallRecords records;
        // With nothing recorded, the default comes from the account rules alone.
        records.LoadInstallRecord();
        EXPECT_TRUE(records.m_RecordedInstallPath.empty());
        EXPECT_EQ(records.GetDefaultInstallDir(), FreshDefault());
        EXPECT_EQ(records.m_AdminAccount && records.m_ProcessAdmin, BothAdmin());
    }
    // Recorded without an uninstaller value: the path is derived.
    Utils::WriteUserValue(CInstallRecords::kRegistryKey, L"InstallPath", installed);
    {
        CInstallRecords records;
        records.LoadInstallRecord();
        // The uninstaller path is derived as the recorded folder plus a backslash and uninst.ep,
        // whether or not that file exists.
        EXPECT_EQ(records.m_RecordedUninstallerPath, installed + L"\\uninst.ep");
        // Its uninstaller file is gone: the rules above apply again.
        EXPECT_EQ(records.GetDefaultInstallDir(), FreshDefault());
    }
    // Once the uninstaller file exists, the recorded folder itself becomes the default.
    m_Temp.WriteFile(L"installed/uninst.ep", "u");
    {
        CInstallRecords records;
        records.LoadInstallRecord();
        EXPECT_EQ(records.GetDefaultInstallDir(), installed);
        // The trailing backslash shows that IsDefaultInstallDir matches the folder regardless of a
        // final separator.
        EXPECT_TRUE(records.IsDefaultInstallDir(installed + L"\\"));
        EXPECT_EQ(records.ResolveInstallDir(installed), installed);
        const std::wstring picked = m_Temp / L"Apps";
        EXPECT_FALSE(records.IsDefaultInstallDir(picked));
        // A folder other than the default gets the product subfolder appended, while the default
        // is used as it is.
        EXPECT_EQ(records.ResolveInstallDir(picked), Utils::JoinPath(picked, L"Quillon"));
    }
}

TEST_F(RecordsTest, OverrideIsDisabledOnlyForTheRecordedDirectoryWithFalse)
{
    const std::wstring installed = m_Temp / L"installed";
    const std::wstring other = m_Temp / L"other";
    Utils::CreateDirectories(installed);
    Utils::CreateDirectories(other);
    CInstallRecords records;
    // Setting the recorded path directly skips the user store entirely.
    records.m_RecordedInstallPath = installed;
    struct Case {
        std::wstring directory;
        std::wstring value;  // empty: no key
        bool disabled;
    };
    // Only the exact lower-case value false in the recorded folder disables the override.
    // Capitalised False, true, a missing key, or false in another folder all leave it enabled.
    const Case cases[] = {
        {installed, L"false", true}, {installed, L"False", false}, {installed, L"true", false},
        {installed, L"", false},     {other, L"false", false},
    };
    for (const auto& c : cases) {
        // Each case starts without a set.ini, so a value from the previous case cannot carry over.
        Utils::RemoveFile(Utils::JoinPath(c.directory, L"set.ini"));
        if (!c.value.empty()) {
            Utils::WriteProfileValue(Utils::JoinPath(c.directory, L"set.ini"),
                                     {.section = L"Uninstall", .key = L"IsOverride"}, c.value);
        }
        EXPECT_EQ(records.IsOverrideDisabled(c.directory), c.disabled);
    }
}

TEST_F(RecordsTest, SetIniGetsAFreshDeviceIdAndTheAnalyticsFile)
{
    CInstallRecords records;
    records.m_InstallPath = m_Temp / L"product";
    Utils::CreateDirectories(records.m_InstallPath);
    const std::wstring setIni = Utils::JoinPath(records.m_InstallPath, L"set.ini");
    records.WriteSetIni();
    const std::wstring first = Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"DeviceID"}, L"");
    // A second write right after the first must give a different 32-character ID, so the ID is
    // generated anew rather than kept from the file.
    records.WriteSetIni();
    const std::wstring second = Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"DeviceID"}, L"");
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
    EXPECT_EQ(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"AppName"}, L""), L"Quillon");
    // APPStore holds the bare file name of the running module, here the test executable.
    EXPECT_EQ(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"APPStore"}, L""),
              Utils::FileNameOf(Utils::GetModulePath()));

    // The analytics file is expected at a fixed two-level path under the private APPDATA.
    // GetAnalyticsDataDir must return its folder, and set.ini must store the file's full path.
    const std::wstring analyticsIni = Utils::JoinPath(
        Utils::JoinPath(Utils::JoinPath(m_Temp / L"appdata", L"KoRunData"), L"Quillon"), L"KRUsageAnalytics.ini");
    EXPECT_EQ(CInstallRecords::GetAnalyticsDataDir(), Utils::DirectoryOf(analyticsIni));
    EXPECT_EQ(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"KRUsageAnalyticsIni"}, L""),
              analyticsIni);
    const std::string stamp =
        Utils::WideToUtf8(Utils::ReadProfileString(analyticsIni, {.section = L"Init", .key = L"UpdateTime"}, L""));
    // UpdateTime must be a four-digit year and two-digit fields, with a single space between the
    // date and the time.
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << stamp;
}

TEST_F(RecordsTest, SetIniWithoutAnAnalyticsFolder)
{
    // APPDATA is pointed at a regular file, so no analytics folder can be made beneath it. This
    // inner scope overrides the fixture's for this test only.
    const std::wstring blocked = m_Temp.WriteFile(L"file", "x");
    EnvScope appData(L"APPDATA", blocked);
    CInstallRecords records;
    records.m_InstallPath = m_Temp / L"product";
    Utils::CreateDirectories(records.m_InstallPath);
    records.WriteSetIni();
    const std::wstring setIni = Utils::JoinPath(records.m_InstallPath, L"set.ini");
    // set.ini is still written apart from the analytics key.
    EXPECT_EQ(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"AppName"}, L""), L"Quillon");
    // The key must be absent, not empty, hence the non-empty fallback none.
    EXPECT_EQ(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"KRUsageAnalyticsIni"}, L"none"),
              L"none");
}

TEST_F(RecordsTest, UninstallerValueIsWrittenOnlyWhenTheFileExists)
{
    CInstallRecords records;
    records.m_InstallPath = m_Temp / L"product";
    Utils::CreateDirectories(records.m_InstallPath);
    // This earlier value must survive a save while uninst.ep does not exist in the install folder.
    Utils::WriteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp", L"earlier");
    records.SaveInstallRecord();
    EXPECT_EQ(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath"), records.m_InstallPath);
    EXPECT_EQ(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp"), L"earlier");

    // With the file present, the value becomes the install path plus a backslash and uninst.ep.
    m_Temp.WriteFile(L"product/uninst.ep", "u");
    records.SaveInstallRecord();
    EXPECT_EQ(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp"),
              records.m_InstallPath + L"\\uninst.ep");

    const std::wstring reported = m_Temp.WriteFile(L"product/other-uninstaller.exe", "u");
    // An uninstaller path reported by the package takes precedence over the derived one on the
    // next save.
    records.OnPackageInfo(EventCode::InfoUninstallerEp, 0.0, reported.c_str());
    records.SaveInstallRecord();
    EXPECT_EQ(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp"), reported);
}

TEST_F(RecordsTest, SuccessArmsTheClosingTimersThatAreNotZero)
{
    CInstallRecords records;
    records.m_InstallPath = m_Temp / L"product";
    Utils::CreateDirectories(records.m_InstallPath);
    std::vector<std::pair<unsigned, uint32_t>> timers;
    // Records each request as an id and an interval instead of arming a real timer.
    auto start = [&](unsigned id, uint32_t ms) { timers.emplace_back(id, ms); };
    records.OnInstallSucceeded(start);
    // Without package messages, both timers are armed with their built-in intervals.
    EXPECT_EQ(timers, (std::vector<std::pair<unsigned, uint32_t>>{{10, 3000}, {11, 0xFFFFFFFFu}}));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(records.m_InstallPath, L"set.ini")));

    timers.clear();
    // A reported interval of 0 leaves timer 10 unarmed, and the 5000 reported next replaces timer
    // 11's interval.
    records.OnPackageInfo(EventCode::InfoTopShowDetention, 0.0, L"");
    records.OnPackageInfo(EventCode::InfoFinishCloseDetention, 5000.0, L"");
    records.OnInstallSucceeded(start);
    EXPECT_EQ(timers, (std::vector<std::pair<unsigned, uint32_t>>{{11, 5000}}));
}

}  // namespace
