/*
 * Plain checks made before an installation starts, plus the carousel's step arithmetic.
 */
#include "ui/install_checks.h"

#include "utils/file_system.h"

bool PrepareInstallDirectory(const std::wstring& directory)
{
    if (directory.empty() || directory.size() > kMaxInstallDirLength) {
        return false;
    }
    return Utils::CreateDirectories(directory);
}

std::wstring VolumeOf(const std::wstring& directory)
{
    // A string shorter than three characters is returned whole.
    return directory.substr(0, 3);
}

bool HasEnoughFreeSpace(uint64_t freeBytesAvailable)
{
    // Exactly kMinFreeBytes gives a ratio of 1.0 and passes; one byte less does not.
    return static_cast<double>(freeBytesAvailable) / static_cast<double>(kMinFreeBytes) >= 1.0;
}

std::wstring CCarousel::Step(bool forward)
{
    // The index wraps like the int it is rather than overflowing.
    m_Index = static_cast<int>(static_cast<unsigned>(m_Index) + (forward ? 1u : ~0u));
    static const wchar_t* const kImages[] = {
        L"res\\mainWnd\\ab1.png",
        L"res\\mainWnd\\ab2.png",
        L"res\\mainWnd\\ab3.png",
        L"res\\mainWnd\\bg3.png",
    };
    // From 127, a forward step gives 128 % 4 = 0; a negative index gives a negative remainder and
    // so an empty result.
    const int image = m_Index % 4;
    return image >= 0 ? kImages[image] : std::wstring();
}
