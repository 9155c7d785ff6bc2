#pragma once

#include <string>

#include "toolkit/controls/ui_button_win32.h"
#include "ui/sequence_animation.h"

// A button that plays an animation by swapping its background image through
// numbered image files on the window host's timer 2100, under its normal
// state images and text. Defaults: 60 ms per frame, round trip, looping, no
// upper frame count, stopped unless "autostart" is given.
class CSequenceButtonUI : public CButtonUI {
public:
    CSequenceButtonUI();
    // Kills the animation timer before the control leaves its host.
    ~CSequenceButtonUI() override;
    CSequenceButtonUI(const CSequenceButtonUI&) = delete;
    CSequenceButtonUI& operator=(const CSequenceButtonUI&) = delete;

    std::wstring ClassTag() const override { return L"SequenceButton"; }
    void* QueryFacet(const std::wstring& tag) override;
    // Sets the timer when "autostart" was given.
    void OnInitialize() override;
    // After the button's own handling, every timer event of this control
    // (whatever its id, the button's fade timer included) advances the
    // animation.
    void HandleEvent(UiEvent& event) override;
    // The sequence attributes (see SequenceAnimation::ApplyAttribute); other
    // names go to the button.
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

    // The frame format (one integer conversion, e.g. "res\anim\%.3d.png").
    virtual void SetSequenceFormat(const std::wstring& format);
    virtual std::wstring GetSequenceFormat() const;
    virtual void SetSequenceCount(unsigned count);
    virtual unsigned GetSequenceCount() const;
    virtual void SetSequenceSpan(int milliseconds);
    virtual int GetSequenceSpan() const;

    const SequenceAnimation& GetAnimation() const { return m_Animation; }

private:
    SequenceAnimation m_Animation;
};
