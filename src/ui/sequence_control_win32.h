#pragma once

#include <string>

#include "toolkit/controls/ui_control_win32.h"
#include "ui/sequence_animation.h"

// The core of the frame-sequence controls (CSequenceLabelUI,
// CSequenceButtonUI): a control that plays an animation by swapping its
// background image through numbered image files on the window host's timer.

// The local id of the animation timer, kept by the window host per control.
inline constexpr UINT kSequenceTimerId = 2100;

// Does what one step asks of control: a drawn frame becomes the background
// image by the rule of "bkimage" (loaded again only when the description
// changes or nothing is loaded yet) and the control is repainted either way;
// a stop kills the animation timer.
void ApplySequenceStep(CControlUI& control, const SequenceStep& step);

// Sets the animation timer with the animation's span; false when the control
// has no host or the timer is already running.
bool StartSequenceTimer(CControlUI& control, const SequenceAnimation& animation);
void StopSequenceTimer(CControlUI& control);

// A control of class Base (a label, a button) with a frame sequence: the
// sequence attributes, the timer and the step of each tick. The animation
// starts stopped unless "autostart" is given.
template <class Base>
class CSequenceControlUI : public Base {
public:
    // span: milliseconds per frame; roundTrip: whether the frames run back to
    // 0 after the last one (see SequenceAnimation).
    CSequenceControlUI(int span, bool roundTrip) : m_Animation(span, roundTrip) {}
    // Kills the animation timer before the control leaves its host.
    ~CSequenceControlUI() override { StopSequenceTimer(*this); }
    CSequenceControlUI(const CSequenceControlUI&) = delete;
    CSequenceControlUI& operator=(const CSequenceControlUI&) = delete;

    // Sets the timer when "autostart" was given.
    void OnInitialize() override
    {
        Base::OnInitialize();
        if (m_Animation.IsAutostart()) {
            StartSequenceTimer(*this, m_Animation);
        }
    }
    // After Base's own handling, every timer event of this control (whatever
    // its id, a button's fade timer included) advances the animation.
    void HandleEvent(UiEvent& event) override
    {
        Base::HandleEvent(event);
        if (event.kind == UiEv::Timer) {
            ShowStep(m_Animation.Step());
        }
    }
    // The sequence attributes (see SequenceAnimation::ApplyAttribute); other
    // names go to Base.
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override
    {
        if (!m_Animation.ApplyAttribute(name, value)) {
            Base::ApplyAttribute(name, value);
        }
    }

    // The frame format (one integer conversion, e.g. "res\anim\%.3d.png").
    virtual void SetSequenceFormat(const std::wstring& format) { m_Animation.SetFormat(format); }
    virtual std::wstring GetSequenceFormat() const { return m_Animation.GetFormat(); }
    virtual void SetSequenceCount(unsigned count) { m_Animation.SetCount(count); }
    virtual unsigned GetSequenceCount() const { return m_Animation.GetCount(); }
    virtual void SetSequenceSpan(int milliseconds) { m_Animation.SetSpan(milliseconds); }
    virtual int GetSequenceSpan() const { return m_Animation.GetSpan(); }

    // Plays from frame 0: sets the timer with the span. False without a host
    // or when the timer already runs (the frame is reset either way).
    bool Start()
    {
        m_Animation.SetFrame(0);
        return StartSequenceTimer(*this, m_Animation);
    }
    // Kills the timer; the current frame stays on screen.
    void Stop() { StopSequenceTimer(*this); }

    const SequenceAnimation& GetAnimation() const { return m_Animation; }

protected:
    // Shows one tick's step; by default as ApplySequenceStep does.
    virtual void ShowStep(const SequenceStep& step) { ApplySequenceStep(*this, step); }

private:
    SequenceAnimation m_Animation;
};

// The skin builder's creator for the two element names it does not know:
// "SequenceLabel" and "SequenceButton", compared ignoring letter case; none
// for any other name. Usable as a CSkinBuilder::ControlCreator and from a
// window's CreateCustomControl.
CControlUI* CreateSequenceControl(const wchar_t* elementName);
