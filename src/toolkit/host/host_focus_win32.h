#pragma once

class CControlUI;
class CWindowHostUI;

// The keyboard focus among one window host's controls, and the tab order.
// A control losing the focus gets a KillFocus event and a "killfocus"
// notification before the one gaining it gets SetFocus and "setfocus".
class CHostFocus {
public:
    // Part of host, which owns it and outlives it.
    explicit CHostFocus(CWindowHostUI& host) : m_Host(host) {}
    CHostFocus(const CHostFocus&) = delete;
    CHostFocus& operator=(const CHostFocus&) = delete;

    // The focused control (null when none is).
    CControlUI* Get() const { return m_Focus; }
    // Moves the focus to control (none when null), which must belong to the
    // host and be visible and enabled. With focusWindow the host's window
    // takes the keyboard focus first, unless the window never activates.
    void Set(CControlUI* control, bool focusWindow);
    // Gives the host's window the keyboard focus, then the control.
    void SetWithWindow(CControlUI* control);
    // Moves the focus to the next tab stop (forward) or the previous one,
    // wrapping at either end; false without a root. While the layout is
    // still to be made, a forward move waits for the next paint instead.
    bool Next(bool forward);

    // A focus move waits for the next paint (a new tree is not laid out yet).
    void Defer() { m_Deferred = true; }
    bool IsDeferred() const { return m_Deferred; }
    // Called when control goes: the focus no longer points at it.
    void Forget(CControlUI* control);

private:
    // The tab stop after (forward) or before the focused control, wrapping.
    CControlUI* FindNextTabStop(bool forward) const;

    CWindowHostUI& m_Host;
    CControlUI* m_Focus = nullptr;
    bool m_Deferred = false;
};
