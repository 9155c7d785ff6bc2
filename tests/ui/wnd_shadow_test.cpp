/*
 * Tests CWndShadow, the layered window drawn around an owner window, by swapping its
 * layered-window updater for one that records each update's position, size and pixels and then
 * forwards to the original updater. The suite opens the embedded skin source and context once,
 * initialises the shadow class once per process, and installs the capturing updater; each test
 * starts from an empty capture and has its owner windows destroyed and the message queue drained
 * afterwards. The cases pin exact pixels, how the shadow follows the owner's show state and size,
 * setter ranges, image mode, click-through, subclass removal and destruction, and how CTesselFrame
 * reads shadow attributes from skin markup and reports skins it cannot load.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/embedded_skin_win32.h"
#include "support/skin_source_scope.h"
#include "toolkit/core/ui_png.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_source.h"
#include "ui/tessel_frame_win32.h"
#include "ui/wnd_shadow_win32.h"

namespace {

// What the shadow last handed to the layered-window update: its position and
// a top-down copy of the bitmap selected into the source context.
struct LayeredCapture {
    // Number of updates seen since the last SetUp; tests compare it before and after an action to
    // tell whether that action redrew.
    int calls = 0;
    // Screen position and size as passed to the updater; either stays zero if the caller passed
    // null.
    POINT origin{};
    SIZE size{};
    std::vector<uint32_t> pixels;  // row 0 is the top line

    // Alpha is the top byte of the 32-bit pixel. Rows are indexed with size.cx as the width, which
    // relies on the captured bitmap being as wide as the size passed.
    uint8_t Alpha(int x, int y) const
    {
        return static_cast<uint8_t>(pixels[static_cast<size_t>(y) * size.cx + x] >> 24);
    }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * size.cx + x]; }
};
// Global because the updater is a plain function pointer with no context argument.
LayeredCapture g_Capture;
// The updater in place before the swap, saved so captured calls still update the real window.
CWndShadow::UpdateLayeredWindowFn g_SystemUpdater = nullptr;

BOOL WINAPI CapturingUpdater(HWND window, HDC screen, POINT* origin, SIZE* size, HDC source, POINT* sourcePoint,
                             COLORREF key, BLENDFUNCTION* blend, DWORD flags)
{
    ++g_Capture.calls;
    g_Capture.origin = origin ? *origin : POINT{};
    g_Capture.size = size ? *size : SIZE{};
    DIBSECTION dib{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so another kind of bitmap, or
    // one without bits, leaves the previous pixels in place.
    HGDIOBJ bitmap = ::GetCurrentObject(source, OBJ_BITMAP);
    if (bitmap && ::GetObjectW(bitmap, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBits) {
        const int width = dib.dsBm.bmWidth;
        const int height = dib.dsBm.bmHeight;
        const auto* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
        // A positive biHeight means the rows are stored bottom-up. They are flipped here so row 0
        // is the top: with height 412, y = 0 copies stored row 411.
        const bool bottomUp = dib.dsBmih.biHeight > 0;
        g_Capture.pixels.assign(static_cast<size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width;
            std::copy_n(row, width, &g_Capture.pixels[static_cast<size_t>(y) * width]);
        }
    }
    // Forwarding keeps the shadow window really updated, so window-position checks still hold.
    return g_SystemUpdater(window, screen, origin, size, source, sourcePoint, key, blend, flags);
}

class ShadowTest : public ::testing::Test {
protected:
    // Order matters: the skin source and context come first, then the one allowed Initialize, then
    // the updater swap, which needs the original saved before it is replaced.
    static void SetUpTestSuite()
    {
        s_Source.emplace(L"");
        s_Skin.emplace(QuillonTest::EmbeddedSkinContext());
        // The process's first initialisation; later ones must refuse.
        ASSERT_TRUE(CWndShadow::Initialize(::GetModuleHandleW(nullptr)));
        g_SystemUpdater = CWndShadow::GetLayeredUpdater();
        CWndShadow::SetLayeredUpdater(CapturingUpdater);
    }
    // Resets the context before the source, the reverse of setup.
    static void TearDownTestSuite()
    {
        s_Skin.reset();
        s_Source.reset();
    }
    // The installer's skin context and the archive its windows open, for the
    // suite; the ones before it again after it.
    static inline std::optional<QuillonTest::SkinSourceScope> s_Source;
    static inline std::optional<QuillonTest::SkinContextScope> s_Skin;

    // A fresh capture per test, so call counts and pixels never carry over.
    void SetUp() override { g_Capture = LayeredCapture{}; }
    // IsWindow guards the windows a test already destroyed itself. The pump then runs the messages
    // the destruction queued while the shadows still exist.
    void TearDown() override
    {
        for (HWND window : m_Windows) {
            if (::IsWindow(window)) {
                ::DestroyWindow(window);
            }
        }
        Pump();
    }

    // A plain popup owner at (100, 80).
    HWND MakeOwner(int width, int height, bool visible, bool withRegion = true)
    {
        // Registered once per process by the static initialiser; the class keeps DefWindowProcW,
        // so the only behaviour added to the owner is the shadow's.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"QuillonShadowOwner";
            return ::RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        HWND owner = ::CreateWindowExW(0, L"QuillonShadowOwner", L"owner", WS_POPUP | (visible ? WS_VISIBLE : 0), 100,
                                       80, width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        // A rectangle region over the whole owner; once the call succeeds the system owns the
        // region. WindowWithoutRegionGetsATransparentShadow shows that without it the shadow draws
        // nothing.
        if (withRegion) {
            ::SetWindowRgn(owner, ::CreateRectRgn(0, 0, width, height), FALSE);
        }
        m_Windows.push_back(owner);
        return owner;
    }

    // Drains every message on this thread so queued shows, sizes and destroys reach their windows
    // before the next check.
    static void Pump()
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

    // The same values as the first case of FrameReadsTheShadowFromTheSkin, so those pixel tests
    // measure the skin's shadow.
    static void SkinValues(CWndShadow& shadow)
    {
        shadow.SetSize(6);
        shadow.SetSharpness(10);
        shadow.SetDarkness(20);
        shadow.SetPosition(1, 1);
        shadow.SetColor(0x26003B76u);
    }

    std::vector<HWND> m_Windows;
};

TEST_F(ShadowTest, SecondInitialisationIsRefused)
{
    EXPECT_FALSE(CWndShadow::Initialize(::GetModuleHandleW(nullptr)));
    // The first one's state stands: shadows still work.
    CWndShadow shadow;
    // Initialize was refused above, yet creating a shadow still gives it a window.
    shadow.Create(MakeOwner(100, 60, true));
    EXPECT_NE(shadow.GetShadowWindow(), nullptr);
}

TEST_F(ShadowTest, PixelsOfTheSkinShadowAroundA600By400Window)
{
    CWndShadow shadow;
    SkinValues(shadow);
    HWND owner = MakeOwner(600, 400, true);
    shadow.Create(owner);
    ASSERT_EQ(shadow.GetStatus(), CWndShadow::kEnabled | CWndShadow::kVisible | CWndShadow::kOwnerVisible);
    ASSERT_GE(g_Capture.calls, 1);
    // The bitmap is the owner plus size 6 on each side: 600 + 2 x 6 = 612 and 400 + 12 = 412.
    ASSERT_EQ(g_Capture.size.cx, 612);
    ASSERT_EQ(g_Capture.size.cy, 412);
    // Origin is owner minus size plus offset: 100 - 6 + 1 = 95 and 80 - 6 + 1 = 75.
    EXPECT_EQ(g_Capture.origin.x, 95);  // 5 px left of and above the window
    EXPECT_EQ(g_Capture.origin.y, 75);
    ASSERT_EQ(g_Capture.pixels.size(), 612u * 412u);

    RECT placed{};
    ::GetWindowRect(shadow.GetShadowWindow(), &placed);
    EXPECT_EQ(placed.left, 95);
    EXPECT_EQ(placed.right - placed.left, 612);

    const int y = 205;  // owner line 200
    // The offset of 1 pushes the shadow right: 5 columns (0 to 4) lie left of the owner and 7 (605
    // to 611) right of it, with alpha rising toward the owner on both sides.
    const int left[] = {1, 3, 5, 7, 9};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(g_Capture.Alpha(x, y), left[x]) << "column " << x;
    }
    // Every pixel under the owner must be fully zero, colour included.
    for (int x = 5; x < 605; ++x) {
        ASSERT_EQ(g_Capture.At(x, y), 0u) << "under the window, column " << x;
    }
    const int right[] = {12, 10, 9, 7, 5, 3, 1};
    for (int x = 605; x < 612; ++x) {
        EXPECT_EQ(g_Capture.Alpha(x, y), right[x - 605]) << "column " << x;
    }
    // Column 4 is the alpha 9 pixel; its colour channels are pinned to exact values, so any change
    // in how the colour and alpha combine shows here.
    const uint32_t nine = g_Capture.At(4, y);
    EXPECT_EQ((nine >> 16) & 0xFF, 4u);  // red
    EXPECT_EQ((nine >> 8) & 0xFF, 2u);   // green
    EXPECT_EQ(nine & 0xFF, 0u);          // blue
}

TEST_F(ShadowTest, WindowWithoutRegionGetsATransparentShadow)
{
    CWndShadow shadow;
    SkinValues(shadow);
    shadow.Create(MakeOwner(200, 120, true, false));
    ASSERT_GE(g_Capture.calls, 1);
    // Still sized 212 x 132 (200 + 12, 120 + 12), though every pixel is transparent.
    ASSERT_EQ(g_Capture.pixels.size(), 212u * 132u);
    for (uint32_t pixel : g_Capture.pixels) {
        ASSERT_EQ(pixel, 0u);
    }
}

TEST_F(ShadowTest, FollowsTheOwnerThroughShowMinimiseMaximiseAndSize)
{
    CWndShadow shadow;
    SkinValues(shadow);
    HWND owner = MakeOwner(300, 200, false);
    shadow.Create(owner);
    HWND window = shadow.GetShadowWindow();
    ASSERT_NE(window, nullptr);
    // A hidden owner leaves only kEnabled set and no update made at all.
    EXPECT_EQ(shadow.GetStatus(), CWndShadow::kEnabled);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(g_Capture.calls, 0);

    // Shown: visible at once, drawn at the owner's next paint.
    ::ShowWindow(owner, SW_SHOWNOACTIVATE);
    EXPECT_EQ(shadow.GetStatus(), CWndShadow::kEnabled | CWndShadow::kVisible | CWndShadow::kOwnerVisible);
    EXPECT_TRUE(::IsWindowVisible(window));
    ::InvalidateRect(owner, nullptr, FALSE);
    ::UpdateWindow(owner);
    EXPECT_GE(g_Capture.calls, 1);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool visible;
        bool drawnAtOnce;
    };
    // Minimise and maximise both hide the shadow; restoring and shrinking show it and redraw
    // without waiting for a paint.
    const std::vector<Step> steps = {
        {"minimise", [&] { ::ShowWindow(owner, SW_MINIMIZE); }, false, false},
        {"restore", [&] { ::ShowWindow(owner, SW_RESTORE); }, true, true},
        {"maximise", [&] { ::ShowWindow(owner, SW_MAXIMIZE); }, false, false},
        {"restore again", [&] { ::ShowWindow(owner, SW_RESTORE); }, true, true},
        {"shrink", [&] { ::SetWindowPos(owner, nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); },
         true, true},
        {"hide", [&] { ::ShowWindow(owner, SW_HIDE); }, false, false},
    };
    for (const Step& step : steps) {
        const int before = g_Capture.calls;
        step.act();
        EXPECT_EQ(::IsWindowVisible(window) != FALSE, step.visible) << step.what;
        EXPECT_EQ((shadow.GetStatus() & CWndShadow::kVisible) != 0, step.visible) << step.what;
        // Steps that hide the shadow are not checked for drawing.
        if (step.drawnAtOnce) {
            EXPECT_GT(g_Capture.calls, before) << step.what;
        }
    }
    // After the final hide only kEnabled remains, as before the first show.
    EXPECT_EQ(shadow.GetStatus(), CWndShadow::kEnabled);
}

TEST_F(ShadowTest, GrowingRedrawsAtTheNextPaintShrinkingAtOnce)
{
    CWndShadow shadow;
    SkinValues(shadow);
    HWND owner = MakeOwner(300, 200, true);
    shadow.Create(owner);
    // The size messages so far set the last owner size.
    ::SetWindowPos(owner, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::UpdateWindow(owner);
    Pump();

    int before = g_Capture.calls;
    ::SetWindowPos(owner, nullptr, 0, 0, 360, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // SWP_NOREDRAW keeps the owner from painting, so growing must not redraw yet.
    EXPECT_EQ(g_Capture.calls, before) << "growing waits for the paint";
    ::RedrawWindow(owner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // One redraw at the paint, 360 + 12 = 372 wide.
    EXPECT_EQ(g_Capture.calls, before + 1);
    EXPECT_EQ(g_Capture.size.cx, 372);

    before = g_Capture.calls;
    ::SetWindowPos(owner, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Shrinking redraws during SetWindowPos itself, with no paint: 200 + 12 = 212 wide.
    EXPECT_EQ(g_Capture.calls, before + 1) << "shrinking redraws at once";
    EXPECT_EQ(g_Capture.size.cx, 212);

    // A move only repositions.
    before = g_Capture.calls;
    ::SetWindowPos(owner, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(g_Capture.calls, before);
    RECT placed{};
    ::GetWindowRect(shadow.GetShadowWindow(), &placed);
    // The shadow moves to 40 - 6 + 1 = 35 and 30 - 6 + 1 = 25 with no new pixels.
    EXPECT_EQ(placed.left, 35);
    EXPECT_EQ(placed.top, 25);
}

TEST_F(ShadowTest, SettersRefuseValuesOutOfRange)
{
    CWndShadow shadow;
    struct Case {
        const char* what;
        std::function<bool()> set;
        bool accepted;
    };
    // Size and each position offset allow -20 to 20, sharpness up to 20, darkness up to 255; any
    // colour is taken, and an image file that cannot be read is refused.
    const std::vector<Case> cases = {
        {"size 21", [&] { return shadow.SetSize(21); }, false},
        {"size -21", [&] { return shadow.SetSize(-21); }, false},
        {"size 20", [&] { return shadow.SetSize(20); }, true},
        {"size -20", [&] { return shadow.SetSize(-20); }, true},
        {"sharpness 21", [&] { return shadow.SetSharpness(21); }, false},
        {"sharpness 20", [&] { return shadow.SetSharpness(20); }, true},
        {"darkness 256", [&] { return shadow.SetDarkness(256); }, false},
        {"darkness 255", [&] { return shadow.SetDarkness(255); }, true},
        {"position -20,20", [&] { return shadow.SetPosition(-20, 20); }, true},
        {"position 0,21", [&] { return shadow.SetPosition(0, 21); }, false},
        {"position -21,0", [&] { return shadow.SetPosition(-21, 0); }, false},
        {"any colour", [&] { return shadow.SetColor(0xFFFFFFFFu); }, true},
        {"missing image", [&] { return shadow.SetImage(L"no such image.png", UiRect{}, UiRect{}); }, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(), c.accepted) << c.what;
    }
    // Refused values changed nothing.
    EXPECT_EQ(shadow.GetParams().size, -20);
    EXPECT_EQ(shadow.GetParams().sharpness, 20u);
    EXPECT_EQ(shadow.GetParams().darkness, 255u);
    EXPECT_EQ(shadow.GetParams().xOffset, -20);
    EXPECT_EQ(shadow.GetParams().yOffset, 20);
    EXPECT_FALSE(shadow.HasImage());
}

// Image mode: a nine-slice picture around the owner instead of the computed
// pixels, reaching the margins beyond it, with its centre left out.
TEST_F(ShadowTest, ImageModeDrawsTheNineSliceAroundTheOwner)
{
    // A 30x30 picture: alpha 200 everywhere (premultiplied blue-grey).
    std::vector<uint32_t> picture(30 * 30, 0xC8101820u);
    // The picture is written to a temporary file because SetImage takes a path.
    const std::vector<uint8_t> png = UiPng::Encode(picture.data(), 30, 30);
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"quillon-shadow-image.png";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
    ::CloseHandle(file);

    CWndShadow shadow;
    // With 10 pixels on each side the bitmap is 200 + 20 by 100 + 20 and the origin is 100 - 10,
    // 80 - 10.
    ASSERT_TRUE(shadow.SetImage(path, UiRect{10, 10, 10, 10}, UiRect{0, 0, 0, 0}));
    EXPECT_TRUE(shadow.HasImage());
    shadow.Create(MakeOwner(200, 100, true));
    ASSERT_GE(g_Capture.calls, 1);
    EXPECT_EQ(g_Capture.size.cx, 220);
    EXPECT_EQ(g_Capture.size.cy, 120);
    EXPECT_EQ(g_Capture.origin.x, 90);  // margins.left beyond the owner
    EXPECT_EQ(g_Capture.origin.y, 70);
    // Owner pixels span columns 10 to 209 and rows 10 to 109, so (5,60) is in the left border,
    // (110,115) in the bottom border and (110,60) under the owner.
    EXPECT_GT(g_Capture.Alpha(5, 60), 0) << "the left border";
    EXPECT_GT(g_Capture.Alpha(110, 115), 0) << "the bottom border";
    EXPECT_EQ(g_Capture.At(110, 60), 0u) << "the hole under the owner";
    ::DeleteFileW(path.c_str());
}

TEST_F(ShadowTest, ClicksPassThroughAndNeverActivate)
{
    CWndShadow shadow;
    shadow.Create(MakeOwner(100, 60, true));
    HWND window = shadow.GetShadowWindow();
    ASSERT_NE(window, nullptr);
    const LONG exStyle = ::GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle & WS_EX_TRANSPARENT);
    // The shadow answers a mouse activation with no activation, so clicking it never takes focus
    // from the owner.
    EXPECT_EQ(::SendMessageW(window, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    // The last window made is this test's owner, which also owns the shadow window.
    EXPECT_EQ(::GetWindow(window, GW_OWNER), m_Windows.back());
}

TEST_F(ShadowTest, OwnerOutlivingItsShadowGetsItsProcedureBack)
{
    HWND owner = MakeOwner(160, 90, true);
    const auto original = ::GetWindowLongPtrW(owner, GWLP_WNDPROC);
    auto shadow = std::make_unique<CWndShadow>();
    shadow->Create(owner);
    // Create replaces the owner's window procedure to watch its messages; destroying the shadow
    // must put the first one back.
    EXPECT_NE(::GetWindowLongPtrW(owner, GWLP_WNDPROC), original);
    shadow.reset();
    EXPECT_EQ(::GetWindowLongPtrW(owner, GWLP_WNDPROC), original);
    // Messages that the shadow would have handled reach nothing freed.
    ::SetWindowPos(owner, nullptr, 10, 10, 120, 70, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(owner, SW_HIDE);
    ::ShowWindow(owner, SW_SHOWNOACTIVATE);
    ::RedrawWindow(owner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ::DestroyWindow(owner);
    Pump();
    EXPECT_FALSE(::IsWindow(owner));

    // A new shadow for a new window with the same list works as the first.
    CWndShadow again;
    again.Create(MakeOwner(80, 40, true));
    EXPECT_NE(again.GetShadowWindow(), nullptr);
}

// The shadow window goes with its owner, and the shadow forgets the handle instead of keeping a
// dead one.
TEST_F(ShadowTest, DestroyingTheOwnerDestroysTheShadowWindow)
{
    CWndShadow shadow;
    HWND owner = MakeOwner(100, 60, true);
    shadow.Create(owner);
    HWND window = shadow.GetShadowWindow();
    ASSERT_TRUE(::IsWindow(window));
    ::DestroyWindow(owner);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(shadow.GetShadowWindow(), nullptr);
}

// --- the frame: the skin's window attributes switch and tune the shadow -----

class MarkupFrame : public CTesselFrame {
public:
    // Hands the markup string as the skin file of a File-type record, so each case builds a window
    // from text without a file.
    explicit MarkupFrame(const std::wstring& markup) : CTesselFrame(Record(markup)) {}
    static TesselFrameRecord Record(const std::wstring& markup)
    {
        TesselFrameRecord record;
        record.resourceType = UiResourceType::File;
        record.skinFile = markup;  // markup text is built as it is
        record.className = L"QuillonShadowFrame";
        return record;
    }
};

TEST_F(ShadowTest, FrameReadsTheShadowFromTheSkin)
{
    struct Case {
        const wchar_t* attributes;
        bool shadow;
        int size;
        unsigned sharpness;
        unsigned darkness;
        int x;
        int y;
        uint32_t color;
    };
    // Unset or refused attributes keep the defaults: size 0, sharpness 5, darkness 150, position
    // 5,5, colour 0. Only true in any case switches the shadow on ("1" does not), size 6 is not
    // applied when the shadow stays off, a colour needs no '#', and "#12zz" gives 0x12.
    const Case cases[] = {
        {L"showshadow=\"true\" shadowsize=\"6\" shadowsharpness=\"10\" shadowdarkness=\"20\" "
         L"shadowposition=\"1,1\" shadowcolor=\"#26003B76\"",
         true, 6, 10, 20, 1, 1, 0x26003B76u},
        {L"showshadow=\"TRUE\" shadowsize=\"21\" shadowposition=\"-20,20\" shadowcolor=\"FFEDF0F4\"", true, 0, 5, 150,
         -20, 20, 0xFFEDF0F4u},
        {L"showshadow=\"1\" shadowsize=\"6\"", false, 0, 5, 150, 5, 5, 0},
        {L"shadowsize=\"6\"", false, 0, 5, 150, 5, 5, 0},
        {L"showshadow=\"true\" shadowdarkness=\"300\" shadowsharpness=\"-1\" shadowcolor=\"#12zz\"", true, 0, 5, 150, 5,
         5, 0x12u},
    };
    for (const Case& c : cases) {
        const std::wstring markup = std::wstring(L"<Window size=\"120,80\" ") + c.attributes +
                                    L"><VerticalLayout bkcolor=\"#FFFFFFFF\" /></Window>";
        MarkupFrame frame(markup);
        ASSERT_TRUE(frame.Create(nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 10, 10, 120, 80)) << c.attributes;
        CWndShadow& shadow = frame.GetShadow();
        EXPECT_EQ(shadow.GetShadowWindow() != nullptr, c.shadow) << c.attributes;
        EXPECT_EQ(shadow.GetParams().size, c.size) << c.attributes;
        EXPECT_EQ(shadow.GetParams().sharpness, c.sharpness) << c.attributes;
        EXPECT_EQ(shadow.GetParams().darkness, c.darkness) << c.attributes;
        EXPECT_EQ(shadow.GetParams().xOffset, c.x) << c.attributes;
        EXPECT_EQ(shadow.GetParams().yOffset, c.y) << c.attributes;
        EXPECT_EQ(shadow.GetParams().color, c.color) << c.attributes;
        // The frame drops the caption and maximise box.
        EXPECT_EQ(::GetWindowLongW(frame.GetHWND(), GWL_STYLE) & (WS_CAPTION | WS_MAXIMIZEBOX), 0);
        ::DestroyWindow(frame.GetHWND());
        // The destroy's messages are run before the next case builds another frame.
        Pump();
    }
}

TEST_F(ShadowTest, EscapeDoesNothingInAFrame)
{
    MarkupFrame frame(L"<Window size=\"120,80\"><VerticalLayout bkcolor=\"#FFFFFFFF\" /></Window>");
    ASSERT_TRUE(frame.Create(nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 10, 10, 120, 80));
    HWND window = frame.GetHWND();
    ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The host gets the first look at each message, as a real message loop does; Escape or
        // Return must not close the frame.
        if (!CWindowHostUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    Pump();
    EXPECT_TRUE(::IsWindow(window));
    ::DestroyWindow(window);
}

}  // namespace

namespace {

// A skin that cannot be had ends in the skin failure handler (by default the
// "加载资源文件失败" box and exit code 1), never in an empty frame.
std::vector<std::wstring> g_SkinFailures;
// Records the error in place of the default failure box and exit, so the test can count reports.
void RecordSkinFailure(WindowImplBase* /*window*/, const std::wstring& error)
{
    g_SkinFailures.push_back(error);
}

