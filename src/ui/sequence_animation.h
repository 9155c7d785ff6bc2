#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What one timer tick of a frame-sequence control asks the control to do.
struct SequenceStep {
    enum class Action {
        None,  // nothing: no usable frame format
        Draw,  // make description the background image and repaint
        Stop,  // kill the animation timer; nothing is drawn
    };
    Action action = Action::None;
    std::wstring description;  // Draw only
};

// The frame-stepping state of the sequence controls (the label and the
// button that animate by swapping their background image through numbered
// files), kept apart from the controls so the stepping runs without a window.
// The controls own the timer; this class only says what each tick means.
class SequenceAnimation {
public:
    // A frame description is formatted as into a buffer of this many
    // characters: longer names are cut.
    static constexpr size_t kDescriptionChars = 260;

    // span: the timer period in milliseconds; roundTrip: whether the frames
    // run back to 0 after the last one. The controls differ only in these.
    SequenceAnimation(int span, bool roundTrip);

    // Takes the skin attributes of the sequence controls: "sequencebkimage"
    // (exact name), and, ignoring letter case, "sequencecount",
    // "sequencespan", "sequenceloop", "autostart", "sequenceround" (the
    // three flags are false only for the exact text "false") and
    // "sequencequarter" (true only for the exact text "true"). Returns false
    // for any other name, which then belongs to the control's base class.
    bool ApplyAttribute(std::wstring_view name, std::wstring_view value);

    // The frame format: a format with one integer conversion giving frame n's
    // image description. Takes effect at the next step. A format that is not
    // exactly one integer conversion is kept but never applied: it is logged
    // here once and every step does nothing, as with an empty format.
    void SetFormat(std::wstring format);
    const std::wstring& GetFormat() const { return m_Format; }
    // False for an empty or refused format: steps then do nothing.
    bool IsFormatUsable() const { return m_FormatUsable; }

    // 0 means no upper limit.
    void SetCount(unsigned count) { m_Count = count; }
    unsigned GetCount() const { return m_Count; }
    // Used when the timer is next set.
    void SetSpan(int milliseconds) { m_Span = milliseconds; }
    int GetSpan() const { return m_Span; }

    void SetLoop(bool loop) { m_Loop = loop; }
    bool IsLoop() const { return m_Loop; }
    void SetRoundTrip(bool roundTrip) { m_RoundTrip = roundTrip; }
    bool IsRoundTrip() const { return m_RoundTrip; }
    void SetAutostart(bool autostart) { m_Autostart = autostart; }
    bool IsAutostart() const { return m_Autostart; }
    // A turning picture in a quarter of the files: the numbered files hold the
    // first quarter of the count, and frame n is file n % (count / 4) turned
    // 90 degrees clockwise n / (count / 4) times ("rotate='90'" and so on in
    // its description). Needs a count divisible by 4; otherwise ignored.
    void SetQuarter(bool quarter) { m_Quarter = quarter; }
    bool IsQuarter() const { return m_Quarter; }
    // The description frame n shows (the format applied, turned as above).
    std::wstring FrameDescription(unsigned frame) const;

    // The next frame number to show, and the direction.
    void SetFrame(unsigned frame) { m_Frame = frame; }
    unsigned GetFrame() const { return m_Frame; }
    bool IsForward() const { return m_Forward; }

    // One timer tick. With a usable format:
    // 1. forward past the last frame (frame > count - 1 as unsigned numbers,
    //    so a count of 0 never ends): with a round trip the direction turns
    //    and the frame becomes count - 2; without, the frame becomes 0 and,
    //    unless looping, the step is Stop;
    // 2. backward at frame 0: the direction turns forward; the frame stays 0
    //    and, unless looping, the step is Stop;
    // 3. Draw the current frame and move one frame in the current direction.
    // A round trip needs at least 2 frames; with fewer it is not made (count 1
    // shows frame 0 on every tick, count 0 counts up).
    SequenceStep Step();

private:
    std::wstring m_Format;
    bool m_FormatUsable = false;
    bool m_Autostart = false;
    bool m_Quarter = false;
    bool m_Loop = true;
    bool m_Forward = true;
    bool m_RoundTrip;
    unsigned m_Frame = 0;
    unsigned m_Count = 0;
    int m_Span;
};
