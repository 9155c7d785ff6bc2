/*
 * Implements the shared state-bit helpers declared beside it: hover tracking that falls back on
 * the host's later-leave list, copying focus and disabled into the bits, and swapping a state
 * image with a repaint.
 */
#include "toolkit/controls/ui_control_state_win32.h"

#include "toolkit/controls/ui_control_win32.h"
#include "toolkit/host/ui_window_host_win32.h"

UiHover UiTrackHover(CControlUI& control, int& state, const UiEvent& event)
{
    // Inside is computed once and used by both the enter and the leave branch.
    const bool inside = control.GetPos().Contains(event.ptMouse);
    if (event.kind == UiEv::MouseEnter) {
        if (inside && control.IsEnabled() && !(state & kUiStateHot)) {
            state |= kUiStateHot;
            control.Repaint();
            return UiHover::Entered;
        }
        return UiHover::None;
    }
    if (event.kind != UiEv::MouseLeave) {
        return UiHover::None;
    }
    if (inside) {
        if (CWindowHostUI* host = control.GetManager()) {
            host->AddMouseLeaveNeeded(&control);
        }
        return UiHover::Covered;
    }
    // A disabled control that is still hot keeps its hot bit here and reports None.
    if (control.IsEnabled() && (state & kUiStateHot)) {
        state &= ~kUiStateHot;
        control.Repaint();
        return UiHover::Left;
    }
    return UiHover::None;
}

void UiSyncFocusAndDisabled(const CControlUI& control, int& state)
{
    if (control.IsFocused()) {
        state |= kUiStateFocused;
    } else {
        state &= ~kUiStateFocused;
    }
    if (!control.IsEnabled()) {
        state |= kUiStateDisabled;
    } else {
        state &= ~kUiStateDisabled;
    }
}

void UiSetStateImage(CControlUI& control, UiDrawInfo& image, const std::wstring& description)
{
    // An equal description whose image is not loaded still goes through SetDescription, so a
    // failed or unloaded image is tried again.
    if (image.description == description && image.image) {
        return;
    }
    image.SetDescription(description);
    control.Repaint();
}