TEST(FrameSkinFailure, MissingArchiveOrSkinFileReachesTheFailureHandler)
{
    const QuillonTest::SkinFailureHandlerScope failures(RecordSkinFailure);
    struct Case {
        const char* what;
        int archiveId;
        const wchar_t* skinFile;
    };
    // Each case loses the skin a different way: an unknown archive id, id 0, an archive without
    // this file, and the right archive with a file it lacks.
    const Case cases[] = {
        {"no archive resource", 999, L"MessageBox2Wnd.xml"},
        {"no archive named", 0, L"MessageBox2Wnd.xml"},
        {"the archive of 148 lacks the skin file", QUILLON_SKIN_ARCHIVE_150_ID, L"MessageBox2Wnd.xml"},
        {"no such skin file", QUILLON_SKIN_ARCHIVE_ID, L"NoSuchWnd.xml"},
    };
    for (const Case& c : cases) {
        g_SkinFailures.clear();
        // A new source scope per case makes the archive be read again under that case's context.
        const QuillonTest::SkinSourceScope source(L"");  // read the resource again
        UiSkinContext context = QuillonTest::EmbeddedSkinContext();
        context.archiveId = c.archiveId;
        const QuillonTest::SkinContextScope skin(context);
        CTesselFrame frame(TesselFrameRecord::ForSkinFile(c.skinFile));
        frame.Create(nullptr, L"frame", WS_POPUP, 0, 0, 0, 100, 100);
        // Exactly one report and no root control: a failed skin never leaves an empty frame.
        EXPECT_EQ(g_SkinFailures.size(), 1u) << c.what;
        EXPECT_EQ(frame.GetHost().GetRoot(), nullptr) << c.what;
        // The window may not exist after a failed skin, so it is destroyed only if it is there.
        if (frame.GetHWND()) {
            ::DestroyWindow(frame.GetHWND());
        }
    }
}

}  // namespace
