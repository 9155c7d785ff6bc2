/*
 * Declares CTextUI, a word-wrapping CLabelUI whose links, found while painting, sit in two
 * parallel arrays of kMaxLinks entries. m_LinkCount bounds both arrays, and m_HoverLink is -1 when
 * no link is under the pointer.
 */
#pragma once

#include <string>

#include "toolkit/controls/ui_label_win32.h"

// A text whose markup links can be clicked ("link" with the link index).
class CTextUI : public CLabelUI {
public:
    static constexpr int kMaxLinks = 8;
    CTextUI();

    std::wstring ClassTag() const override { return L"Text"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    void HandleEvent(UiEvent& event) override;
    void PaintText(HDC dc) override;

    int GetLinkCount() const { return m_LinkCount; }
    const UiRect& GetLinkRect(int index) const { return m_Links[index]; }
    const std::wstring& GetLinkData(int index) const { return m_LinkData[index]; }

private:
    int LinkAt(UiPoint pt) const;

    UiRect m_Links[kMaxLinks];
    std::wstring m_LinkData[kMaxLinks];
    int m_LinkCount = 0;
    int m_HoverLink = -1;
};
