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
    std::wstring operator/(const std::wstring& name) const;
    // Writes bytes (taken as they are) into a file in the folder.
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes) const;

private:
    std::wstring m_Path;
};

// Reads a whole file; empty when missing.
std::string ReadFileBytes(const std::wstring& path);

// The folder of the test executables (the build's bin/).
std::wstring BinDir();

// A program of the build's bin/ by base name, with the platform's suffix.
std::wstring BinProgram(const std::wstring& baseName);

}  // namespace QuillonTest
