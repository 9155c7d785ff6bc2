/*
 * Gives tests a temporary folder that is removed with its contents when the object ends, plus
 * helpers to build paths in it, write and read whole files, and find the running program's folder.
 * Wide paths pass through UTF-8 on POSIX via the two local converters, so non-ASCII names survive
 * there.
 */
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

namespace {

// std::filesystem converts wide strings by the C locale on POSIX, which holds
// nothing beyond ASCII: go through UTF-8 there, as the product's seam does.
fs::path ToPath(const std::wstring& path)
{
#ifdef _WIN32
    return fs::path(path);
#else
    // The bytes are handed over as char8_t, which std::filesystem always reads as UTF-8.
    const std::string utf8 = Utils::WideToUtf8(path);
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
#endif
}

std::wstring FromPath(const fs::path& path)
{
#ifdef _WIN32
    return path.wstring();
#else
    // native() is the byte form on POSIX and is decoded as UTF-8.
    return Utils::Utf8ToWide(path.native());
#endif
}

}  // namespace

TempDir::TempDir()
{
    fs::path base = fs::temp_directory_path();
    // A fresh GUID per folder keeps tests that run at once apart.
    fs::path folder = base / (L"quillon-test-" + Utils::NewGuidString());
    fs::create_directories(folder);
    m_Path = folder.wstring();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing; anything that cannot be removed is
    // left behind.
    fs::remove_all(fs::path(m_Path), ignored);
}

std::wstring TempDir::operator/(const std::wstring& name) const
{
    // make_preferred turns '/' into '\' on Windows, so results compare equal to paths the product
    // builds.
    return FromPath((ToPath(m_Path) / ToPath(name)).make_preferred());
}

std::wstring TempDir::WriteFile(const std::wstring& name, const std::string& bytes) const
{
    const std::wstring path = *this / name;
    // trunc replaces any earlier content, and binary keeps the bytes unchanged on Windows.
    std::ofstream out(ToPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(ToPath(path), std::ios::binary);
    std::stringstream content;
    // A file that cannot be opened gives an empty string.
    content << in.rdbuf();
    return content.str();
}

std::wstring BinDir()
{
    // The folder of the running program, which the fixture paths are built from.
    return Utils::DirectoryOf(Utils::GetModulePath());
}

std::wstring BinProgram(const std::wstring& baseName)
{
#ifdef _WIN32
    // The suffix is added only on Windows; elsewhere programs have none.
    return (fs::path(BinDir()) / (baseName + L".exe")).wstring();
#else
    return (fs::path(BinDir()) / baseName).wstring();
#endif
}

}  // namespace QuillonTest
