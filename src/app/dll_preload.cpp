#include "app/dll_preload.h"

namespace {

constexpr const wchar_t* kPreloaded[] = {
    L"version.dll", L"ws2_32.dll",  L"sxs.dll",     L"dwmapi.dll",        L"msimg32.dll",
    L"d3d8.dll",    L"ieframe.dll", L"ws2help.dll", L"WindowsCodecs.dll",
};

// Most system folders fit; a longer one is asked for again with the size it names.
constexpr unsigned kFirstSize = 260;

}  // namespace

std::vector<std::wstring> SystemLibraryPaths(const SystemDirectoryQuery& systemDirectory)
{
    std::wstring directory(kFirstSize, L'\0');
    unsigned length = systemDirectory(directory.data(), kFirstSize);
    if (length >= kFirstSize) {
        const unsigned needed = length;
        directory.assign(needed, L'\0');
        length = systemDirectory(directory.data(), needed);
        if (length >= needed) {
            length = 0;  // it grew again between the two questions: give up
        }
    }
    if (length == 0) {
        return {};
    }
    directory.resize(length);
    std::vector<std::wstring> paths;
    paths.reserve(std::size(kPreloaded));
    for (const wchar_t* name : kPreloaded) {
        paths.push_back(directory + L'\\' + name);
    }
    return paths;
}
