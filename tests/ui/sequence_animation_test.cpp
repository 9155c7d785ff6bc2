/*
 * Tests SequenceAnimation, which turns a printf-style frame format, a frame count and loop,
 * round-trip and quarter flags into one SequenceStep for each Step call: draw a frame description,
 * stop, or do nothing. Outcome turns each step into an int so that a whole run compares as one
 * vector against a table. Other tests check when a new format takes effect, that a refused format
 * is logged once, how markup attributes are matched and parsed, and how quarter mode rotates a
 * quarter of the files through a full turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/sequence_animation.h"

namespace {

// One tick as the table writes it: a frame number drawn, or one of these.
constexpr int kStop = -1;
constexpr int kNothing = -2;

// "f12.png" has size 7, so substr(1, 2) gives "12" and the result is 12. A Draw whose description
// does not match returns -100, which no table contains, so the comparison fails.
int Outcome(const SequenceStep& step)
{
    switch (step.action) {
    case SequenceStep::Action::Draw:
        // "f<n>.png" back to n; anything else fails the comparison.
        if (step.description.size() > 5 && step.description.rfind(L"f", 0) == 0 &&
            step.description.ends_with(L".png")) {
            return std::stoi(step.description.substr(1, step.description.size() - 5));
        }
        return -100;
    case SequenceStep::Action::Stop:
        return kStop;
    case SequenceStep::Action::None:
        return kNothing;
    }
    return -100;
}

// ticks holds the expected Outcome of each Step, and its length sets how many Steps the test
// takes.
struct StepCase {
    const char* name;
    const wchar_t* format;
    unsigned count;
    bool loop;
    bool roundTrip;
    std::vector<int> ticks;
};

// A round trip of 3 runs 0,1,2,1,0 without repeating the end frames. A count of 0 has no upper
// limit, whatever the loop and round-trip flags are. Formats with %s, two conversions or %n never
// draw.
const StepCase kCases[] = {
    {"plain loop", L"f%d.png", 3, true, false, {0, 1, 2, 0, 1, 2, 0}},
    {"round trip", L"f%d.png", 3, true, true, {0, 1, 2, 1, 0, 1, 2, 1, 0, 1}},
    {"round trip of two", L"f%d.png", 2, true, true, {0, 1, 0, 1, 0}},
    {"once", L"f%d.png", 3, false, false, {0, 1, 2, kStop}},
    {"round trip once", L"f%d.png", 3, false, true, {0, 1, 2, 1, kStop}},
    {"one frame", L"f%d.png", 1, true, false, {0, 0, 0, 0}},
    {"one frame, round trip", L"f%d.png", 1, true, true, {0, 0, 0, 0}},
    {"one frame once", L"f%d.png", 1, false, false, {0, kStop}},
    {"no limit", L"f%d.png", 0, true, false, {0, 1, 2, 3, 4, 5, 6}},
    {"no limit, not looping", L"f%d.png", 0, false, true, {0, 1, 2, 3, 4, 5, 6}},
    {"padded numbers", L"f%.3d.png", 2, true, false, {0, 1, 0}},
    {"empty format", L"", 3, true, false, {kNothing, kNothing, kNothing}},
    {"string conversion", L"f%s.png", 3, true, false, {kNothing, kNothing}},
    {"two conversions", L"f%d%d.png", 3, true, false, {kNothing, kNothing}},
    {"write conversion", L"f%n%d.png", 3, true, false, {kNothing, kNothing}},
};

TEST(SequenceAnimation, TicksFollowCountLoopAndRoundTrip)
{
    for (const StepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh animation for each case. The constructor takes the span and whether the run goes
        // there and back.
        SequenceAnimation animation(30, c.roundTrip);
        animation.SetFormat(c.format);
        animation.SetCount(c.count);
        animation.SetLoop(c.loop);
        std::vector<int> seen;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            seen.push_back(Outcome(animation.Step()));
        }
        EXPECT_EQ(seen, c.ticks);
    }
}

// After the Stop step the frame is 0 again, so the next Step draws 000.png.
TEST(SequenceAnimation, PaddedDescriptionAndFrameAfterStop)
{
    SequenceAnimation animation(30, false);
    animation.SetFormat(LR"(res\anim\%.3d.png)");
    animation.SetCount(2);
    animation.SetLoop(false);
    EXPECT_EQ(animation.Step().description, LR"(res\anim\000.png)");
    EXPECT_EQ(animation.Step().description, LR"(res\anim\001.png)");
    EXPECT_EQ(animation.Step().action, SequenceStep::Action::Stop);
    // A start from frame 0 plays the sequence again.
    EXPECT_EQ(animation.GetFrame(), 0u);
    EXPECT_EQ(animation.Step().description, LR"(res\anim\000.png)");
}

// A Step with no format set gives None. A format set between ticks is used from the next Step on,
// and a refused format leaves the frame at 0, so the first good tick draws frame 0.
TEST(SequenceAnimation, AFormatTakesEffectAtTheNextTick)
{
    SequenceAnimation animation(30, false);
    EXPECT_EQ(animation.Step().action, SequenceStep::Action::None);
    animation.SetFormat(L"f%s.png");
    EXPECT_FALSE(animation.IsFormatUsable());
    EXPECT_EQ(animation.Step().action, SequenceStep::Action::None);
    EXPECT_EQ(animation.GetFrame(), 0u) << "a refused format does not move the frames";
    animation.SetFormat(L"f%d.png");
    EXPECT_EQ(Outcome(animation.Step()), 0);
    EXPECT_EQ(Outcome(animation.Step()), 1);
}

#ifndef _WIN32
// Only outside Windows. The log's occurrences of the format text are counted after five ticks, and
// exactly one is expected.
TEST(SequenceAnimation, ARefusedFormatIsLoggedOnceAndNotPerTick)
{
    testing::internal::CaptureStderr();
    SequenceAnimation animation(30, false);
    animation.SetFormat(L"f%s.png");
    for (int i = 0; i < 5; ++i) {
        animation.Step();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = log.find("f%s.png"); at != std::string::npos; at = log.find("f%s.png", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << log;
}
#endif

struct AttributeCase {
    const wchar_t* name;
    const wchar_t* value;
    bool taken;
};

// sequencebkimage is taken only in lower case, while the other names are taken in any case. A near
// name such as sequencecounts is refused. Flag values other than exactly "false" set the flag, as
// the second animation shows with "FALSE", "no" and an empty value.
TEST(SequenceAnimation, AttributesAndTheirNames)
{
    const AttributeCase cases[] = {
        {L"sequencebkimage", L"f%d.png", true}, {L"SequenceBkImage", L"f%d.png", false},
        {L"sequencecount", L"5", true},         {L"SEQUENCECOUNT", L"7", true},
        {L"SequenceSpan", L"45", true},         {L"sequenceLoop", L"False", true},
        {L"sequenceloop", L"false", true},      {L"AutoStart", L"1", true},
        {L"sequenceround", L"false", true},     {L"bkimage", L"x.png", false},
        {L"sequencecounts", L"5", false},
    };
    SequenceAnimation animation(60, true);
    for (const AttributeCase& c : cases) {
        EXPECT_EQ(animation.ApplyAttribute(c.name, c.value), c.taken) << testing::PrintToString(std::wstring(c.name));
    }
    EXPECT_EQ(animation.GetFormat(), L"f%d.png");
    EXPECT_EQ(animation.GetCount(), 7u);
    EXPECT_EQ(animation.GetSpan(), 45);
    EXPECT_FALSE(animation.IsLoop()) << "only the exact text \"false\" clears a flag; the last value wins";
    EXPECT_TRUE(animation.IsAutostart());
    EXPECT_FALSE(animation.IsRoundTrip());

    SequenceAnimation flags(30, false);
    flags.ApplyAttribute(L"sequenceloop", L"FALSE");
    flags.ApplyAttribute(L"sequenceround", L"no");
    flags.ApplyAttribute(L"autostart", L"");
    EXPECT_TRUE(flags.IsLoop());
    EXPECT_TRUE(flags.IsRoundTrip());
    EXPECT_TRUE(flags.IsAutostart());
    flags.ApplyAttribute(L"sequencecount", L"-1");
    EXPECT_EQ(flags.GetCount(), 4294967295u) << "read as a decimal int and kept unsigned";
}

}  // namespace

namespace {

// A quarter of the frames in files: frame n is file n % (count / 4) turned
// clockwise a quarter turn for each full quarter; a count that four does not
// divide shows the files as they are.
TEST(SequenceAnimation, AQuarterOfTheFramesTurnedMakesTheWholeTurn)
{
    // With 36 frames there are 9 files, so a quarter holds 9 frames.
    SequenceAnimation animation(30, false);
    ASSERT_TRUE(animation.ApplyAttribute(L"sequencebkimage", LR"(res\anim\%.3d.png)"));
    ASSERT_TRUE(animation.ApplyAttribute(L"sequencecount", L"36"));
    ASSERT_TRUE(animation.ApplyAttribute(L"SequenceQuarter", L"true"));
    EXPECT_TRUE(animation.IsQuarter());
    // Frame 19 is file 19 % 9 = 1 turned 19 / 9 = 2 quarters, which is 180. Frame 35 is file 8
    // turned 3 quarters, which is 270.
    const struct {
        unsigned frame;
        const wchar_t* description;
    } cases[] = {
        {0, LR"(res\anim\000.png)"},
        {8, LR"(res\anim\008.png)"},
        {9, LR"(file='res\anim\000.png' rotate='90')"},
        {19, LR"(file='res\anim\001.png' rotate='180')"},
        {35, LR"(file='res\anim\008.png' rotate='270')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(animation.FrameDescription(c.frame), c.description) << c.frame;
    }
    // The ticks go through all 36 and start again.
    for (unsigned frame = 0; frame < 37; ++frame) {
        EXPECT_EQ(animation.Step().description, animation.FrameDescription(frame % 36)) << frame;
    }
    // A list format keeps its own keys before the turn.
    animation.SetFormat(L"file='res\\anim\\%d.png' fade='200'");
    // Frame 10 is file 10 % 9 = 1, turned one quarter. The rotation is appended after the format's
    // own fade key.
    EXPECT_EQ(animation.FrameDescription(10), L"file='res\\anim\\1.png' fade='200' rotate='90'");

    animation.SetCount(30);
    // 30 is not divisible by four, so frame 10 is file 10 with no rotation.
    EXPECT_EQ(animation.FrameDescription(10), L"file='res\\anim\\10.png' fade='200'");
    // The attribute is accepted with the value "True", yet the quarter flag stays off. Restoring
    // the count to 36 therefore still shows file 10 unturned.
    ASSERT_TRUE(animation.ApplyAttribute(L"sequencequarter", L"True"));
    animation.SetCount(36);
    EXPECT_FALSE(animation.IsQuarter());
    EXPECT_EQ(animation.FrameDescription(10), L"file='res\\anim\\10.png' fade='200'");
}

}  // namespace
