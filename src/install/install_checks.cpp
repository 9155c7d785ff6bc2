#include "install/install_checks.h"

#include "install/download_installer.h"
#include "utils/file_system.h"

std::wstring NormalizeInstallDirectory(const std::wstring& text)
{
    if (text.empty() || !Utils::IsAbsolutePath(text)) {
        return {};
    }
    return Utils::FullPath(text);
}

std::wstring LongestInstallFile(const std::wstring& directory)
{
    return CDownloadInstaller::PackagePathFor(directory) + kPartFileSuffix;
}

bool PrepareInstallDirectory(const std::wstring& directory)
{
    if (directory.empty() || LongestInstallFile(directory).size() > kMaxInstallPathLength) {
        return false;
    }
    return Utils::CreateDirectories(directory);
}

bool HasEnoughFreeSpace(uint64_t freeBytesAvailable)
{
    return freeBytesAvailable >= kMinFreeBytes;
}
