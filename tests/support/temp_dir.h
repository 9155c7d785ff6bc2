#pragma once

#include <string>

namespace QuillonTest {

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away. Paths use the platform's
// separator.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& Path() const { return m_Path; }
    // A path in the folder; name may hold "/" between its own levels.
    std::wstring operator/(const std::wstring& name) const;
    // Writes bytes (taken as they are) into a file in the folder.
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes) const;

private:
    std::wstring m_Path;
};

// A folder name that no ANSI code page holds whole (Cyrillic, simplified
// Chinese and Hangul): code that narrows a path through it cannot find the
// folder on Windows.
inline constexpr wchar_t kNameOutsideAnsi[] = L"Загрузки 下载 다운로드";

// Reads a whole file; empty when missing.
std::string ReadFileBytes(const std::wstring& path);

// The folder of the test executables (the build's bin/).
std::wstring BinDir();

// A program of the build's bin/ by base name, with the platform's suffix.
std::wstring BinProgram(const std::wstring& baseName);

}  // namespace QuillonTest
