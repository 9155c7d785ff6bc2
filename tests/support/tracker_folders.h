// What the tracker's tests share: a module and base folder of their own, and
// the files the tracker writes there read back.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analytics/tracker/device_profile.h"
#include "support/temp_dir.h"

namespace QuillonTest {

// A private module folder and base folder for one tracker test.
class TrackerFolders {
public:
    TrackerFolders();
    korun::usage::TrackerEnvironment Environment() const;
    // A path below the temporary folder, with Windows separators.
    std::wstring Path(const std::wstring& relative) const;
    const TempDir& Temp() const { return m_Temp; }

private:
    TempDir m_Temp;
};

// Reads a file named with Windows separators on either platform.
std::string ReadFile(const std::wstring& windowsPath);
bool Exists(const std::wstring& windowsPath);
// Each line parsed as one JSON value.
std::vector<nlohmann::json> Parse(const std::vector<std::string>& lines);

}  // namespace QuillonTest
