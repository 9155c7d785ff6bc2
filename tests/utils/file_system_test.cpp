/*
 * Tests the path and file helpers: making directories, private temporary folders, copying,
 * renaming and deleting, opening and sizing by wide path, splitting and relating paths, and the
 * failure values they return. Each test works inside a TempDir and passes paths through Win, so
 * the helpers get backslash separators on every platform. A failing helper returns a FileResult
 * whose SystemError names the system call, its code and the system's text. The last test checks
 * that shape for each helper against the platform's own codes.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/strings.h"

namespace {

using QuillonTest::TempDir;

// Paths written the Windows way, as the installer's own code writes them.
std::wstring Win(const std::wstring& path)
{
    // Works on a copy and rewrites only forward slashes; all other characters stay, so "tmp/a/b"
    // becomes "tmp\a\b".
    std::wstring out = path;
    for (wchar_t& c : out) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return out;
}

TEST(FileSystem, CreateDirectoriesMakesEveryMissingLevel)
{
    TempDir temp;
    // The three levels a, b and c are all missing, so one call must make each of them in turn.
    const std::wstring deep = Win(temp / L"a/b/c");
    EXPECT_TRUE(Utils::CreateDirectories(deep));
    EXPECT_TRUE(Utils::DirectoryExists(deep));
    // Existing levels are no error; a trailing separator is fine.
    EXPECT_TRUE(Utils::CreateDirectories(deep + L"\\"));
    // A sibling under levels that already exist must still succeed, leaving just the last level to
    // make.
    EXPECT_TRUE(Utils::CreateDirectories(Win(temp / L"a/b/d")));
    EXPECT_TRUE(Utils::DirectoryExists(Win(temp / L"a/b/d")));
}

TEST(FileSystem, CreateDirectoriesRejectsLongPathsWithoutTouchingTheDisk)
{
    TempDir temp;
    // The padding is one run of x characters, so the whole tail is a single missing level; first
    // is the temp folder plus one x.
    std::wstring path = Win(temp.Path()) + L"\\";
    const std::wstring first = path + L"x";
    // Pads to exactly 261 characters, one past the classic Windows MAX_PATH of 260.
    while (path.size() < 261) {
        path += L'x';
    }
    ASSERT_EQ(path.size(), 261u);
    EXPECT_FALSE(Utils::CreateDirectories(path));
    // Shows the refusal came before any folder was made.
    EXPECT_FALSE(Utils::PathExists(first));
}

TEST(FileSystem, CreateDirectoriesFailsBelowAFile)
{
    TempDir temp;
    const std::wstring file = temp.WriteFile(L"plain", "x");
    // A regular file stands where a parent level should be, so the call fails instead of replacing
    // or skipping it.
    EXPECT_FALSE(Utils::CreateDirectories(Win(file) + L"\\sub\\dir"));
}

// What runs from the installer's temporary folder runs as administrator: each
// folder is made fresh, under a name nobody could have taken first, and is
// closed to other users (shown on POSIX: Wine does not keep the access list
// a folder is made with).
TEST(FileSystem, EachPrivateTempFolderIsNewAndClosedToOthers)
{
    // Two calls in a row must give two distinct folders.
    const std::wstring first = Utils::CreatePrivateTempFolder();
    const std::wstring second = Utils::CreatePrivateTempFolder();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const std::wstring& folder : {first, second}) {
        EXPECT_NE(folder.find(L"~KoRunTemp."), std::wstring::npos) << Utils::WideToUtf8(folder);
        // The path ends with a separator, so a file name can be appended directly; the substr
        // below drops it.
        EXPECT_TRUE(folder.back() == L'\\' || folder.back() == L'/');
        EXPECT_TRUE(Utils::DirectoryExists(folder));
    }
    // A folder that exists already is never made "again".
    EXPECT_FALSE(Utils::MakePrivateDirectory(first.substr(0, first.size() - 1)));
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(Utils::NarrowPath(first).c_str(), &info), 0);
    // Masks the permission bits; 0700 means only the owner may read, write or enter.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
    // Both folders are still empty, so removing them succeeds and the test leaves nothing behind.
    EXPECT_TRUE(Utils::RemoveEmptyDirectory(first));
    EXPECT_TRUE(Utils::RemoveEmptyDirectory(second));
}

TEST(FileSystem, CopyRenameDelete)
{
    TempDir temp;
    // The contents start with NUL bytes; the explicit length of 11 keeps them, so the copy is
    // compared byte for byte.
    const std::wstring a = temp.WriteFile(L"a.bin", std::string("\0\1\2 payload", 11));
    const std::wstring b = Win(temp / L"b.bin");
    const std::wstring c = Win(temp / L"c.bin");
    EXPECT_TRUE(Utils::FileExists(a));
    // FileExists is false for a directory while DirectoryExists is true, so the two checks do not
    // overlap.
    EXPECT_FALSE(Utils::FileExists(temp.Path()));
    EXPECT_TRUE(Utils::DirectoryExists(temp.Path()));

    EXPECT_TRUE(Utils::CopyFileTo(a, b, true));
    EXPECT_EQ(QuillonTest::ReadFileBytes(temp / L"b.bin"), std::string("\0\1\2 payload", 11));
    // With failIfExists true a second copy onto b fails; with false, on the next line, it
    // overwrites.
    EXPECT_FALSE(Utils::CopyFileTo(a, b, true)) << "failIfExists";
    EXPECT_TRUE(Utils::CopyFileTo(a, b, false));

    temp.WriteFile(L"c.bin", "old");
    // c already holds "old", so the rename must replace it; the 11-byte size afterwards shows b's
    // content arrived.
    EXPECT_TRUE(Utils::RenameFile(b, c)) << "replaces an existing target";
    EXPECT_FALSE(Utils::FileExists(b));
    EXPECT_EQ(QuillonTest::ReadFileBytes(temp / L"c.bin").size(), 11u);

    EXPECT_TRUE(Utils::RemoveFile(c));
    // Deleting a file already deleted reports failure, and copying from it fails as well.
    EXPECT_FALSE(Utils::RemoveFile(c));
    EXPECT_FALSE(Utils::CopyFileTo(c, b, false));
}

// Files are opened and sized by their wide paths, also where the ANSI code
// page cannot name them.
TEST(FileSystem, OpenFileAndFileSizeTakeWidePaths)
{
    TempDir temp;
    // The same name serves as a folder and inside the file name, so both the directory part and
    // the last part are covered.
    const std::wstring outside = Win(temp / QuillonTest::kNameOutsideAnsi);
    ASSERT_TRUE(Utils::MakeDirectory(outside));
    for (const std::wstring& folder : {Win(temp.Path()), outside}) {
        const std::wstring path = folder + L"\\" + QuillonTest::kNameOutsideAnsi + L".part";
        SCOPED_TRACE(Utils::WideToUtf8(path));
        // FileSize gives -1 when nothing is there, and opening with "rb" gives an empty handle.
        EXPECT_EQ(Utils::FileSize(path), -1) << "nothing there yet";
        EXPECT_FALSE(Utils::OpenFile(path, L"rb"));
        {
            // UniqueFile closes the file when it leaves this block, so the five bytes are on disk
            // before FileSize reads the length.
            const Utils::UniqueFile file = Utils::OpenFile(path, L"wb");
            ASSERT_TRUE(file);
            EXPECT_EQ(std::fwrite("12345", 1, 5, file.get()), 5u);
        }
        EXPECT_EQ(Utils::FileSize(path), 5);
        {
            // "ab+" appends, so the 5 bytes already there plus 3 give 8.
            const Utils::UniqueFile file = Utils::OpenFile(path, L"ab+");
            ASSERT_TRUE(file);
            EXPECT_EQ(std::fwrite("678", 1, 3, file.get()), 3u);
        }
        EXPECT_EQ(Utils::FileSize(path), 8);
        const Utils::UniqueFile file = Utils::OpenFile(path, L"rb");
        ASSERT_TRUE(file);
        char bytes[16] = {};
        // Asks for 16 bytes but only 8 exist, so fread returns 8.
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file.get()), 8u);
        EXPECT_EQ(std::string(bytes, 8), "12345678");
        // FileSize gives -1 for a directory just as for a missing path.
        EXPECT_EQ(Utils::FileSize(folder), -1) << "a folder is no file";
    }
}

TEST(FileSystem, PathPieces)
{
    // FileNameOf takes the text after the last backslash or slash, and the whole string when there
    // is none.
    EXPECT_EQ(Utils::FileNameOf(L"C:\\a\\SorvaneSetup.exe"), L"SorvaneSetup.exe");
    EXPECT_EQ(Utils::FileNameOf(L"/x/y"), L"y");
    EXPECT_EQ(Utils::FileNameOf(L"plain"), L"plain");
    EXPECT_EQ(Utils::DirectoryOf(L"C:\\a\\b.exe"), L"C:\\a");
    EXPECT_EQ(Utils::JoinPath(L"C:\\a", L"b"), L"C:\\a\\b");
    // JoinPath adds a backslash only when the directory does not already end with one.
    EXPECT_EQ(Utils::JoinPath(L"C:\\a\\", L"b"), L"C:\\a\\b");
}

TEST(FileSystem, RelativePathBetweenDirectories)
{
    // A trailing separator and "." components are ignored, and the same directory gives ".".
    EXPECT_EQ(Utils::RelativePath(L"C:\\Apps\\Quillon", L"C:\\Apps\\Quillon\\"), L".");
    EXPECT_EQ(Utils::RelativePath(L"C:\\Apps\\Quillon", L"C:\\Apps\\.\\Quillon"), L".");
    // Climbs with ".." to the common parent C:\Apps, then descends into Other.
    EXPECT_EQ(Utils::RelativePath(L"C:\\Apps\\Quillon", L"C:\\Apps\\Other"), L"..\\Other");
    EXPECT_EQ(Utils::RelativePath(L"C:\\Apps", L"C:\\Apps\\Quillon"), L"Quillon");
    // Different drives share no root, so the result is empty.
    EXPECT_EQ(Utils::RelativePath(L"C:\\Apps", L"D:\\Apps"), L"");
#ifdef _WIN32
    EXPECT_EQ(Utils::RelativePath(L"C:\\Apps\\Quillon", L"c:\\apps\\QUILLON"), L".");
#else
    // On POSIX names differing only in case are different directories.
    EXPECT_EQ(Utils::RelativePath(L"/opt/Quillon", L"/opt/quillon"), L"..\\quillon");
#endif
}

TEST(FileSystem, AbsolutePaths)
{
    // Empty, plain, dot-prefixed and drive-relative forms such as "C:Apps" are all relative.
    for (const wchar_t* relative : {L"", L"Apps", L"Apps\\Quillon", L".\\Apps", L"..\\Apps", L"C:Apps"}) {
        EXPECT_FALSE(Utils::IsAbsolutePath(relative)) << Utils::WideToUtf8(relative);
    }
#ifdef _WIN32
    for (const wchar_t* absolute : {L"C:\\", L"c:/Apps", L"D:\\Program Files\\Quillon", L"\\\\host\\share"}) {
        EXPECT_TRUE(Utils::IsAbsolutePath(absolute)) << Utils::WideToUtf8(absolute);
    }
    // A single leading backslash still depends on the current drive, so it is not absolute.
    EXPECT_FALSE(Utils::IsAbsolutePath(L"\\Apps")) << "the current drive's root";
#else
    EXPECT_TRUE(Utils::IsAbsolutePath(L"/opt/Quillon"));
#endif
}

// A failure names the call that failed and the system's code for why, with
// the system's text for it: what the log then says.
TEST(FileSystem, FailuresNameTheCallAndTheSystemsReason)
{
    TempDir temp;
    const std::wstring file = temp.WriteFile(L"here.txt", "x");
    // The folder part does not exist, so copying or renaming into this path fails at the parent.
    const std::wstring missingFolder = Win(temp / L"no such folder/inside.txt");
#ifdef _WIN32
    // Windows tells a missing file from a missing folder; POSIX gives ENOENT for both.
    constexpr uint32_t kFileMissing = ERROR_FILE_NOT_FOUND;
    constexpr uint32_t kFolderMissing = ERROR_PATH_NOT_FOUND;
    constexpr uint32_t kExists = ERROR_ALREADY_EXISTS;
    const std::wstring remove = L"DeleteFileW", copy = L"CopyFileW", rename = L"MoveFileExW",
                       make = L"CreateDirectoryW";
#else
    constexpr uint32_t kFileMissing = ENOENT;
    constexpr uint32_t kFolderMissing = ENOENT;
    constexpr uint32_t kExists = EEXIST;
    const std::wstring remove = L"unlink", copy = L"open", rename = L"rename", make = L"mkdir";
#endif
    // Each call runs as the array is built and only its result is kept; an expected code of 0
    // accepts any nonzero code.
    const struct {
        const char* what;
        Utils::FileResult result;
        std::wstring call;
        uint32_t code;
    } cases[] = {
        {"removing a missing file", Utils::RemoveFile(Win(temp / L"gone.txt")), remove, kFileMissing},
        {"copying a missing file", Utils::CopyFileTo(Win(temp / L"gone.txt"), Win(temp / L"to.txt"), false), copy,
         kFileMissing},
        {"copying into a missing folder", Utils::CopyFileTo(file, missingFolder, false), copy, kFolderMissing},
        {"renaming into a missing folder", Utils::RenameFile(file, missingFolder), rename, kFolderMissing},
        {"making a folder that is there", Utils::MakeDirectory(temp.Path()), make, kExists},
        {"making a private folder that is there", Utils::MakePrivateDirectory(temp.Path()), make, kExists},
        {"making folders where a file stands", Utils::CreateDirectories(Win(file + L"/below")), make, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case must have failed before its SystemError is read.
        ASSERT_FALSE(c.result);
        const Utils::SystemError& error = c.result.Error();
        EXPECT_EQ(error.Call(), c.call);
        if (c.code != 0) {
            EXPECT_EQ(error.Code(), c.code);
        } else {
            EXPECT_NE(error.Code(), 0u);
        }
        EXPECT_FALSE(error.Reason().empty());
        const std::wstring described = error.Describe();
        // rfind at position 0 is a prefix test: Describe must read "<call> failed: error <code>
        // (<reason>)" and end with the closing parenthesis.
        EXPECT_EQ(described.rfind(c.call + L" failed: error " + std::to_wstring(error.Code()) + L" (", 0), 0u)
            << Utils::WideToUtf8(described);
        EXPECT_EQ(described.back(), L')');
    }
    // file was the source of the failed copy and rename, so it must still be in place.
    EXPECT_TRUE(Utils::FileExists(file)) << "nothing failed half-way";

    // A path in a folder that is not there: the C runtime's reason.
    Utils::SystemError error;
    // OpenFile reports through an optional SystemError pointer, and its code is the C runtime's
    // errno value on both platforms.
    EXPECT_FALSE(Utils::OpenFile(missingFolder, L"wb", &error));
    EXPECT_EQ(error.Code(), static_cast<uint32_t>(ENOENT));
#ifdef _WIN32
    EXPECT_EQ(error.Call(), L"_wfopen");
#else
    EXPECT_EQ(error.Call(), L"fopen");
#endif
    EXPECT_FALSE(error.Reason().empty());

    // What succeeded carries nothing.
    const Utils::FileResult done = Utils::RemoveFile(file);
    EXPECT_TRUE(done);
    // A successful FileResult carries a SystemError that is not Failed and whose Describe is
    // empty.
    EXPECT_FALSE(done.Error().Failed());
    EXPECT_TRUE(done.Error().Describe().empty());
}

}  // namespace
