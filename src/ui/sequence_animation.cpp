/*
 * Reads a sequence animation's skin attributes and steps it frame by frame, turning each frame
 * number into a background description through a format with one integer conversion.
 * ApplyAttribute fills the settings, and SetFormat decides whether Step may draw at all. Each Step
 * call either returns the description of the current frame and then moves one frame on, or returns
 * Stop. With the quarter setting, a quarter of the frames are files and the rest are those same
 * files turned by 90, 180 or 270 degrees.
 */
#include "ui/sequence_animation.h"

#include <cwctype>

#include "toolkit/core/ui_values.h"
#include "ui/skin_format.h"
#include "utils/log.h"

namespace {

// Attribute names are ASCII; the skins write them in any case.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

// Any value other than exactly "false" counts as on, an empty one included.
bool ReadFlag(std::wstring_view value)
{
    return value != L"false";
}

}  // namespace

SequenceAnimation::SequenceAnimation(int span, bool roundTrip) : m_RoundTrip(roundTrip), m_Span(span) {}

// Returns false for a name it does not handle, so the caller can treat it otherwise.
bool SequenceAnimation::ApplyAttribute(std::wstring_view name, std::wstring_view value)
{
    if (name == L"sequencebkimage") {
        SetFormat(std::wstring(value));
    } else if (EqualsIgnoringCase(name, L"sequencecount")) {
        m_Count = static_cast<unsigned>(UiValue::ReadInt(value));
    } else if (EqualsIgnoringCase(name, L"sequencespan")) {
        m_Span = UiValue::ReadInt(value);
    } else if (EqualsIgnoringCase(name, L"sequenceloop")) {
        m_Loop = ReadFlag(value);
    } else if (EqualsIgnoringCase(name, L"autostart")) {
        m_Autostart = ReadFlag(value);
    } else if (EqualsIgnoringCase(name, L"sequenceround")) {
        m_RoundTrip = ReadFlag(value);
    } else if (EqualsIgnoringCase(name, L"sequencequarter")) {
        // Unlike the other flags, the quarter turn is on only for exactly "true".
        m_Quarter = value == L"true";
    } else {
        return false;
    }
    return true;
}

void SequenceAnimation::SetFormat(std::wstring format)
{
    m_Format = std::move(format);
    // Step draws nothing while this is false.
    m_FormatUsable = IsSingleIntegerFormat(m_Format);
    if (!m_Format.empty() && !m_FormatUsable) {
        QLOG(L"sequencebkimage=\"%s\" is not a format with one integer conversion; the animation stays still\r\n",
             m_Format);
    }
}

std::wstring SequenceAnimation::FrameDescription(unsigned frame) const
{
    // Quarter mode needs a count that splits into four equal runs. For example, count 8 gives 2
    // files, and frame 5 draws file 5 % 2 = 1 turned 5 / 2 % 4 = 2 quarters, that is rotate='180'.
    if (!m_Quarter || m_Count < 4 || m_Count % 4 != 0) {
        return FormatSkinInteger(m_Format, static_cast<int>(frame), kDescriptionChars);
    }
    const unsigned files = m_Count / 4;
    std::wstring description = FormatSkinInteger(m_Format, static_cast<int>(frame % files), kDescriptionChars);
    const unsigned turns = frame / files % 4;
    if (turns == 0) {
        return description;
    }
    // A plain name becomes a list so the turn can follow it.
    if (description.find(L"='") == std::wstring::npos) {
        description = L"file='" + description + L"'";
    }
    return description + L" rotate='" + std::to_wstring(turns * 90) + L"'";
}

SequenceStep SequenceAnimation::Step()
{
    if (!m_FormatUsable) {
        return {};
    }
    // A round trip needs at least two frames to turn between.
    const bool roundTrip = m_RoundTrip && m_Count >= 2;
    // With count 3 and a round trip, frames go 0,1,2,1,0,1,2 and so on. Without a round trip or
    // loop, the frame resets to 0 after frame 2 and Stop is returned.
    if (m_Forward && m_Frame > m_Count - 1) {
        if (roundTrip) {
            m_Forward = false;
            m_Frame = m_Count - 2;
        } else {
            m_Frame = 0;
            if (!m_Loop) {
                return {SequenceStep::Action::Stop, {}};
            }
        }
    }
    if (!m_Forward && m_Frame == 0) {
        // Only a round trip runs backward; should the round trip have been
        // switched off on the way down, going on below 0 would wrap to the
        // largest frame number, so the direction turns here whatever the setting.
        m_Forward = true;
        if (!m_Loop) {
            return {SequenceStep::Action::Stop, {}};
        }
    }
    // The description is taken before the frame moves, so m_Frame always holds the next frame to
    // draw.
    SequenceStep step{SequenceStep::Action::Draw, FrameDescription(m_Frame)};
    if (m_Forward) {
        ++m_Frame;
    } else {
        --m_Frame;
    }
    return step;
}
