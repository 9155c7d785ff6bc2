#pragma once

#include <cstddef>
#include <string>

#include "toolkit/controls/ui_label_win32.h"
#include "ui/kept_frames_win32.h"
#include "ui/sequence_control_win32.h"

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
class CSequenceLabelUI : public CSequenceControlUI<CLabelUI> {
public:
    CSequenceLabelUI() : CSequenceControlUI(30, false) {}

    std::wstring ClassTag() const override { return L"SequenceLabel"; }
    void* QueryFacet(const std::wstring& tag) override;
    // "sequencebase" and "keepframes", then the sequence attributes; other
    // names go to the label.
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    // Keeps the frame as drawn when "keepframes" asks for it.
    bool Render(HDC dc, const UiRect& dirty, CControlUI* stop) override;
    // The base image, then the frame.
    void PaintBkImage(HDC dc) override;

    void SetSequenceBase(const std::wstring& description);
    const std::wstring& GetSequenceBase() const { return m_Base.description; }
    void SetKeepFrames(bool keep);
    bool IsKeepingFrames() const { return m_KeepFrames; }
    // How many frames are kept now.
    size_t KeptFrameCount() const { return m_Kept.Count(); }

protected:
    // A frame already kept is copied to the window without a paint; it
    // becomes the background for the next ordinary paint.
    void ShowStep(const SequenceStep& step) override;

private:
    UiDrawInfo m_Base;
    bool m_KeepFrames = false;
    CKeptFrames m_Kept;
};
