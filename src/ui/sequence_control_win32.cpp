/*
 * Turns one animation step into its effect on a control, sets and kills a control's animation
 * timer through its window host, and creates the two sequence controls from an element name. The
 * timer helpers do nothing, or return false, when the control has no host.
 */
#include "ui/sequence_control_win32.h"

#include "toolkit/host/ui_window_host_win32.h"
#include "ui/sequence_button_win32.h"
#include "ui/sequence_label_win32.h"

void ApplySequenceStep(CControlUI& control, const SequenceStep& step)
{
    switch (step.action) {
    case SequenceStep::Action::None:
        return;
    case SequenceStep::Action::Stop:
        // A stop only kills the timer; the last drawn frame stays shown.
        StopSequenceTimer(control);
        return;
    case SequenceStep::Action::Draw:
        control.SetBkImage(step.description);
        // SetBkImage skips an unchanged, loaded image, repaint included; a
        // single-frame sequence still redraws on every tick.
        control.Repaint();
        return;
    }
}

bool StartSequenceTimer(CControlUI& control, const SequenceAnimation& animation)
{
    CWindowHostUI* host = control.GetManager();
    return host && host->SetTimer(&control, kSequenceTimerId, static_cast<UINT>(animation.GetSpan()));
}

void StopSequenceTimer(CControlUI& control)
{
    if (CWindowHostUI* host = control.GetManager()) {
        host->KillTimer(&control, kSequenceTimerId);
    }
}

CControlUI* CreateSequenceControl(const wchar_t* elementName)
{
    if (!elementName) {
        return nullptr;
    }
    // _wcsicmp ignores letter case, so "sequencelabel" matches too.
    if (_wcsicmp(elementName, L"SequenceLabel") == 0) {
        return new CSequenceLabelUI;
    }
    if (_wcsicmp(elementName, L"SequenceButton") == 0) {
        return new CSequenceButtonUI;
    }
    return nullptr;
}
