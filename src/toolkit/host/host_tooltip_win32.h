#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

class CControlUI;
class CWindowHostUI;

// The tooltip of one window host: one native tooltip window, made when a
// control first shows its tip and destroyed with this object (or Destroy).
class CHostTooltip {
public:
    // Shows the tips of host's controls; host outlives it.
    explicit CHostTooltip(CWindowHostUI& host) : m_Host(host) {}
    ~CHostTooltip() { Destroy(); }
    CHostTooltip(const CHostTooltip&) = delete;
    CHostTooltip& operator=(const CHostTooltip&) = delete;

    // Shows control's tip (its tokens replaced) over the control; nothing
    // when the tip is empty or no tooltip window can be made.
    void Show(CControlUI* control);
    // Hides the tip shown, if any.
    void Hide();
    // Destroys the tooltip window; the next Show makes another.
    void Destroy();
    // How long the mouse rests before a tip shows, in milliseconds: the
    // tooltip window's own delay once it exists.
    UINT HoverTime() const { return m_HoverTime; }

private:
    CWindowHostUI& m_Host;
    HWND m_Window = nullptr;
    TOOLINFOW m_ToolInfo{};
    std::wstring m_Text;
    UINT m_HoverTime = 1000;
};
