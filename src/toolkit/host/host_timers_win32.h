#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

class CControlUI;
class CWindowHostUI;

// The control timers of one window host. A control names its timers with
// ids of its own; each runs as a native timer of the host's window under an
// id this table chooses (0 to 254, never one still running on the window).
// A stopped timer keeps its entry, and starting it again reuses its native id.
class CHostTimers {
public:
    // Part of host, which owns it and outlives it.
    explicit CHostTimers(CWindowHostUI& host) : m_Host(host) {}
    CHostTimers(const CHostTimers&) = delete;
    CHostTimers& operator=(const CHostTimers&) = delete;

    // Starts timer localId of control, firing every elapse milliseconds, or
    // starts it again when it was stopped. False when the host has no window,
    // the timer runs already, every native id is running, or the system
    // refuses the timer.
    bool Start(CControlUI* control, UINT localId, UINT elapse);
    // Stops timer localId of control, keeping its entry; false when control
    // has no such timer on the host's window.
    bool Stop(CControlUI* control, UINT localId);
    // Stops every timer of control and forgets them.
    void Forget(CControlUI* control);
    // Stops every timer and forgets them all.
    void Clear();

    // How many timers there are, stopped ones included.
    size_t Count() const { return m_Timers.size(); }
    // The native id behind a control's timer (0 when it has none).
    UINT NativeId(CControlUI* control, UINT localId) const;
    // The running timer behind native id on the host's window: its control
    // and local id; false when none runs under that id.
    bool Find(UINT nativeId, CControlUI*& control, UINT& localId) const;

private:
    struct Timer {
        CControlUI* control;
        UINT localId;
        HWND window;
        UINT nativeId;
        bool stopped;
    };

    // The next native id after the last one chosen that does not run on
    // window; false when they all do.
    bool NextFreeId(HWND window, UINT& id) const;

    CWindowHostUI& m_Host;
    std::vector<Timer> m_Timers;
    UINT m_LastId = 4096;
};
