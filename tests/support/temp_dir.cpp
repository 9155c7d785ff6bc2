#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "utils/file_system.h"
#include "utils/identifiers.h"
#include "utils/platform.h"
#include "utils/strings.h"

namespace QuillonTest {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    fs::path base = fs::temp_directory_path();
    fs::path folder = base / (L"quillon-test-" + Utils::NewGuidString());
    fs::create_directories(folder);
    m_Path = folder.wstring();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(fs::path(m_Path), ignored);
}

std::wstring TempDir::operator/(const std::wstring& name) const
{
    return (fs::path(m_Path) / name).wstring();
}

std::wstring TempDir::WriteFile(const std::wstring& name, const std::string& bytes) const
{
    const std::wstring path = *this / name;
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::wstring BinDir()
{
    return Utils::DirectoryOf(Utils::GetModulePath());
}

std::wstring BinProgram(const std::wstring& baseName)
{
#ifdef _WIN32
    return (fs::path(BinDir()) / (baseName + L".exe")).wstring();
#else
    return (fs::path(BinDir()) / baseName).wstring();
#endif
}

}  // namespace QuillonTest
