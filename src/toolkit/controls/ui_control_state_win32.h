#pragma once

#include <string>

class CControlUI;
struct UiDrawInfo;
struct UiEvent;

// The state bits of the controls that answer the mouse with images of their
// own (the button family and the edit): GetState() of each.
inline constexpr int kUiStateFocused = 0x01;
inline constexpr int kUiStateSelected = 0x02;
inline constexpr int kUiStateDisabled = 0x04;
inline constexpr int kUiStateHot = 0x08;
inline constexpr int kUiStatePushed = 0x10;
inline constexpr int kUiStateCaptured = 0x40;

// What UiTrackHover did with an event.
enum class UiHover {
    None,     // nothing: not a hover change of this control
    Entered,  // the control became hot
    Left,     // the control is no longer hot
    Covered,  // a leave while the mouse is still inside: a control lying over
              // this one took the hover; the host sends the leave again later
};

// Keeps kUiStateHot of state as the mouse enters and leaves control. A
// MouseEnter inside an enabled control that is not hot sets the bit and
// repaints (Entered). A MouseLeave with the mouse still inside the control
// asks the host for a later leave (Covered); otherwise, of an enabled hot
// control, it clears the bit and repaints (Left). Every other case and
// event: None, with nothing done. Taking the control off the host's
// later-leave list is the caller's.
UiHover UiTrackHover(CControlUI& control, int& state, const UiEvent& event);

// Sets kUiStateFocused and kUiStateDisabled of state from the control.
void UiSyncFocusAndDisabled(const CControlUI& control, int& state);

// Gives one of control's state images the description, and repaints, unless
// the image already has it and is loaded.
void UiSetStateImage(CControlUI& control, UiDrawInfo& image, const std::wstring& description);
