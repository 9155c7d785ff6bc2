/*
 * Checks that SystemLibraryPaths builds its preload list only from the folder a system-folder
 * query reports. A fake query plays each case: a normal folder, a failed call, folders that need a
 * second, larger buffer, and one that grows between calls. Each case also counts how many buffer
 * sizes the query was offered.
 */
#include "app/dll_preload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A system folder query that answers as GetSystemDirectoryW does for the
// folder given, and notes the buffer sizes it was offered.
struct FakeSystemFolder {
    std::wstring folder;
    bool fails = false;
    unsigned growBy = 0;  // the folder grows by this after each question
    std::vector<unsigned> offered;

    // Returns 0 on failure. When the folder does not fit, it returns the size needed including the
    // terminator; otherwise it returns the length copied without the terminator.
    unsigned operator()(wchar_t* buffer, unsigned size)
    {
        offered.push_back(size);
        if (fails) {
            return 0;
        }
        // The answer is taken before the folder grows, so the next call sees a longer folder than
        // the size this call reported.
        const std::wstring answer = folder;
        folder.append(growBy, L'x');
        if (answer.size() + 1 > size) {
            return static_cast<unsigned>(answer.size() + 1);
        }
        std::copy(answer.begin(), answer.end(), buffer);
        buffer[answer.size()] = L'\0';
        return static_cast<unsigned>(answer.size());
    }
};

TEST(DllPreload, LibrariesComeOnlyFromTheSystemFolder)
{
    const std::wstring longFolder = L"D:\\" + std::wstring(300, L'w') + L"\\System32";
    const struct {
        const char* name;
        std::wstring folder;
        bool fails;
        unsigned growBy;
        std::wstring expectedFolder;  // empty: nothing is preloaded
        size_t questions;
    } cases[] = {
        {"the usual folder", L"C:\\Windows\\system32", false, 0, L"C:\\Windows\\system32", 1},
        {"the query fails", L"C:\\Windows\\system32", true, 0, L"", 1},
        {"a folder longer than the first buffer", longFolder, false, 0, longFolder, 2},
        {"exactly the first buffer, null included", std::wstring(259, L's'), false, 0, std::wstring(259, L's'), 1},
        {"one more than the first buffer holds", std::wstring(260, L's'), false, 0, std::wstring(260, L's'), 2},
        {"a folder that keeps growing", longFolder, false, 5, L"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystemFolder query{c.folder, c.fails, c.growBy, {}};
        // The query is passed through std::ref so the offered sizes are recorded on this object,
        // which the checks below read.
        const std::vector<std::wstring> paths = SystemLibraryPaths(std::ref(query));
        // The 259 and 260 cases show that the first buffer offers 260 characters. For the growing
        // folder, the first answer asks for 313 (312 plus the null). By the second question the
        // folder is 317 long, and the expected result is two questions and no paths.
        EXPECT_EQ(query.offered.size(), c.questions);
        if (c.expectedFolder.empty()) {
            EXPECT_TRUE(paths.empty()) << testing::PrintToString(paths);
            continue;
        }
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(paths.front(), c.expectedFolder + L"\\version.dll");
        for (const std::wstring& path : paths) {
            // rfind from position 0 matches only at the start, so this asserts that each path
            // begins with the folder and a backslash.
            ASSERT_EQ(path.rfind(c.expectedFolder + L'\\', 0), 0u) << testing::PrintToString(path);
            const std::wstring name = path.substr(c.expectedFolder.size() + 1);
            EXPECT_TRUE(!name.empty() && name.find(L'\\') == std::wstring::npos) << testing::PrintToString(path);
            EXPECT_EQ(path.find(L'\0'), std::wstring::npos);
        }
    }
}

}  // namespace
