// A file held open for reading while nobody else may change it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "utils/system_handle.h"

namespace Utils {

// A file opened for reading that nobody can write, truncate, rename or delete
// for as long as this object lives (Windows: the handle shares reading only;
// a process may still be started from the file). What is checked through it
// is therefore what a process started from its path runs, as long as the
// check and the start both happen while it is held. POSIX has no such lock:
// there the file is only kept open (the native build runs tests, not
// installations).
class HeldFile {
public:
    // The file at path, held; null when it does not exist, is not a regular
    // file, or is open for writing or deleting elsewhere.
    static std::unique_ptr<HeldFile> Open(const std::wstring& path);

    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const std::wstring& Path() const { return m_Path; }

    // Reads the whole file from its start, handing it to piece in pieces of
    // up to a megabyte; false on a read error.
    bool ReadPieces(const std::function<void(const unsigned char* data, size_t size)>& piece) const;

    // The system's handle (Windows: a HANDLE; POSIX: the descriptor).
    SystemHandle::Handle NativeHandle() const { return m_Handle.get(); }

private:
    HeldFile(std::wstring path, SystemHandle handle) : m_Path(std::move(path)), m_Handle(std::move(handle)) {}

    std::wstring m_Path;
    SystemHandle m_Handle;
};

}  // namespace Utils
