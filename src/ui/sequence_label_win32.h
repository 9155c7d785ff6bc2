#pragma once

#include <string>

#include "toolkit/controls/ui_controls_win32.h"
#include "ui/sequence_animation.h"

// A label that plays an animation by swapping its background image through
// numbered image files on the window host's timer 2100 ("progressAnLb" on the
// progress page). Defaults: 30 ms per frame, no round trip, looping, no
// upper frame count, stopped until Start or "autostart".
class CSequenceLabelUI : public CLabelUI {
public:
    CSequenceLabelUI();
    // Kills the animation timer before the control leaves its host.
    ~CSequenceLabelUI() override;
    CSequenceLabelUI(const CSequenceLabelUI&) = delete;
    CSequenceLabelUI& operator=(const CSequenceLabelUI&) = delete;

    std::wstring ClassTag() const override { return L"SequenceLabel"; }
    void* QueryFacet(const std::wstring& tag) override;
    // Sets the timer when "autostart" was given.
    void OnInitialize() override;
    // After the label's own handling, every timer event of this control
    // (whatever its id) advances the animation.
    void HandleEvent(UiEvent& event) override;
    // The sequence attributes (see SequenceAnimation::ApplyAttribute); other
    // names go to the label.
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

    // The frame format (one integer conversion, e.g. "res\anim\%.3d.png").
    virtual void SetSequenceFormat(const std::wstring& format);
    virtual std::wstring GetSequenceFormat() const;
    virtual void SetSequenceCount(unsigned count);
    virtual unsigned GetSequenceCount() const;
    virtual void SetSequenceSpan(int milliseconds);
    virtual int GetSequenceSpan() const;

    // Plays from frame 0: sets the timer with the span. False without a host
    // or when the timer already runs (the frame is reset either way).
    bool Start();
    // Kills the timer; the current frame stays on screen.
    void Stop();

    const SequenceAnimation& GetAnimation() const { return m_Animation; }

private:
    SequenceAnimation m_Animation;
};
