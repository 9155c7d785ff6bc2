/*
 * Tests the sequence label and button controls built from markup inside a host window.
 * SequenceWindow builds a VBox root around the element through a callback that makes the sequence
 * elements and a ProbeLabel subclass, paints once, and finds the control named "seq". Tick sends
 * WM_TIMER synchronously with the native id the host maps to kSequenceTimerId, so each call moves
 * exactly one frame, while TimerFires watches the queue to learn whether the real timer still
 * runs. Later tests write PNG frames to a temp folder and read window pixels to check painting,
 * kept frames and when kept frames are dropped.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/host_window.h"
#include "toolkit/window/skin_builder_win32.h"
#include "ui/sequence_button_win32.h"
#include "ui/sequence_control_win32.h"
#include "ui/sequence_label_win32.h"

namespace {

using ToolkitTest::HostWindow;

// The frame format "<dir>\f%d.png", with a "%" in the folder's name kept
// literal.
std::wstring FramesIn(const QuillonTest::TempDir& dir)
{
    // Each "%" is doubled so the folder stays literal. A folder "C:\t%1" gives the format
    // "C:\t%%1\f%d.png".
    std::wstring format;
    for (wchar_t c : dir.Path()) {
        format += c == L'%' ? L"%%" : std::wstring(1, c);
    }
    return format + L"\\f%d.png";
}

// A sequence label that shows its background image state and its end.
class ProbeLabel : public CSequenceLabelUI {
public:
    // destroyed is static, so it counts ProbeLabel deletions across every test in the process. The
    // test that uses it compares before and after values.
    ~ProbeLabel() override { ++destroyed; }
    const UiDrawInfo& Background() const { return m_BkImage; }
    static inline int destroyed = 0;
};

// The builder's callback as a window would have it: the sequence elements,
// and "ProbeLabel" for the tests that look inside.
class Callback : public IDialogBuilderCallback {
public:
    // Any name other than "ProbeLabel" goes to CreateSequenceControl, which gives null for names
    // it does not know.
    CControlUI* CreateCustomControl(const wchar_t* name) override
    {
        if (std::wstring(name) == L"ProbeLabel") {
            return new ProbeLabel;
        }
        return CreateSequenceControl(name);
    }
};

// A window whose root is built from markup; the named control is "seq".
struct SequenceWindow {
    explicit SequenceWindow(const std::wstring& element)
    {
        CSkinBuilder builder;
        Callback callback;
        // The element is placed inside a VBox named "root", followed by a plain Control.
        CControlUI* root = builder.BuildTree(
            L"<Window size=\"200,100\"><VBox name=\"root\">" + element + L"<Control/></VBox></Window>", L"", &callback,
            &w.host);
        // control stays null if the tree fails to build or attach, and each test asserts on it
        // before use.
        if (root && w.host.AttachDialog(root)) {
            w.Paint();
            control = w.host.FindControl(L"seq");
        }
    }

    // One tick of the control's animation timer, as the system delivers it.
    void Tick() { ::SendMessageW(w.window, WM_TIMER, w.host.GetNativeTimerId(control, kSequenceTimerId), 0); }

    // Whether the native timer behind the animation still fires: waits a few
    // periods and takes its pending tick from the queue.
    bool TimerFires(UINT nativeId)
    {
        // Waits up to 20 periods of 20 ms each. Timer messages for other ids are removed from the
        // queue and dropped while searching.
        MSG msg;
        for (int i = 0; i < 20; ++i) {
            ::Sleep(20);
            while (::PeekMessageW(&msg, w.window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
                if (msg.wParam == nativeId) {
                    return true;
                }
            }
        }
        return false;
    }

    HostWindow w{200, 100};
    CControlUI* control = nullptr;
};

// Element names match in any case, but only whole names: "SequenceLabels", an empty name and null
// all give null. Destroy frees each control that was made.
TEST(SequenceControls, CreatedByElementNameIgnoringCase)
{
    const struct {
        const wchar_t* element;
        const wchar_t* classTag;  // null: nothing is created
    } cases[] = {
        {L"SequenceLabel", L"SequenceLabel"},
        {L"sequencelabel", L"SequenceLabel"},
        {L"SEQUENCEBUTTON", L"SequenceButton"},
        {L"SequenceButton", L"SequenceButton"},
        {L"Label", nullptr},
        {L"SequenceLabels", nullptr},
        {L"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        CControlUI* control = CreateSequenceControl(c.element);
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.element ? c.element : L"(null)")));
        if (!c.classTag) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->ClassTag(), c.classTag);
        control->Destroy();
    }
}

// QueryFacet returns the control itself for the tags it answers, matched in exact case. A button
// also answers "Label". The label defaults to a 30 span with no round trip, and the button to 60
// with a round trip.
TEST(SequenceControls, FacetsAndDefaults)
{
    CSequenceLabelUI label;
    CSequenceButtonUI button;
    const struct {
        CControlUI* control;
        const wchar_t* tag;
        bool answered;
    } facets[] = {
        {&label, L"SequenceLabel", true},   {&label, L"Label", true},    {&label, L"Control", true},
        {&label, L"SequenceButton", false}, {&label, L"Button", false},  {&label, L"sequencelabel", false},
        {&button, L"SequenceButton", true}, {&button, L"Button", true},  {&button, L"Label", true},
        {&button, L"SequenceLabel", false}, {&button, L"Option", false},
    };
    for (const auto& f : facets) {
        EXPECT_EQ(f.control->QueryFacet(f.tag) == f.control, f.answered)
            << f.control->ClassTag().size() << " " << testing::PrintToString(std::wstring(f.tag));
    }
    EXPECT_EQ(label.GetSequenceSpan(), 30);
    EXPECT_FALSE(label.GetAnimation().IsRoundTrip());
    EXPECT_EQ(button.GetSequenceSpan(), 60);
    EXPECT_TRUE(button.GetAnimation().IsRoundTrip());
    for (const SequenceAnimation* a : {&label.GetAnimation(), &button.GetAnimation()}) {
        EXPECT_TRUE(a->IsLoop());
        EXPECT_FALSE(a->IsAutostart());
        EXPECT_EQ(a->GetCount(), 0u);
        EXPECT_TRUE(a->GetFormat().empty());
    }
}

// Frames seen through the background image, tick by tick.
struct TickCase {
    const char* name;
    const wchar_t* element;
    std::vector<std::wstring> images;  // after each tick
    bool runningAfter;
};

// A label runs only after Start, while the buttons here start from autostart. A label that does
// not loop keeps f2 and its timer stops. A missing, refused or wrongly cased format leaves bkimage
// unchanged while the timer keeps running.
TEST(SequenceControls, TimerTicksStepTheBackgroundImage)
{
    const TickCase cases[] = {
        {"label, looping",
         L"<SequenceLabel name=\"seq\" sequencebkimage=\"f%d.png\" sequencecount=\"3\"/>",
         {L"f0.png", L"f1.png", L"f2.png", L"f0.png", L"f1.png", L"f2.png", L"f0.png"},
         true},
        {"label, round trip",
         L"<SequenceLabel name=\"seq\" sequencebkimage=\"f%d.png\" SequenceCount=\"3\" SequenceRound=\"true\"/>",
         {L"f0.png", L"f1.png", L"f2.png", L"f1.png", L"f0.png", L"f1.png", L"f2.png", L"f1.png", L"f0.png"},
         true},
        {"label, once",
         L"<SequenceLabel name=\"seq\" sequencebkimage=\"f%d.png\" sequencecount=\"3\" sequenceloop=\"false\"/>",
         {L"f0.png", L"f1.png", L"f2.png", L"f2.png"},
         false},
        {"label, no upper limit",
         L"<SequenceLabel name=\"seq\" sequencebkimage=\"f%.2d.png\"/>",
         {L"f00.png", L"f01.png", L"f02.png", L"f03.png", L"f04.png"},
         true},
        {"button, round trip by default",
         L"<SequenceButton name=\"seq\" sequencebkimage=\"b%d.png\" sequencecount=\"3\" autostart=\"true\"/>",
         {L"b0.png", L"b1.png", L"b2.png", L"b1.png", L"b0.png", L"b1.png"},
         true},
        {"button, no round trip",
         L"<SequenceButton name=\"seq\" sequencebkimage=\"b%d.png\" sequencecount=\"3\" sequenceround=\"false\" "
         L"autostart=\"true\"/>",
         {L"b0.png", L"b1.png", L"b2.png", L"b0.png"},
         true},
        {"no frame format",
         L"<SequenceLabel name=\"seq\" bkimage=\"still.png\" sequencecount=\"3\"/>",
         {L"still.png", L"still.png", L"still.png"},
         true},
        {"frame format with a string conversion",
         L"<SequenceLabel name=\"seq\" bkimage=\"still.png\" sequencebkimage=\"f%s.png\" sequencecount=\"3\"/>",
         {L"still.png", L"still.png", L"still.png"},
         true},
        {"frame format with two conversions",
         L"<SequenceButton name=\"seq\" bkimage=\"still.png\" sequencebkimage=\"f%d%n.png\" autostart=\"true\"/>",
         {L"still.png", L"still.png"},
         true},
        {"frame format under a name in the wrong case",
         L"<SequenceLabel name=\"seq\" bkimage=\"still.png\" SequenceBkImage=\"f%d.png\"/>",
         {L"still.png", L"still.png"},
         true},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceWindow s(c.element);
        ASSERT_NE(s.control, nullptr);
        if (auto* label = dynamic_cast<CSequenceLabelUI*>(s.control)) {
            ASSERT_TRUE(label->Start());
        }
        const UINT nativeId = s.w.host.GetNativeTimerId(s.control, kSequenceTimerId);
        std::vector<std::wstring> seen;
        for (size_t i = 0; i < c.images.size(); ++i) {
            // SendMessageW handles the tick before returning, so the image read next is the frame
            // that tick chose.
            s.Tick();
            seen.push_back(s.control->GetBkImage());
        }
        EXPECT_EQ(seen, c.images);
        EXPECT_EQ(s.TimerFires(nativeId), c.runningAfter);
    }
}

// Only the label marked autostart gets a timer. PumpUntil runs real timer ticks until f2 and then
// f0 appear, while the idle label's image stays empty.
TEST(SequenceControls, AutostartRunsOnTheSystemTimer)
{
    SequenceWindow s(
        L"<SequenceLabel name=\"seq\" sequencebkimage=\"f%d.png\" sequencecount=\"3\" sequencespan=\"10\" "
        L"autostart=\"true\"/><SequenceLabel name=\"idle\" sequencebkimage=\"g%d.png\" sequencecount=\"3\"/>");
    ASSERT_NE(s.control, nullptr);
    CControlUI* idle = s.w.host.FindControl(L"idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(s.w.host.TimerCount(), 1u) << "only the autostarting label has a timer";
    EXPECT_TRUE(s.w.PumpUntil([&] { return s.control->GetBkImage() == L"f2.png"; }));
    EXPECT_TRUE(s.w.PumpUntil([&] { return s.control->GetBkImage() == L"f0.png"; })) << "and it loops";
    EXPECT_TRUE(idle->GetBkImage().empty());
}

TEST(SequenceControls, OneFrameRepaintsWithoutReloading)
{
    QuillonTest::TempDir dir;
    // Opaque red in ARGB. Pixel reads back the colour without its alpha, as 0xFF0000.
    const uint32_t red[4 * 4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    ToolkitTest::WritePng(dir / L"f0.png", red, 4, 4);
    SequenceWindow s(L"<ProbeLabel name=\"seq\" height=\"40\" sequencecount=\"1\"/>");
    auto* probe = dynamic_cast<ProbeLabel*>(s.control);
    ASSERT_NE(probe, nullptr);
    probe->SetSequenceFormat(FramesIn(dir));
    ASSERT_TRUE(probe->Start());

    s.Tick();
    EXPECT_EQ(probe->GetBkImage(), dir / L"f0.png");
    ::UpdateWindow(s.w.window);
    ASSERT_NE(probe->Background().image, nullptr) << "the frame was drawn";
    const UiRect pos = probe->GetPos();
    EXPECT_EQ(s.w.Pixel(pos.left + 2, pos.top + 2), 0xFF0000u);

    // The image pointer is taken after the first paint. Each repeated tick of the single frame
    // must keep the same pointer and invalidate exactly the control's rectangle.
    const UiImage* loaded = probe->Background().image.get();
    for (int tick = 0; tick < 3; ++tick) {
        ::ValidateRect(s.w.window, nullptr);
        s.Tick();
        EXPECT_EQ(probe->Background().image.get(), loaded) << "the same description keeps its loaded image";
        RECT dirty{};
        ASSERT_TRUE(::GetUpdateRect(s.w.window, &dirty, FALSE)) << "but the control is painted again";
        EXPECT_EQ(dirty.left, pos.left);
        EXPECT_EQ(dirty.top, pos.top);
        EXPECT_EQ(dirty.right, pos.right);
        EXPECT_EQ(dirty.bottom, pos.bottom);
    }
}

// An image whose upper half is one opaque colour and whose lower half is
// clear, or (left) whose left half is the colour.
std::wstring WriteHalf(const QuillonTest::TempDir& dir, const wchar_t* name, uint32_t colour, bool left)
{
    // With left false, rows 0–3 take the colour and rows 4–7 are 0, which is transparent. With
    // left true, it is columns 0–3. The path comes back from WritePng.
    uint32_t pixels[8 * 8];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            pixels[y * 8 + x] = (left ? x < 4 : y < 4) ? colour : 0u;
        }
    }
    return ToolkitTest::WritePng(dir / name, pixels, 8, 8);
}

// Each frame fills the label's upper half. The yellow base fills its left half, so the lower left
// shows the base and the lower right shows the root's colour through both. Sampling these three
// points proves that a kept picture holds the whole composite and not the frame alone.
TEST(SequenceControls, KeptFramesAreShownWithoutAPaintUntilTheBackgroundChanges)
{
    QuillonTest::TempDir dir;
    const uint32_t frames[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 3; ++i) {
        WriteHalf(dir, (L"f" + std::to_wstring(i) + L".png").c_str(), 0xFF000000u | frames[i], false);
    }
    const std::wstring base = WriteHalf(dir, L"base.png", 0xFFFFFF00u, true);
    SequenceWindow s(L"<ProbeLabel name=\"seq\" width=\"80\" height=\"80\" sequencecount=\"3\" keepframes=\"true\"/>");
    auto* probe = dynamic_cast<ProbeLabel*>(s.control);
    ASSERT_NE(probe, nullptr);
    auto* root = s.w.host.FindControl(L"root");
    root->SetBkColor(0xFF336699u);
    probe->SetSequenceBase(base);
    probe->SetSequenceFormat(FramesIn(dir));
    ASSERT_TRUE(probe->Start());
    s.w.Paint();
    const UiRect pos = probe->GetPos();
    const int frameY = pos.top + 10;    // upper half: the frame
    const int baseX = pos.left + 10;    // lower left: the base
    const int clearX = pos.right - 10;  // lower right: the window under both
    const int lowerY = pos.bottom - 10;

    // The first round paints each frame and keeps it.
    for (int i = 0; i < 3; ++i) {
        ::ValidateRect(s.w.window, nullptr);
        // First-round ticks invalidate the label, and UpdateWindow paints and keeps one more frame
        // each time.
        s.Tick();
        RECT dirty{};
        ASSERT_TRUE(::GetUpdateRect(s.w.window, &dirty, FALSE)) << "frame " << i << " is painted";
        ::UpdateWindow(s.w.window);
        EXPECT_EQ(probe->KeptFrameCount(), static_cast<size_t>(i + 1));
        EXPECT_EQ(s.w.Pixel(pos.left + 40, frameY), frames[i]);
    }
    // Later rounds show the kept pictures with no paint message.
    for (int i = 0; i < 6; ++i) {
        ::ValidateRect(s.w.window, nullptr);
        // No update region, yet the pixels change. The kept picture reaches the window without
        // going through WM_PAINT.
        s.Tick();
        RECT dirty{};
        EXPECT_FALSE(::GetUpdateRect(s.w.window, &dirty, FALSE)) << "tick " << i;
        EXPECT_EQ(probe->GetBkImage(), dir.Path() + L"\\f" + std::to_wstring(i % 3) + L".png");
        EXPECT_EQ(s.w.Pixel(pos.left + 40, frameY), frames[i % 3]) << "tick " << i;
        EXPECT_EQ(s.w.Pixel(baseX, lowerY), 0xFFFF00u);
        EXPECT_EQ(s.w.Pixel(clearX, lowerY), 0x336699u);
    }
    EXPECT_EQ(probe->KeptFrameCount(), 3u);

    // A new colour under the label: the pictures go with the next paint,
    // which shows the label's current frame (f2) over the new colour.
    root->SetBkColor(0xFF996633u);
    ::UpdateWindow(s.w.window);
    EXPECT_EQ(probe->KeptFrameCount(), 1u);
    EXPECT_EQ(s.w.Pixel(clearX, lowerY), 0x996633u);
    EXPECT_EQ(s.w.Pixel(pos.left + 40, frameY), frames[2]);
    ::ValidateRect(s.w.window, nullptr);
    s.Tick();
    RECT dirty{};
    EXPECT_TRUE(::GetUpdateRect(s.w.window, &dirty, FALSE)) << "f0 is painted again";
    ::UpdateWindow(s.w.window);
    EXPECT_EQ(s.w.Pixel(pos.left + 40, frameY), frames[0]);
    EXPECT_EQ(s.w.Pixel(clearX, lowerY), 0x996633u);

    // A label that moves drops them too.
    probe->SetFixedWidth(60);
    ::UpdateWindow(s.w.window);
    EXPECT_EQ(probe->KeptFrameCount(), 1u) << "only the frame painted at the new size";
}

// A label its container cuts short is never kept: what lies outside the
// container's clip is not drawn by any paint, so a kept picture would show
// stale pixels there.
TEST(SequenceControls, ALabelCutByItsContainerKeepsNothing)
{
    // The HBox is 30 high while the floating label is 80, so the label reaches past its container,
    // and each tick paints but keeps no picture.
    QuillonTest::TempDir dir;
    WriteHalf(dir, L"f0.png", 0xFFFF0000u, false);
    SequenceWindow s(
        L"<HBox name=\"box\" height=\"30\"><ProbeLabel name=\"seq\" float=\"true\" pos=\"0,0,80,80\" "
        L"sequencecount=\"1\" keepframes=\"true\"/></HBox>");
    auto* probe = dynamic_cast<ProbeLabel*>(s.control);
    ASSERT_NE(probe, nullptr);
    const UiRect box = s.w.host.FindControl(L"box")->GetPos();
    ASSERT_GT(probe->GetPos().bottom, box.bottom) << "the label reaches past its container";
    probe->SetSequenceFormat(FramesIn(dir));
    ASSERT_TRUE(probe->Start());
    for (int i = 0; i < 3; ++i) {
        s.Tick();
        ::UpdateWindow(s.w.window);
        EXPECT_EQ(probe->KeptFrameCount(), 0u) << "tick " << i;
    }
}

// Stop ends the native timer, and Start plays from f0 again. Once the probe is removed with
// delayed destroy turned off, it is deleted at once, its timer stops firing and the host holds no
// timers.
TEST(SequenceControls, StopAndDestructionEndTheTimer)
{
    SequenceWindow s(L"<ProbeLabel name=\"seq\" sequencebkimage=\"f%d.png\" sequencecount=\"3\"/>");
    auto* probe = dynamic_cast<ProbeLabel*>(s.control);
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(probe->Start());
    UINT nativeId = s.w.host.GetNativeTimerId(probe, kSequenceTimerId);
    EXPECT_TRUE(s.TimerFires(nativeId));
    probe->Stop();
    EXPECT_FALSE(s.TimerFires(nativeId));
    ASSERT_TRUE(probe->Start()) << "a stopped animation starts again";
    s.Tick();
    EXPECT_EQ(probe->GetBkImage(), L"f0.png") << "a start plays from frame 0";

    // The id is looked up again for the timer that the second Start created.
    nativeId = s.w.host.GetNativeTimerId(probe, kSequenceTimerId);
    EXPECT_TRUE(s.TimerFires(nativeId));
    const int destroyedBefore = ProbeLabel::destroyed;
    auto* root = dynamic_cast<CContainerUI*>(s.w.host.FindControl(L"root"));
    ASSERT_NE(root, nullptr);
    root->SetDelayedDestroy(false);
    ASSERT_TRUE(root->Remove(probe));
    EXPECT_EQ(ProbeLabel::destroyed, destroyedBefore + 1);
    EXPECT_FALSE(s.TimerFires(nativeId));
    EXPECT_EQ(s.w.host.TimerCount(), 0u);
}

}  // namespace
