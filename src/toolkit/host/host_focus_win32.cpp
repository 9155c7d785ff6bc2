/*
 * Keeps the host's focused control and moves it between tab stops. Set notifies the old control
 * before anything else and then validates the new one. Next finds the neighbouring tab stop with
 * one tree search that calls FindControlFromTab. Its TabSearch state records that the focused
 * control was just passed (forward) or the last tab stop seen (backward). If no neighbour is
 * found, one more search wraps around.
 */
#include "toolkit/host/host_focus_win32.h"

#include "toolkit/host/ui_window_host_win32.h"

namespace {

struct TabSearch {
    CControlUI* focus;
    CControlUI* last;
    bool forward;
    bool nextIsIt;
};

CControlUI* FindControlFromTab(CControlUI* control, void* data)
{
    auto* info = static_cast<TabSearch*>(data);
    // Controls without the tab-stop flag are skipped and never recorded as last.
    if ((control->GetControlFlags() & kUiFlagTabStop) == 0) {
        return nullptr;
    }
    if (info->forward && info->nextIsIt) {
        return control;
    }
    // With no focused control the first tab stop found wins, in either direction.
    if (info->focus == nullptr) {
        return control;
    }
    if (info->forward) {
        if (control == info->focus) {
            info->nextIsIt = true;
        }
    } else {
        if (control == info->focus) {
            return info->last;
        }
        info->last = control;
    }
    return nullptr;
}

constexpr UINT kTabSearch = kUiFindVisible | kUiFindEnabled | kUiFindMeFirst;

}  // namespace

void CHostFocus::Set(CControlUI* control, bool focusWindow)
{
    HWND window = m_Host.GetPaintWindow();
    // The window is focused only when it lacks the focus and the control actually changes, so
    // repeated calls do not keep refocusing it.
    if (focusWindow && window && ::GetFocus() != window && control != m_Focus && !m_Host.IsNoActivate()) {
        ::SetFocus(window);
    }
    if (control == m_Focus) {
        return;
    }
    if (m_Focus) {
        CControlUI* old = m_Focus;
        m_Host.SendEvent(old, UiEv::KillFocus, 0, 0, 0, 0, control);
        m_Host.SendNotification(old, L"killfocus");
        m_Focus = nullptr;
    }
    // m_Focus was already cleared, so a control that is null, foreign, hidden or disabled leaves
    // nothing focused rather than keeping the old one.
    if (control && control->GetManager() == &m_Host && control->IsVisible() && control->IsEnabled()) {
        m_Focus = control;
        m_Host.SendEvent(control, UiEv::SetFocus);
        m_Host.SendNotification(control, L"setfocus");
    }
}

void CHostFocus::SetWithWindow(CControlUI* control)
{
    if (HWND window = m_Host.GetPaintWindow()) {
        ::SetFocus(window);
    }
    Set(control, false);
}

bool CHostFocus::Next(bool forward)
{
    if (!m_Host.GetRoot()) {
        return false;
    }
    // Only forward moves wait for the layout; a backward move searches the tree as it stands.
    if (m_Host.IsUpdateNeeded() && forward && !m_Host.IsPainting()) {
        m_Deferred = true;
        if (HWND window = m_Host.GetPaintWindow()) {
            ::InvalidateRect(window, nullptr, FALSE);
        }
        return true;
    }
    if (CControlUI* next = FindNextTabStop(forward)) {
        Set(next, true);
    }
    m_Deferred = false;
    return true;
}

CControlUI* CHostFocus::FindNextTabStop(bool forward) const
{
    CControlUI* root = m_Host.GetRoot();
    TabSearch info{m_Focus, nullptr, forward, false};
    if (CControlUI* next = root->SearchTree(FindControlFromTab, &info, kTabSearch)) {
        return next;
    }
    if (forward) {
        // Wrap once to the start.
        TabSearch first{nullptr, nullptr, true, false};
        return root->SearchTree(FindControlFromTab, &first, kTabSearch);
    }
    // Going back from the first: the last tab stop.
    TabSearch last{reinterpret_cast<CControlUI*>(-1), nullptr, false, false};
    root->SearchTree(FindControlFromTab, &last, kTabSearch);
    return last.last;
}

void CHostFocus::Forget(CControlUI* control)
{
    if (control == m_Focus) {
        m_Focus = nullptr;
    }
}
