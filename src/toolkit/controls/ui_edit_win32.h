#pragma once

#include <cstdint>
#include <string>

#include "toolkit/controls/ui_control_state_win32.h"
#include "toolkit/controls/ui_label_win32.h"

class CEditWnd;

// A text field: drawn as a label while it has no keyboard focus; with the
// focus it shows a system edit window (CEditWnd) over its text area, whose
// changes come back as "textchanged" and Enter as "return".
class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;

    std::wstring ClassTag() const override { return L"Edit"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    HWND GetNativeWindow() const override;
    void SetText(const std::wstring& text) override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void Offset(int dx, int dy, bool invalidate = true) override;
    void SetVisible(bool visible = true) override;
    void SetShownByParent(bool shown) override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(UiEvent& event) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    UiSize MeasureDesired(UiSize available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;

    bool IsReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool readOnly);
    bool IsPassword() const { return m_Password; }
    void SetPassword(bool password);
    int GetMaxChar() const { return m_MaxChar; }
    void SetMaxChar(int maxChar);
    bool IsAutoSelAll() const { return m_SelectAll; }
    void SetAutoSelAll(bool on) { m_SelectAll = on; }
    bool IsNumberOnly() const { return (m_NativeStyle & ES_NUMBER) != 0; }
    void SetNumberOnly(bool on);
    wchar_t GetPasswordChar() const { return m_PasswordChar; }
    void SetPasswordChar(wchar_t ch) { m_PasswordChar = ch; }
    uint32_t GetNativeBkColor() const { return m_NativeBkColor; }
    void SetNativeBkColor(uint32_t color) { m_NativeBkColor = color; }
    const std::wstring& GetTipValue() const { return m_TipValue; }
    void SetTipValue(const std::wstring& tip);
    uint32_t GetTipValueColor() const { return m_TipValueColor; }
    void SetTipValueColor(uint32_t color);
    void SetNormalImage(const std::wstring& d) { UiSetStateImage(*this, m_NormalImage, d); }
    void SetHotImage(const std::wstring& d) { UiSetStateImage(*this, m_HotImage, d); }
    void SetFocusedImage(const std::wstring& d) { UiSetStateImage(*this, m_FocusedImage, d); }
    void SetDisabledImage(const std::wstring& d) { UiSetStateImage(*this, m_DisabledImage, d); }
    int GetState() const { return m_State; }

    // Where the native window goes: the padded text area, narrowed to one
    // line of the font and clipped by every ancestor (empty when hidden).
    UiRect NativeRect() const;

private:
    friend class CEditWnd;

    void CreateNativeWindow();
    void PlaceNativeWindow();
    void CloseForHiding();

    CEditWnd* m_EditWnd = nullptr;
    int m_MaxChar = 255;
    bool m_ReadOnly = false;
    bool m_Password = false;
    bool m_SelectAll = false;
    wchar_t m_PasswordChar = L'*';
    DWORD m_NativeStyle = 0;
    uint32_t m_NativeBkColor = 0xFFFFFFFFu;
    int m_State = 0;
    UiDrawInfo m_NormalImage;
    UiDrawInfo m_HotImage;
    UiDrawInfo m_FocusedImage;
    UiDrawInfo m_DisabledImage;
    std::wstring m_TipValue;
    uint32_t m_TipValueColor = 0xFFBABABAu;  // a quiet grey unless the skin says otherwise
};
