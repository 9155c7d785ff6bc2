#pragma once

#include "toolkit/controls/ui_control_win32.h"
#include "ui/sequence_animation.h"

// What the two frame-sequence controls (CSequenceLabelUI, CSequenceButtonUI)
// share besides their stepping state.

// The local id of the animation timer, kept by the window host per control.
inline constexpr UINT kSequenceTimerId = 2100;

// Runs one animation step for control, for any timer event it receives: a
// drawn frame becomes the background image by the rule of "bkimage" (loaded
// again only when the description changes or nothing is loaded yet) and the
// control is repainted either way; a stop kills the animation timer.
void StepSequence(CControlUI& control, SequenceAnimation& animation);
// The second half of StepSequence: does what step asks of control.
void ApplySequenceStep(CControlUI& control, const SequenceStep& step);

// Sets the animation timer with the animation's span; false when the control
// has no host or the timer is already running.
bool StartSequenceTimer(CControlUI& control, const SequenceAnimation& animation);
void StopSequenceTimer(CControlUI& control);

// The skin builder's creator for the two element names it does not know:
// "SequenceLabel" and "SequenceButton", compared ignoring letter case; none
// for any other name. Usable as a CSkinBuilder::ControlCreator and from a
// window's CreateCustomControl.
CControlUI* CreateSequenceControl(const wchar_t* elementName);
