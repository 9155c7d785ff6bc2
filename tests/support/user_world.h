#pragma once

#include <string>

#include "install/install_records.h"
#include "support/env_scope.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/user_store.h"

namespace QuillonTest {

// This user's world inside a folder of the test's: the configuration and
// application-data folders and the temporary folder (as every platform names
// it) lie under root, and there is no recorded installation before or after.
class UserWorld {
public:
    explicit UserWorld(const TempDir& root)
        : m_Config(L"XDG_CONFIG_HOME", root / L"config"),
          m_AppData(L"APPDATA", root / L"appdata"),
          m_TmpDir(L"TMPDIR", root / L"tmp"),
          m_Tmp(L"TMP", root / L"tmp"),
          m_TmpWin(L"TEMP", root / L"tmp")
    {
        Utils::CreateDirectories(root / L"tmp");
        ClearRecords();
    }
    ~UserWorld() { ClearRecords(); }
    UserWorld(const UserWorld&) = delete;
    UserWorld& operator=(const UserWorld&) = delete;

    static void ClearRecords()
    {
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
    }

private:
    EnvScope m_Config;
    EnvScope m_AppData;
    EnvScope m_TmpDir;
    EnvScope m_Tmp;
    EnvScope m_TmpWin;
};

}  // namespace QuillonTest
