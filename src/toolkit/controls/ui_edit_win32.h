#pragma once

#include "toolkit/controls/ui_controls_win32.h"
#include "toolkit/render/ui_gdi_win32.h"

class CEditUI;

// The system edit window that CEditUI shows while it has the keyboard focus.
// It closes itself when it loses the focus and frees itself after its last
// message, never while one of its own handlers is still running.
class CEditWnd {
public:
    static constexpr const wchar_t* kClassName = L"EditWnd";
    static constexpr const wchar_t* kSuperClassName = L"Edit";

    // Creates the window as a child of the host window; null on failure (the
    // object is then gone already).
    static CEditWnd* Create(CEditUI* owner, CWindowHostUI* host, const UiRect& rect, DWORD style);

    HWND GetHWND() const { return m_Hwnd; }
    void SetInitialised() { m_Initialised = true; }
    // Cuts the tie to the owner that is going away: from now on the window
    // only closes, touching neither the owner nor its host.
    void Detach();

    // Windows of this class alive in the process (for tests and diagnostics).
    static int LiveCount();

private:
    CEditWnd(CEditUI* owner, CWindowHostUI* host);
    ~CEditWnd();

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT CallSuper(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnFinalMessage(HWND hwnd);
    void InvalidateHostOverWindow();

    CEditUI* m_Owner;
    CWindowHostUI* m_Host;
    HWND m_Hwnd = nullptr;
    UiGdiBrush m_Brush;
    bool m_SolidBrush = false;
    bool m_Initialised = false;
    bool m_CaretShown = false;
    int m_Depth = 0;       // handlers of this window on the stack
    bool m_Final = false;  // the last message has been seen
    bool* m_Deleted = nullptr;
};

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
    void SetNormalImage(const std::wstring& d) { SetImage(m_NormalImage, d); }
    void SetHotImage(const std::wstring& d) { SetImage(m_HotImage, d); }
    void SetFocusedImage(const std::wstring& d) { SetImage(m_FocusedImage, d); }
    void SetDisabledImage(const std::wstring& d) { SetImage(m_DisabledImage, d); }
    int GetState() const { return m_State; }

    // Where the native window goes: the padded text area, narrowed to one
    // line of the font and clipped by every ancestor (empty when hidden).
    UiRect NativeRect() const;

private:
    friend class CEditWnd;

    void SetImage(UiDrawInfo& info, const std::wstring& description);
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
