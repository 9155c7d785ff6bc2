/*
 * Maps each control's own timer ids to native timers of the host's paint window, and back again.
 * Start finds or creates an entry, and NextFreeId picks a native id that no running entry on that
 * window uses. Stop keeps the entry, so a later Start reuses its native id. Find turns an incoming
 * native id back into the control and local id. Each entry records the window it was started on,
 * and Start, Stop and Find only match entries of the current paint window. Forget and Clear kill
 * running native timers while their window still exists, then drop the entries.
 */
#include "toolkit/host/host_timers_win32.h"

#include <algorithm>

#include "toolkit/host/ui_window_host_win32.h"

bool CHostTimers::Start(CControlUI* control, UINT localId, UINT elapse)
{
    HWND window = m_Host.GetPaintWindow();
    if (!control || !window) {
        return false;
    }
    for (Timer& t : m_Timers) {
        if (t.control == control && t.window == window && t.localId == localId) {
            // An existing entry restarts only when it is stopped; a running one makes Start return
            // false and keeps its old elapse.
            if (t.stopped && ::SetTimer(window, t.nativeId, elapse, nullptr)) {
                t.stopped = false;
                return true;
            }
            return false;
        }
    }
    UINT id = 0;
    if (!NextFreeId(window, id)) {
        return false;  // every id is running on this window
    }
    // m_LastId moves on even if SetTimer fails below, so the next search starts past this id.
    m_LastId = id;
    // A stopped entry holding this id gives it up.
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
                                  [&](const Timer& t) { return t.window == window && t.nativeId == id; }),
                   m_Timers.end());
    if (!::SetTimer(window, id, elapse, nullptr)) {
        return false;
    }
    m_Timers.push_back({control, localId, window, id, false});
    return true;
}

bool CHostTimers::NextFreeId(HWND window, UINT& id) const
{
    UINT candidate = m_LastId;
    for (int tries = 0; tries < 255; ++tries) {
        // Candidates wrap within 0..254. From the initial m_LastId of 4096, the first candidate is
        // 4097 % 255 = 17, then 18, and after 254 comes 0.
        candidate = (candidate + 1) % 255;
        const bool running = std::any_of(m_Timers.begin(), m_Timers.end(), [&](const Timer& t) {
            return t.window == window && t.nativeId == candidate && !t.stopped;
        });
        if (!running) {
            id = candidate;
            return true;
        }
    }
    return false;
}

bool CHostTimers::Stop(CControlUI* control, UINT localId)
{
    HWND window = m_Host.GetPaintWindow();
    for (Timer& t : m_Timers) {
        if (t.control == control && t.window == window && t.localId == localId) {
            // KillTimer is called only for a running timer on a live window, and the entry is
            // marked stopped either way.
            if (!t.stopped && IsWindow(window)) {
                ::KillTimer(t.window, t.nativeId);
            }
            t.stopped = true;
            return true;
        }
    }
    return false;
}

void CHostTimers::Forget(CControlUI* control)
{
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
                                  [&](const Timer& t) {
                                      if (t.control != control) {
                                          return false;
                                      }
                                      if (!t.stopped && IsWindow(t.window)) {
                                          ::KillTimer(t.window, t.nativeId);
                                      }
                                      return true;
                                  }),
                   m_Timers.end());
}

void CHostTimers::Clear()
{
    for (const Timer& t : m_Timers) {
        if (!t.stopped && IsWindow(t.window)) {
            ::KillTimer(t.window, t.nativeId);
        }
    }
    m_Timers.clear();
}

UINT CHostTimers::NativeId(CControlUI* control, UINT localId) const
{
    for (const Timer& t : m_Timers) {
        // Neither the window nor the stopped flag is checked here, so a stopped timer still
        // reports its native id.
        if (t.control == control && t.localId == localId) {
            return t.nativeId;
        }
    }
    return 0;
}

bool CHostTimers::Find(UINT nativeId, CControlUI*& control, UINT& localId) const
{
    HWND window = m_Host.GetPaintWindow();
    for (const Timer& t : m_Timers) {
        if (t.window == window && t.nativeId == nativeId && !t.stopped) {
            control = t.control;
            localId = t.localId;
            return true;
        }
    }
    return false;
}
