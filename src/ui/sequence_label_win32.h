#pragma once

#include <string>

#include "toolkit/controls/ui_label_win32.h"
#include "ui/kept_frames_win32.h"
#include "ui/sequence_animation.h"

// A label that plays an animation by swapping its background image through
// numbered image files on the window host's timer 2100 ("progressAnLb" on the
// progress page). Defaults: 30 ms per frame, no round trip, looping, no
// upper frame count, stopped until Start or "autostart".
//
// Two attributes of its own:
//   sequencebase  an image drawn under every frame (the part of the picture
//                 that stays), by the rule of "bkimage"; the frames then only
//                 need what moves.
//   keepframes    "true": each frame is kept as the window showed it and
//                 later ticks copy it to the window in one blit (see
//                 CKeptFrames). Only for a label that nothing is drawn over.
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
    // Keeps the frame as drawn when "keepframes" asks for it.
    bool Render(HDC dc, const UiRect& dirty, CControlUI* stop) override;
    // The base image, then the frame.
    void PaintBkImage(HDC dc) override;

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

    void SetSequenceBase(const std::wstring& description);
    const std::wstring& GetSequenceBase() const { return m_Base.description; }
    void SetKeepFrames(bool keep);
    bool IsKeepingFrames() const { return m_KeepFrames; }
    // How many frames are kept now.
    size_t KeptFrameCount() const { return m_Kept.Count(); }

private:
    SequenceAnimation m_Animation;
    UiDrawInfo m_Base;
    bool m_KeepFrames = false;
    CKeptFrames m_Kept;
};
