#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/core/ui_geometry.h"
#include "ui/shadow_pixels.h"

struct UiImage;

// The soft drop shadow of a skinned window: a layered, click-through popup
// owned by the window, a little larger than it and placed around it, whose
// per-pixel-alpha content comes from the window's region (or from a
// nine-slice image). It follows the window by subclassing it: it moves,
// hides, shows and resizes with it and is destroyed with it.
class CWndShadow {
public:
    // Status bits.
    static constexpr uint8_t kEnabled = 1;
    static constexpr uint8_t kVisible = 2;  // the shadow window is shown
    static constexpr uint8_t kOwnerVisible = 4;

    CWndShadow();
    // Closes the shadow window; when the owner outlives this object, the
    // owner gets its window procedure back and leaves the owner list, so no
    // message ever reaches a freed shadow.
    virtual ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Process-wide, once, before the first shadow: looks up the layered-window
    // update function and registers the shadow's window class. False when it
    // already ran (nothing changes then) or layered windows are unavailable
    // (no shadow is ever created in the process).
    static bool Initialize(HINSTANCE instance);

    // Creates the shadow window for owner and subclasses the owner. Shows and
    // draws it at once when the owner is visible in the normal state. Does
    // nothing without layered windows.
    void Create(HWND owner);

    // Each setter refuses a value outside its range (false, nothing changes);
    // after a change a visible shadow is drawn again at once.
    bool SetSize(int size);                 // -20..20
    bool SetSharpness(unsigned sharpness);  // 0..20
    bool SetDarkness(unsigned darkness);    // 0..255
    bool SetPosition(int x, int y);         // each -20..20
    bool SetColor(uint32_t color);          // red in the lowest byte
    // Switches to a nine-slice image reaching margins beyond the owner; false
    // (and the previous image kept) when the image cannot be loaded.
    bool SetImage(const std::wstring& name, const UiRect& margins, const UiRect& corners);

    // Recomputes the bitmap from the owner and places the shadow window.
    void Update(HWND owner);

    HWND GetShadowWindow() const { return m_hWnd; }
    uint8_t GetStatus() const { return m_Status; }
    const ShadowParams& GetParams() const { return m_Params; }
    bool HasImage() const { return m_Image != nullptr; }

    // The layered-window update function, replaceable so a test can read the
    // bitmap it is handed.
    using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
    static UpdateLayeredWindowFn GetLayeredUpdater();
    static void SetLayeredUpdater(UpdateLayeredWindowFn updater);

private:
    static LRESULT CALLBACK OwnerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ShadowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    // Reacts to one owner message before the owner's own procedure sees it.
    void OnOwnerMessage(HWND owner, UINT msg, WPARAM wParam, LPARAM lParam);
    POINT ShadowOrigin(const RECT& ownerRect) const;
    void Show();
    void Hide();
    void AfterChange();
    void Detach();

    HWND m_hWnd = nullptr;
    HWND m_Owner = nullptr;
    uint8_t m_Status = 0;
    ShadowParams m_Params;
    WORD m_LastWidth = 0;
    WORD m_LastHeight = 0;
    bool m_UpdatePending = false;
    std::unique_ptr<UiImage> m_Image;
    struct ShadowSurface;
    std::unique_ptr<ShadowSurface> m_Surface;
    UiRect m_ImageMargins;
    UiRect m_ImageCorners;
};
