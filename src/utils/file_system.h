#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "utils/system_error.h"
#include "utils/unique_handle.h"

// Files and folders by wide path (Windows separators accepted everywhere).
// Names avoid the Win32 macros (DeleteFile, CopyFile, ...). An operation that
// can fail for a reason of the system's answers a FileResult: it tests true
// when done, and otherwise names the call that failed and the system's code.

namespace Utils {

bool FileExists(const std::wstring& path);       // a regular file
bool DirectoryExists(const std::wstring& path);  // a directory
bool PathExists(const std::wstring& path);       // anything
FileResult RemoveFile(const std::wstring& path);
FileResult CopyFileTo(const std::wstring& from, const std::wstring& to, bool failIfExists);
// Renames, replacing an existing target.
FileResult RenameFile(const std::wstring& from, const std::wstring& to);
// One level, default security; fails when it exists or cannot be made.
FileResult MakeDirectory(const std::wstring& path);
// Makes a directory only the system, the administrators and its owner may
// enter or change (POSIX: mode 0700); fails when it exists already.
FileResult MakePrivateDirectory(const std::wstring& path);
FileResult RemoveEmptyDirectory(const std::wstring& path);
// A stdio file, closed when its owner ends (UniqueFile below).
struct StdioFileTraits {
    using Handle = std::FILE*;
    static Handle Empty() noexcept { return nullptr; }
    static bool IsValid(Handle file) noexcept { return file != nullptr; }
    // fclose: 0, or EOF when what the buffer held could not be written out
    // or the close failed.
    static int Close(Handle file) noexcept { return std::fclose(file); }
};
using UniqueFile = UniqueHandle<StdioFileTraits>;
// Closes file now (nothing when it holds none); false when what its buffer
// held could not be written out or the close failed, which for a file
// written shows a full disk only here.
bool CloseFile(UniqueFile& file);

// Opens a file as std::fopen does ("rb", "ab+", ...), by its wide path, so a
// name the ANSI code page cannot hold opens all the same. Empty on failure,
// with errno set and, when error is given, the C runtime's reason in it.
UniqueFile OpenFile(const std::wstring& path, const wchar_t* mode, SystemError* error = nullptr);
// Size in bytes of the regular file at path; -1 when there is none or it
// cannot be read.
long long FileSize(const std::wstring& path);
// A path as the C runtime and libcurl take it: the ANSI code page on Windows,
// UTF-8 with "/" separators elsewhere. Lossy on Windows: open files with
// OpenFile instead.
std::string NarrowPath(const std::wstring& path);

// Lets the owner run a downloaded program (POSIX execute bits; nothing to do on
// Windows, where the file name decides).
bool MarkExecutable(const std::wstring& path);

// Reads the whole file by its wide path in large pieces, handing each to
// piece in order; false when it cannot be opened or a read fails part of the
// way (what was handed on then is no digest of the file).
bool ReadFileInPieces(const std::wstring& path,
                      const std::function<void(const unsigned char* data, size_t size)>& piece);

// Creates every missing directory of path (at most 260 characters). Existing
// directories are not an error; the first directory that cannot be made is.
FileResult CreateDirectories(const std::wstring& path);

// A folder of the installer's own under the system's temporary folder
// ("...\~KoRunTemp.<16 random hex digits>\"), made fresh by this call (never
// one that already existed) and open only to the system, the administrators
// and its owner (POSIX: its owner): what runs from it with administrator
// rights cannot have been placed or swapped there by another user. Empty
// when none can be made.
std::wstring CreatePrivateTempFolder();

// Joins a directory and a name with one separator.
std::wstring JoinPath(const std::wstring& directory, const std::wstring& name);
// The last component of a path ("C:\a\b.exe" -> "b.exe").
std::wstring FileNameOf(const std::wstring& path);
// The path without its last component and separator.
std::wstring DirectoryOf(const std::wstring& path);
// A path that names the same place whatever the current directory: a drive
// and a separator ("C:\a") or a network share ("\\host\share") on Windows,
// a leading "/" elsewhere.
bool IsAbsolutePath(const std::wstring& path);

// The absolute, normalised form of path as the system resolves it: "." and
// ".." segments folded, separators made one kind, and on Windows the
// trailing dots and spaces of the last component dropped. A relative path
// resolves against the current directory. Empty when it cannot be resolved.
std::wstring FullPath(const std::wstring& path);

// Relative path from one directory to another, both treated as directories;
// "." when they are the same. Case-insensitive on Windows.
std::wstring RelativePath(const std::wstring& fromDirectory, const std::wstring& toDirectory);

}  // namespace Utils
