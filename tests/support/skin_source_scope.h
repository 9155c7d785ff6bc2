#pragma once

#include <string>

#include "toolkit/markup/skin_source.h"

namespace QuillonTest {

// The process-wide skin source of one test: loose files from folder, no
// archive. When the scope ends, however the test ends, the archive is closed
// again and the resource folder is the one it found.
class SkinSourceScope {
public:
    explicit SkinSourceScope(const std::wstring& folder) : m_Folder(CSkinSource::GetResourcePath())
    {
        CSkinSource::CloseArchive();
        CSkinSource::SetResourcePath(folder);
    }
    ~SkinSourceScope()
    {
        CSkinSource::CloseArchive();
        CSkinSource::SetResourcePath(m_Folder);
    }
    SkinSourceScope(const SkinSourceScope&) = delete;
    SkinSourceScope& operator=(const SkinSourceScope&) = delete;

private:
    std::wstring m_Folder;
};

}  // namespace QuillonTest
