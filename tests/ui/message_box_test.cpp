/*
 * Tests the modal message box by driving it from a thread timer that fires inside the box's own
 * modal loop. Each Answer call resets the global Script, starts a 20 ms timer that runs Drive, and
 * calls CMessageBoxWnd::Show, which returns only once the scripted steps have closed the box.
 * Drive waits until a window of the box's class is found and laid out, records what it sees once
 * into Sight, then posts one step per tick. Skins are written to a temp folder that the boxes read
 * from, and Counted controls track how many built controls are still alive. Nested boxes use a
 * second global, Nesting, with its own staged timer procedure.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fixtures/message_box_skins.h"
#include "support/skin_context_scope_win32.h"
#include "support/skin_source_scope.h"
#include "support/temp_dir.h"
#include "toolkit/controls/ui_vertical_layout_win32.h"
#include "toolkit/markup/skin_source.h"
#include "toolkit/window/skin_builder_win32.h"
#include "ui/message_box_wnd_win32.h"

namespace {

// Controls that count how many of them are alive.
int g_LiveControls = 0;

// Each construction adds one to g_LiveControls and each destruction takes one away, so a count
// back at 0 means every Counted control built so far has been destroyed.
class Counted : public CControlUI {
public:
    Counted() { ++g_LiveControls; }
    ~Counted() override { --g_LiveControls; }
};

class CountedVBox : public CVerticalLayoutUI {
public:
    CountedVBox() { ++g_LiveControls; }
    ~CountedVBox() override { --g_LiveControls; }
};

// Registered with the skin builder in SetUp and removed in TearDown. Any name other than the two
// shown gives nullptr, so only these two elements are made here.
CControlUI* CreateCounted(const wchar_t* name)
{
    const std::wstring element(name);
    if (element == L"Counted") {
        return new Counted;
    }
    if (element == L"CountedVBox") {
        return new CountedVBox;
    }
    return nullptr;
}

// What the box's user does, one step per timer tick.
struct Step {
    // kind decides which field is read: control for Click, key for Key, and neither for
    // SystemClose.
    enum Kind { Click, Key, SystemClose } kind;
    const wchar_t* control = nullptr;  // Click
    WPARAM key = 0;                    // Key
};

// Everything the driving timer sees of a shown box.
struct Sight {
    // Every field except timedOut is filled on the first tick that finds the box shown. timedOut
    // is set when the tick limit is passed or when a Click names a control the box lacks.
    bool boxSeen = false;
    bool ownerDisabled = false;
    std::wstring title;
    std::wstring caption;  // "captionLbl", "textLbl" and "noteLbl" as shown
    std::wstring text;
    std::wstring note;
    LONG style = 0;
    LONG exStyle = 0;
    RECT box{};
    bool timedOut = false;
};

// The timer procedure has no context argument: one script at a time.
struct Script {
    // next is the index of the step to post on the coming tick. ticks counts every call of Drive,
    // including the calls made before the box has appeared.
    std::wstring boxClass;
    std::vector<Step> steps;
    size_t next = 0;
    int ticks = 0;
    Sight sight;
} g_Script;

std::wstring TextOf(CWindowHostUI& host, const wchar_t* name)
{
    CControlUI* control = host.FindControl(name);
    // "(none)" for a missing control lets a test tell a label the skin lacks apart from a label
    // that shows empty text.
    return control ? control->GetText() : L"(none)";
}

// The box of a window class once it is shown and laid out, else null.
CMessageBoxWnd* ShownBox(const std::wstring& boxClass)
{
    // The window class is enough to find the box because only one box of a class is open at a
    // time. The result is null until the root has a non-empty position, so no click is aimed at an
    // unlaid-out rectangle.
    HWND box = ::FindWindowW(boxClass.c_str(), nullptr);
    // The window object is in the window's user data.
    auto* wnd =
        box ? dynamic_cast<CMessageBoxWnd*>(reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(box, GWLP_USERDATA)))
            : nullptr;
    if (!wnd || !wnd->GetHost().GetRoot() || wnd->GetHost().GetRoot()->GetPos().IsEmpty()) {
        return nullptr;
    }
    return wnd;
}

// Presses and releases the mouse over a control of a shown box; false when
// the box has no such control.
bool PostClick(CMessageBoxWnd& box, const wchar_t* control)
{
    // The click lands at the centre of the control, for example at (60,40) for the rectangle
    // (10,20)-(110,60). The messages are posted, not sent, so the box handles them in its own loop
    // after the timer callback returns.
    CControlUI* target = box.GetHost().FindControl(control);
    if (!target) {
        return false;
    }
    const UiRect pos = target->GetPos();
    const LPARAM at = MAKELPARAM((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
    ::PostMessageW(box.GetHWND(), WM_MOUSEMOVE, 0, at);
    ::PostMessageW(box.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(box.GetHWND(), WM_LBUTTONUP, 0, at);
    return true;
}

// Runs inside the box's modal loop (a thread timer fires in any loop).
void CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD)
{
    // Entered through the thread timer that Answer sets, from whatever message loop is running,
    // which while Show blocks is the box's modal loop.
    Script& s = g_Script;
    HWND box = ::FindWindowW(s.boxClass.c_str(), nullptr);
    // 250 ticks at the 20 ms period that Answer sets is about five seconds, after which the box is
    // closed so that Show returns.
    if (++s.ticks > 250) {
        // Something went wrong: end the box rather than hang the test.
        s.sight.timedOut = true;
        if (box) {
            ::PostMessageW(box, WM_CLOSE, 99, 0);
        }
        return;
    }
    CMessageBoxWnd* wnd = ShownBox(s.boxClass);
    if (!wnd) {
        return;  // not shown and laid out yet
    }
    CWindowHostUI& host = wnd->GetHost();
    // Recorded only once and before any step is posted, so Sight describes the box as it first
    // appeared and not after a click has changed it.
    if (!s.sight.boxSeen) {
        s.sight.boxSeen = true;
        HWND owner = ::GetWindow(box, GW_OWNER);
        s.sight.ownerDisabled = owner && !::IsWindowEnabled(owner);
        // GetWindowTextW writes at most 63 characters plus the terminator into this buffer.
        wchar_t title[64] = {};
        ::GetWindowTextW(box, title, 64);
        s.sight.title = title;
        s.sight.caption = TextOf(host, L"captionLbl");
        s.sight.text = TextOf(host, L"textLbl");
        s.sight.note = TextOf(host, L"noteLbl");
        s.sight.style = ::GetWindowLongW(box, GWL_STYLE);
        s.sight.exStyle = ::GetWindowLongW(box, GWL_EXSTYLE);
        ::GetWindowRect(box, &s.sight.box);
    }
    // With no steps left the timer keeps ticking without acting. A box that stays open is then
    // ended by the tick limit.
    if (s.next >= s.steps.size()) {
        return;
    }
    // Only one step runs per tick, so two Escape keys and a click take three ticks, each separate
    // from the next.
    const Step& step = s.steps[s.next++];
    switch (step.kind) {
    case Step::Click:
        // A missing control would leave the box waiting forever, so it is closed at once and the
        // run is marked as failed.
        if (!PostClick(*wnd, step.control)) {
            s.sight.timedOut = true;
            ::PostMessageW(box, WM_CLOSE, 99, 0);
        }
        return;
    case Step::Key:
        ::PostMessageW(box, WM_KEYDOWN, step.key, 1);
        ::PostMessageW(box, WM_KEYUP, step.key, 0xC0000001);
        return;
    case Step::SystemClose:
        ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
}

// The static lambda registers the window class once per process and its result is not checked.
// Each call still creates a new visible 500×400 window at (100,100).
HWND MakeOwner()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuillonBoxOwner";
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return ::CreateWindowExW(0, L"QuillonBoxOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400,
                             nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// SetUp writes both skins, registers the creator and makes the owner. TearDown undoes the
// registration and destroys the owner. m_Dir is declared before m_Source so that it exists when
// m_Source reads its path.
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_Dir.WriteFile(L"QuestionBox.xml", MessageBoxSkins::kQuestion);
        m_Dir.WriteFile(L"NoticeBox.xml", MessageBoxSkins::kNotice);
        CSkinBuilder::RegisterCreator(&CreateCounted);
        m_Owner = MakeOwner();
        ASSERT_NE(m_Owner, nullptr);
    }
    void TearDown() override
    {
        CSkinBuilder::UnregisterCreator(&CreateCounted);
        if (m_Owner) {
            ::DestroyWindow(m_Owner);
        }
    }

    // Shows the box of skinFile, answered by steps, and returns its result.
    int Answer(const wchar_t* skinFile, std::vector<Step> steps, const wchar_t* text = nullptr,
               const wchar_t* caption = nullptr)
    {
        // The timer is created with a null window handle, which makes it a thread timer. Its ticks
        // reach Drive through Show's modal loop. Resetting g_Script first keeps steps and Sight
        // from an earlier box out of this run, and after Show returns g_Script still holds that
        // box's Sight for the caller.
        TesselFrameRecord record = TesselFrameRecord::ForSkinFile(skinFile);
        record.resourceType = UiResourceType::File;  // from the folder above
        g_Script = Script{};
        g_Script.boxClass = record.className;
        g_Script.steps = std::move(steps);
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &Drive);
        // Show blocks until the box closes. Its result is what the closing step decided.
        const int result = CMessageBoxWnd::Show(text, caption, m_Owner, record);
        ::KillTimer(nullptr, timer);
        EXPECT_FALSE(g_Script.sight.timedOut);
        EXPECT_TRUE(g_Script.sight.boxSeen);
        return result;
    }

    QuillonTest::TempDir m_Dir;
    // The boxes read the skins written here, not the product's archive.
    const QuillonTest::SkinSourceScope m_Source{m_Dir.Path()};
    // A skin that cannot be built fails the test instead of ending the process.
    const QuillonTest::SkinFailureHandlerScope m_Failures{[](WindowImplBase*, const std::wstring& error) {
        ADD_FAILURE() << "skin failure: " << testing::PrintToString(error);
    }};
    HWND m_Owner = nullptr;
};

// Clicking the title bar's close button gives kResultOther, while the system close gives
// kResultCancel. Escape and Return leave the box open, which the later click proves by still
// finding it. After every case the box's class must be gone and the owner enabled again.
TEST_F(MessageBoxTest, TheButtonThatClosesDecidesTheResult)
{
    const struct {
        const char* name;
        const wchar_t* skin;
        std::vector<Step> steps;
        int result;
    } cases[] = {
        {"ok", L"QuestionBox.xml", {{Step::Click, L"okBtn"}}, CMessageBoxWnd::kResultOk},
        {"cancel", L"QuestionBox.xml", {{Step::Click, L"cancelBtn"}}, CMessageBoxWnd::kResultCancel},
        {"title bar close", L"QuestionBox.xml", {{Step::Click, L"closebtn"}}, CMessageBoxWnd::kResultOther},
        {"system close", L"QuestionBox.xml", {{Step::SystemClose}}, CMessageBoxWnd::kResultCancel},
        {"another button, then system close",
         L"QuestionBox.xml",
         {{Step::Click, L"helpBtn"}, {Step::SystemClose}},
         CMessageBoxWnd::kResultOther},
        {"escape answers nothing",
         L"QuestionBox.xml",
         {{Step::Key, nullptr, VK_ESCAPE}, {Step::Key, nullptr, VK_ESCAPE}, {Step::Click, L"okBtn"}},
         CMessageBoxWnd::kResultOk},
        {"enter answers nothing either",
         L"QuestionBox.xml",
         {{Step::Key, nullptr, VK_RETURN}, {Step::Key, nullptr, VK_RETURN}, {Step::Click, L"cancelBtn"}},
         CMessageBoxWnd::kResultCancel},
        {"escape, then cancel",
         L"QuestionBox.xml",
         {{Step::Key, nullptr, VK_ESCAPE}, {Step::Click, L"cancelBtn"}},
         CMessageBoxWnd::kResultCancel},
        {"notice ok", L"NoticeBox.xml", {{Step::Click, L"okBtn"}}, CMessageBoxWnd::kResultOk},
        {"notice title bar close", L"NoticeBox.xml", {{Step::Click, L"closebtn"}}, CMessageBoxWnd::kResultOther},
        {"notice system close", L"NoticeBox.xml", {{Step::SystemClose}}, CMessageBoxWnd::kResultCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answer(c.skin, c.steps), c.result);
        EXPECT_TRUE(g_Script.sight.ownerDisabled) << "the owner is disabled while the box is shown";
        EXPECT_TRUE(::IsWindowEnabled(m_Owner)) << "and enabled once it is gone";
        EXPECT_EQ(::FindWindowW(g_Script.boxClass.c_str(), nullptr), nullptr);
    }
}

// A null text or caption keeps what the skin's label already shows. Given text with no label to
// hold it shows nowhere, and the notice skin's own noteLbl stays as written.
TEST_F(MessageBoxTest, CaptionAndTextGoOnlyWhereTheLabelsAre)
{
    const struct {
        const char* name;
        const wchar_t* skin;
        const wchar_t* text;
        const wchar_t* caption;
        std::wstring shownText, shownCaption, shownNote;
    } cases[] = {
        {"both given", L"QuestionBox.xml", L"正在运行，请先关闭", L"提示", L"正在运行，请先关闭", L"提示", L"(none)"},
        {"none given", L"QuestionBox.xml", nullptr, nullptr, L"skin text", L"skin caption", L"(none)"},
        {"text only", L"QuestionBox.xml", L"only text", nullptr, L"only text", L"skin caption", L"(none)"},
        {"no such labels", L"NoticeBox.xml", L"lost text", L"lost caption", L"(none)", L"(none)", L"fixed note"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answer(c.skin, {{Step::Click, L"okBtn"}}, c.text, c.caption), CMessageBoxWnd::kResultOk);
        EXPECT_EQ(g_Script.sight.text, c.shownText);
        EXPECT_EQ(g_Script.sight.caption, c.shownCaption);
        EXPECT_EQ(g_Script.sight.note, c.shownNote);
    }
}

// A single box closed from the system menu, inspected through the Sight taken on its first shown
// tick.
TEST_F(MessageBoxTest, ABoxIsABorderlessOwnedWindowCentredOnItsOwner)
{
    EXPECT_EQ(Answer(L"QuestionBox.xml", {{Step::SystemClose}}), CMessageBoxWnd::kResultCancel);
    const Sight& sight = g_Script.sight;
    EXPECT_EQ(sight.title, L"消息框");
    EXPECT_EQ(sight.style & 0x00C10000, 0) << "no caption, no maximise box";
    EXPECT_EQ(sight.style & 0x06000000, 0x06000000) << "clips siblings and children";
    EXPECT_EQ(sight.style & WS_VISIBLE, WS_VISIBLE);
    EXPECT_EQ(sight.exStyle & WS_EX_TOPMOST, 0);
    EXPECT_EQ(sight.box.right - sight.box.left, 300);
    EXPECT_EQ(sight.box.bottom - sight.box.top, 160);
    RECT owner{};
    ::GetWindowRect(m_Owner, &owner);
    // The tolerance of 1 covers the integer halving of odd widths on either window.
    EXPECT_NEAR((sight.box.left + sight.box.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((sight.box.top + sight.box.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
}

// A box asked from inside another, both owned by the same window: the inner
// one is box B, the outer one box A. One at a time, as the timer has no context.
struct Nesting {
    // stage runs WaitOuter, WaitInner, InnerClosing, InnerGone, OuterClosing. Box B's closing step
    // is innerClose. The flags and innerResult keep what each stage observed, for the test to
    // check after box A returns.
    HWND owner = nullptr;
    std::wstring outerClass;
    TesselFrameRecord inner;
    Step innerClose;
    enum Stage { WaitOuter, WaitInner, InnerClosing, InnerGone, OuterClosing } stage = WaitOuter;
    int ticks = 0;
    bool timedOut = false;
    bool ownerDisabledWithBoth = false;
    int innerResult = -1;
    bool outerOpenAfterInner = false;
    bool outerActiveAfterInner = false;
    bool ownerDisabledAfterInner = false;
} g_Nesting;

// Reached from both modal loops. While one call sits blocked in Show for box B, the same timer
// enters this function again from B's loop and finds stage WaitInner.
void CALLBACK DriveNested(HWND, UINT, UINT_PTR, DWORD)
{
    Nesting& n = g_Nesting;
    if (++n.ticks > 250) {
        n.timedOut = true;
        // On timeout the inner box is posted a close first and then the outer one, so both Show
        // calls return.
        for (const std::wstring& boxClass : {n.inner.className, n.outerClass}) {
            if (HWND box = ::FindWindowW(boxClass.c_str(), nullptr)) {
                ::PostMessageW(box, WM_CLOSE, 99, 0);
            }
        }
        return;
    }
    switch (n.stage) {
    case Nesting::WaitOuter:
        if (!ShownBox(n.outerClass)) {
            return;
        }
        // Box A asks box B; this timer drives B from inside B's loop.
        n.stage = Nesting::WaitInner;
        n.innerResult = CMessageBoxWnd::Show(L"inner", nullptr, n.owner, n.inner);
        // Read after B has gone but while this call still runs inside A's loop, so A should still
        // be open, active and keeping the owner disabled.
        n.outerOpenAfterInner = ::FindWindowW(n.outerClass.c_str(), nullptr) != nullptr;
        n.outerActiveAfterInner = ::GetActiveWindow() == ::FindWindowW(n.outerClass.c_str(), nullptr);
        n.ownerDisabledAfterInner = !::IsWindowEnabled(n.owner);
        // The next tick, back in A's loop, finds InnerGone and clicks A's okBtn.
        n.stage = Nesting::InnerGone;
        return;
    case Nesting::WaitInner:
        if (CMessageBoxWnd* inner = ShownBox(n.inner.className)) {
            // Read while both boxes are open, before B is asked to close.
            n.ownerDisabledWithBoth = !::IsWindowEnabled(n.owner);
            n.stage = Nesting::InnerClosing;
            if (n.innerClose.kind == Step::SystemClose) {
                ::PostMessageW(inner->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
            } else {
                // The result of PostClick is ignored. A control missing from B leaves the stage at
                // InnerClosing until the tick limit closes both boxes.
                PostClick(*inner, n.innerClose.control);
            }
        }
        return;
    case Nesting::InnerGone:
        if (CMessageBoxWnd* outer = ShownBox(n.outerClass)) {
            n.stage = Nesting::OuterClosing;
            PostClick(*outer, L"okBtn");
        }
        return;
    case Nesting::InnerClosing:
    // These stages only wait for a posted close to end a box. Show's return then moves the stage
    // on, or ends the test.
    case Nesting::OuterClosing:
        return;
    }
}

// Each case runs box B inside box A, then a single box, to show the owner's enabled state is given
// back correctly after nesting.
TEST_F(MessageBoxTest, TheOwnerComesBackOnlyWithTheLastOfNestedBoxes)
{
    const struct {
        const char* name;
        Step innerClose;
        int innerResult;
    } cases[] = {
        {"inner box answered", {Step::Click, L"okBtn"}, CMessageBoxWnd::kResultOk},
        {"inner box closed from the system menu", {Step::SystemClose}, CMessageBoxWnd::kResultCancel},
        {"inner box closed by its title bar", {Step::Click, L"closebtn"}, CMessageBoxWnd::kResultOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TesselFrameRecord outer = TesselFrameRecord::ForSkinFile(L"QuestionBox.xml");
        outer.resourceType = UiResourceType::File;
        g_Nesting = Nesting{};
        g_Nesting.owner = m_Owner;
        g_Nesting.outerClass = outer.className;
        g_Nesting.inner = TesselFrameRecord::ForSkinFile(L"NoticeBox.xml");
        g_Nesting.inner.resourceType = UiResourceType::File;
        g_Nesting.innerClose = c.innerClose;
        // The same timer serves both boxes, and its ticks keep counting across them toward one
        // shared limit of 250.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &DriveNested);
        const int outerResult = CMessageBoxWnd::Show(L"outer", nullptr, m_Owner, outer);
        ::KillTimer(nullptr, timer);
        const Nesting& n = g_Nesting;
        ASSERT_FALSE(n.timedOut);
        EXPECT_EQ(n.stage, Nesting::OuterClosing);
        EXPECT_TRUE(n.ownerDisabledWithBoth);
        EXPECT_EQ(n.innerResult, c.innerResult);
        EXPECT_TRUE(n.outerOpenAfterInner);
        EXPECT_TRUE(n.ownerDisabledAfterInner) << "box A is still open on the owner";
        EXPECT_TRUE(n.outerActiveAfterInner) << "box A takes the keyboard again";
        EXPECT_EQ(outerResult, CMessageBoxWnd::kResultOk);
        EXPECT_TRUE(::IsWindowEnabled(m_Owner)) << "the last box is gone";

        // Nothing of the nesting stays behind: a single box afterwards gives
        // the owner back as before.
        EXPECT_EQ(Answer(L"NoticeBox.xml", {{Step::Click, L"okBtn"}}), CMessageBoxWnd::kResultOk);
        EXPECT_TRUE(g_Script.sight.ownerDisabled);
        EXPECT_TRUE(::IsWindowEnabled(m_Owner));
    }
}

// GDI objects this process holds. Wine answers GetGuiResources with 0; there
// the live handles are counted by their table index instead (Wine takes a
// handle's low word alone as the handle, and GetObjectType says whether an
// object lives in that slot).
DWORD GdiObjectCount()
{
    // The count is only compared with a later count from the same process, so its exact meaning
    // matters less than its staying level.
    const DWORD reported = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported != 0) {
        return reported;
    }
    DWORD live = 0;
    // Checks each index from 1 to 0xFFFF once. This is about 65,000 calls of GetObjectType for
    // each measurement.
    for (uintptr_t index = 1; index < 0x10000; ++index) {
        if (::GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) {
            ++live;
        }
    }
    return live;
}

// Two hundred boxes alternate between the two ways of cancelling. An even i clicks cancelBtn. An
// odd i closes from the system menu, where the control name is not read. ASSERT stops at the first
// box that leaks controls. The final check allows the GDI count to fall but not to rise.
TEST_F(MessageBoxTest, AClosedBoxLeavesNoControlsAndNoGdiObjects)
{
    // The first box sets up what stays for the process (fonts, the shadow's
    // window class); what is measured is that later boxes add nothing.
    ASSERT_EQ(Answer(L"QuestionBox.xml", {{Step::Click, L"okBtn"}}), CMessageBoxWnd::kResultOk);
    EXPECT_EQ(g_LiveControls, 0) << "every control of a closed box is destroyed";
    const DWORD gdiBefore = GdiObjectCount();
    ASSERT_GT(gdiBefore, 0u) << "the measure sees the process's GDI objects";
    for (int i = 0; i < 200; ++i) {
        const int result =
            Answer(L"QuestionBox.xml", {{i % 2 ? Step::SystemClose : Step::Click, L"cancelBtn"}}, L"text", L"caption");
        ASSERT_EQ(result, CMessageBoxWnd::kResultCancel) << "box " << i;
        ASSERT_EQ(g_LiveControls, 0) << "box " << i;
    }
    EXPECT_LE(GdiObjectCount(), gdiBefore);
}

}  // namespace
