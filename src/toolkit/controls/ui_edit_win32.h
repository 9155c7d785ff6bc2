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

    HWND GetHWND() const { return hwnd_; }
    void SetInitialised() { initialised_ = true; }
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

    CEditUI* owner_;
    CWindowHostUI* host_;
    HWND hwnd_ = nullptr;
    UiGdiBrush brush_;
    bool solidBrush_ = false;
    bool initialised_ = false;
    bool caretShown_ = false;
    int depth_ = 0;       // handlers of this window on the stack
    bool final_ = false;  // the last message has been seen
    bool* deleted_ = nullptr;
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

    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool IsPassword() const { return password_; }
    void SetPassword(bool password);
    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int maxChar);
    bool IsAutoSelAll() const { return selectAll_; }
    void SetAutoSelAll(bool on) { selectAll_ = on; }
    bool IsNumberOnly() const { return (nativeStyle_ & ES_NUMBER) != 0; }
    void SetNumberOnly(bool on);
    wchar_t GetPasswordChar() const { return passwordChar_; }
    void SetPasswordChar(wchar_t ch) { passwordChar_ = ch; }
    uint32_t GetNativeBkColor() const { return nativeBkColor_; }
    void SetNativeBkColor(uint32_t color) { nativeBkColor_ = color; }
    const std::wstring& GetTipValue() const { return tipValue_; }
    void SetTipValue(const std::wstring& tip);
    uint32_t GetTipValueColor() const { return tipValueColor_; }
    void SetTipValueColor(uint32_t color);
    void SetNormalImage(const std::wstring& d) { SetImage(normalImage_, d); }
    void SetHotImage(const std::wstring& d) { SetImage(hotImage_, d); }
    void SetFocusedImage(const std::wstring& d) { SetImage(focusedImage_, d); }
    void SetDisabledImage(const std::wstring& d) { SetImage(disabledImage_, d); }
    int GetState() const { return state_; }

    // Where the native window goes: the padded text area, narrowed to one
    // line of the font and clipped by every ancestor (empty when hidden).
    UiRect NativeRect() const;

private:
    friend class CEditWnd;

    void SetImage(UiDrawInfo& info, const std::wstring& description);
    void CreateNativeWindow();
    void PlaceNativeWindow();
    void CloseForHiding();

    CEditWnd* editWnd_ = nullptr;
    int maxChar_ = 255;
    bool readOnly_ = false;
    bool password_ = false;
    bool selectAll_ = false;
    wchar_t passwordChar_ = L'*';
    DWORD nativeStyle_ = 0;
    uint32_t nativeBkColor_ = 0xFFFFFFFFu;
    int state_ = 0;
    UiDrawInfo normalImage_;
    UiDrawInfo hotImage_;
    UiDrawInfo focusedImage_;
    UiDrawInfo disabledImage_;
    std::wstring tipValue_;
    uint32_t tipValueColor_ = 0xFFBABABAu;  // a quiet grey unless the skin says otherwise
    uint32_t nativeTextColor_ = 0;
};
