/*
 * Tests the GIF animation control: first its pure helpers DelayFor and NextFrame, then a live
 * control loaded from fixture GIFs under the test binary's directory. Playback runs on the host
 * timer kFrameTimer. Each tick advances the frame index and re-arms the timer with the new frame's
 * delay, which the test observes by pumping messages and sampling pixel (1,1). Hiding the control
 * stops playback and rewinds to frame 0, and showing it resumes playback. Assigning a new bkimage
 * stops playback and defers loading to the next paint. A GIF without frames must neither play nor
 * divide by zero.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/controls/ui_gif_anim_win32.h"
#include "toolkit/controls/ui_vertical_layout_win32.h"
#include "toolkit/host_window.h"

namespace {

using ToolkitTest::HostWindow;

std::wstring Fixture(const wchar_t* name)
{
    // Fixtures are resolved relative to the test binary's directory, not the working directory.
    return QuillonTest::BinDir() + L"/fixtures/gif/" + name;
}

TEST(UiGifAnim, DelaysAndFrameStepsNeverLeaveTheirLists)
{
    // Each row maps a delay list and a frame to milliseconds. A list entry is multiplied by 10 (10
    // gives 100, 5 gives 50), while a zero entry, a frame past the end of the list or an empty
    // list all give 100.
    const struct {
        std::vector<UINT> delays;
        UINT frame;
        UINT ms;
    } delays[] = {
        {{10, 5, 0}, 0, 100}, {{10, 5, 0}, 1, 50}, {{10, 5, 0}, 2, 100},  // 0 shows for 100 ms
        {{10, 5}, 2, 100},                                                // fewer delays than frames
        {{}, 0, 100},                                                     // no delay list at all
    };
    for (const auto& row : delays) {
        EXPECT_EQ(CGifAnimUI::DelayFor(row.delays, row.frame), row.ms) << row.frame;
    }
    // Wraps modulo the frame count: 2 of 3 goes to 0, and a single frame stays at 0.
    EXPECT_EQ(CGifAnimUI::NextFrame(0, 3), 1u);
    EXPECT_EQ(CGifAnimUI::NextFrame(2, 3), 0u);
    EXPECT_EQ(CGifAnimUI::NextFrame(0, 1), 0u);
    EXPECT_EQ(CGifAnimUI::NextFrame(5, 0), 0u);  // no frames: no division
}

TEST(UiGifAnim, FramesAdvanceWithTheirDelaysAndHidingRewinds)
{
    HostWindow w(40, 40);
    auto* root = new CVerticalLayoutUI;
    auto* gif = new CGifAnimUI;
    gif->SetName(L"gif");
    gif->ApplyAttribute(L"bkimage", Fixture(L"anim.gif"));
    gif->ApplyAttribute(L"autoplay", L"true");
    gif->ApplyAttribute(L"autosize", L"true");
    root->Add(gif);
    ASSERT_TRUE(w.host.AttachDialog(root));
    ASSERT_TRUE(gif->IsLoaded());
    EXPECT_EQ(gif->ClassTag(), L"GifAnim");
    EXPECT_EQ(gif->QueryFacet(L"GifAnim"), gif);
    EXPECT_EQ(gif->GetFrameCount(), 3u);
    // Autosize takes the fixed size from the 4x4 image.
    EXPECT_EQ(gif->GetFixedWidth(), 4);
    EXPECT_EQ(gif->GetFixedHeight(), 4);
    EXPECT_TRUE(gif->IsPlaying());
    // A nonzero native timer id shows that autoplay armed the timer as soon as the control was
    // attached.
    EXPECT_NE(w.host.GetNativeTimerId(gif, CGifAnimUI::kFrameTimer), 0u);
    w.Paint();

    // Each timer tick moves one frame on and re-arms with that frame's delay.
    std::vector<std::pair<UINT, UINT>> steps;
    std::set<uint32_t> colours;
    UINT last = gif->GetFrameIndex();
    // The predicate runs on each pump pass. UpdateWindow forces the pending paint so that pixel
    // (1,1) shows the current frame, and each change of frame is recorded with the delay just
    // armed.
    ASSERT_TRUE(w.PumpUntil(
        [&] {
            UpdateWindow(w.window);
            colours.insert(w.Pixel(1, 1));
            if (gif->GetFrameIndex() != last) {
                last = gif->GetFrameIndex();
                steps.emplace_back(last, gif->CurrentDelay());
            }
            return steps.size() >= 4;
        },
        5000));
    // Starting from frame 0, four ticks visit 1, 2, 0 and 1 again, each paired with its own delay.
    const std::vector<std::pair<UINT, UINT>> expected = {{1, 50}, {2, 100}, {0, 100}, {1, 50}};
    EXPECT_EQ(steps, expected);
    // Each of the three frames is a different solid colour, so seeing all three proves every frame
    // was painted.
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFF0000u, 0x00FF00u, 0x0000FFu}));

    gif->SetVisible(false);
    EXPECT_FALSE(gif->IsPlaying());
    EXPECT_EQ(gif->GetFrameIndex(), 0u);
    // 300 ms is longer than the longest delay of 100 ms, so any tick still armed would have moved
    // the frame.
    w.PumpUntil([] { return false; }, 300);  // longer than any delay: no tick comes
    EXPECT_EQ(gif->GetFrameIndex(), 0u);
    gif->SetVisible(true);
    EXPECT_TRUE(gif->IsPlaying());

    // A new image stops the animation and loads at the next painting.
    gif->ApplyAttribute(L"bkimage", Fixture(L"missing.gif"));
    EXPECT_FALSE(gif->IsPlaying());
    EXPECT_FALSE(gif->IsLoaded());
    w.Paint();
    EXPECT_FALSE(gif->IsLoaded());
}

TEST(UiGifAnim, AnImageWithoutFramesIsSafe)
{
    HostWindow w(40, 40);
    auto* root = new CVerticalLayoutUI;
    auto* gif = new CGifAnimUI;
    gif->ApplyAttribute(L"bkimage", Fixture(L"noframes.gif"));
    gif->ApplyAttribute(L"autoplay", L"true");
    root->Add(gif);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    EXPECT_EQ(gif->GetFrameCount(), 0u);
    // Either the decoder refuses it (nothing to play) or the timer ticks
    // without a frame to move to; neither divides by zero.
    gif->Play();
    // A decoder that refuses the image leaves playback off, and a loaded image starts playing, so
    // the two flags must agree.
    EXPECT_EQ(gif->IsPlaying(), gif->IsLoaded());
    // Pumps for 350 ms with forced paints so that any armed ticks run against zero frames.
    w.PumpUntil(
        [&] {
            UpdateWindow(w.window);
            return false;
        },
        350);
    EXPECT_EQ(gif->GetFrameIndex(), 0u);
    gif->Stop();
    EXPECT_FALSE(gif->IsPlaying());
}

}  // namespace
