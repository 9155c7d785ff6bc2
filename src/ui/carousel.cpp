#include "ui/carousel.h"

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
    const int image = m_Index % 4;
    return image >= 0 ? kImages[image] : std::wstring();
}
