/*
 * Exercises the Win32 toolkit host through a real test window: painting and clipping, attribute
 * parsing, tab layouts, mouse and keyboard routing, focus, timers, notification delivery, HSL and
 * layered rendering, tooltips, replacing roots, scrolling, separators, image replacement and
 * display scaling. A typical test builds a control tree, hands it to the host with AttachDialog,
 * drives it by posting window messages and pumping, then reads back pixels, positions or what a
 * Listener recorded. Probe controls append every event they receive to a shared vector, so tests
 * can check routing and order afterwards. The HostInput fixture lays three Probes side by side in
 * a 90 by 30 window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/controls/ui_horizontal_layout_win32.h"
#include "toolkit/controls/ui_scrollbar_win32.h"
#include "toolkit/controls/ui_tab_layout_win32.h"
#include "toolkit/controls/ui_vertical_layout_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host_window.h"

namespace {

using ToolkitTest::HostWindow;

// One event as a Probe saw it: the Probe's name, the event kind, the event's sender and its
// wParam, kept so routing order and parameters can be checked after pumping.
struct Logged {
    std::wstring name;
    int kind;
    CControlUI* sender;
    WPARAM wParam;
};

// A tab stop that records its events and raises "click" when released over itself.
class Probe : public CControlUI {
public:
    // The log pointer may be null, in which case nothing is recorded; the destroyed flag, when
    // given, lets a test see when the host finally deletes the control, which can be later than
    // its removal.
    Probe(const std::wstring& name, std::vector<Logged>* log, bool* destroyed = nullptr)
        : log_(log), destroyed_(destroyed)
    {
        SetName(name);
    }
    // Setting the flag here is how a test tells deferred deletion apart from deletion at removal
    // time.
    ~Probe() override
    {
        if (destroyed_) {
            *destroyed_ = true;
        }
    }
    // Every Probe reports itself as a tab stop, which is what lets the focus tests step through a,
    // b and c with Tab.
    UINT GetControlFlags() const override { return kUiFlagTabStop; }
    // Every event is logged first, including ones that are then swallowed. A release raises
    // "click" only while the pointer is still inside the control's rectangle and the control has a
    // manager; the other mouse events stop here, so the base handler sees keys, focus, timers and
    // the context menu.
    void HandleEvent(UiEvent& e) override
    {
        if (log_) {
            log_->push_back({m_Name, e.kind, e.sender, e.wParam});
        }
        // A captured release outside the control, such as one at (400,400), fails the Contains
        // check, which is why the capture test expects no click for it.
        if (e.kind == UiEv::ButtonUp && m_Rect.Contains(e.ptMouse) && m_Manager) {
            m_Manager->SendNotification(this, L"click");
            return;
        }
        // ContextMenu is let through to the base handler so a control with
        // SetContextMenuUsed(true) can produce the "menu" notification the context-menu test
        // expects.
        if (UiEv::IsMouse(e.kind) && e.kind != UiEv::ContextMenu) {
            return;
        }
        CControlUI::HandleEvent(e);
    }

private:
    std::vector<Logged>* log_;
    bool* destroyed_;
};

// Records each notification in arrival order before running the optional hook, so a hook already
// finds its own message at the end of seen.
class Listener : public INotifyUI {
public:
    // Optional hook run after recording; tests use it to act inside a notification, such as
    // removing a control, pumping a nested loop or noting the delivering thread.
    std::function<void(UiNotification&)> on;
    void OnNotification(UiNotification& msg) override
    {
        seen.push_back(msg);
        if (on) {
            on(msg);
        }
    }
    // Counts recorded notifications of one type; each bool comparison adds 0 or 1.
    int Count(const std::wstring& type) const
    {
        int n = 0;
        for (const auto& m : seen) {
            n += m.type == type;
        }
        return n;
    }
    std::vector<UiNotification> seen;
};

// Builds a plain control from an attribute string and returns it unowned; each use here passes it
// straight to Add or AttachDialog.
CControlUI* Colored(const std::wstring& attrs)
{
    auto* c = new CControlUI;
    c->ApplyAttributeString(attrs);
    return c;
}

// Linear scan for an event of this kind on the named Probe; returns on the first match and is
// false for an empty log.
bool HasEvent(const std::vector<Logged>& log, const std::wstring& name, int kind)
{
    for (const auto& l : log) {
        if (l.name == name && l.kind == kind) {
            return true;
        }
    }
    return false;
}

// With a 2-pixel inset in a 100 by 60 window, children span columns 2..97 and stack from row 2:
// the red band covers rows 2..11, the left-line band 12..21, the container 22..41 and the
// transparent band 42..51. Each expected pixel below falls in one of these.
TEST(UiHostPaint, PaintOrderClippingAndBorders)
{
    HostWindow w(100, 60);
    auto* root = new CVerticalLayoutUI;
    root->ApplyAttributeString(L"bkcolor=\"#FF0000FF\" inset=\"2,2,2,2\"");
    // A red band with a one-pixel green outline over it.
    root->Add(Colored(L"height=\"10\" bkcolor=\"#FFFF0000\" bordercolor=\"#FF00FF00\" bordersize=\"1\""));
    // Only the left border (1,0,0,0) as a line.
    root->Add(Colored(L"height=\"10\" bkcolor=\"#FFFFFFFF\" bordercolor=\"#FF000000\" bordersize=\"1,0,0,0\""));
    // A container whose floating child reaches far outside: clipped to the container.
    auto* box = new CHorizontalLayoutUI;
    // The container takes rows 22..41 of the root.
    box->ApplyAttributeString(L"height=\"20\" bkcolor=\"#FF00FFFF\"");
    // The float position is relative to the container, so the child starts at (12,27) and would
    // run far past the window's edge if it were not clipped.
    box->Add(Colored(L"float=\"true\" pos=\"10,5,500,500\" bkcolor=\"#FFFF00FF\""));
    root->Add(box);
    // Six hex digits: alpha 0, nothing drawn, the parent shows through.
    root->Add(Colored(L"height=\"10\" bkcolor=\"#FF0000\""));
    // Registered before attaching so the "windowinit" notification is seen.
    Listener listener;
    w.host.AddNotifier(&listener);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    // A second paint must not raise another "windowinit", hence the count of exactly one.
    w.Paint();
    EXPECT_EQ(listener.Count(L"windowinit"), 1);

    EXPECT_EQ(w.Pixel(0, 0), 0x0000FFu);    // root background in the inset
    EXPECT_EQ(w.Pixel(2, 2), 0x00FF00u);    // border drawn after the background
    EXPECT_EQ(w.Pixel(50, 6), 0xFF0000u);   // inside the border
    EXPECT_EQ(w.Pixel(97, 11), 0x00FF00u);  // right edge of the outline
    EXPECT_EQ(w.Pixel(2, 15), 0x000000u);   // the left line
    EXPECT_EQ(w.Pixel(50, 12), 0xFFFFFFu);  // no top line
    EXPECT_EQ(w.Pixel(97, 21), 0xFFFFFFu);  // no right line
    EXPECT_EQ(w.Pixel(5, 25), 0x00FFFFu);   // container
    EXPECT_EQ(w.Pixel(12, 27), 0xFF00FFu);  // floating child
    // Row 42 is already in the transparent band below the container, so the root's blue shows
    // although the floating child's rectangle reaches much further down.
    EXPECT_EQ(w.Pixel(12, 42), 0x0000FFu);  // floating child clipped at the container's bottom
    EXPECT_EQ(w.Pixel(50, 45), 0x0000FFu);  // alpha-0 colour paints nothing
    w.host.RemoveNotifier(&listener);
}

// In a 40 by 40 window the top child covers rows 0..19 and the second child fills rows 20..39.
TEST(UiHostPaint, IncrementalRepaintAndRenderToBitmap)
{
    HostWindow w(40, 40);
    auto* root = new CVerticalLayoutUI;
    auto* top = Colored(L"height=\"20\" bkcolor=\"#FFFF0000\"");
    root->Add(top);
    root->Add(Colored(L"bkcolor=\"#FF00FF00\""));
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    EXPECT_EQ(w.Pixel(5, 5), 0xFF0000u);
    top->SetBkColor(0xFF0000FFu);
    // UpdateWindow only repaints what SetBkColor invalidated; no full Paint call is made.
    UpdateWindow(w.window);
    EXPECT_EQ(w.Pixel(5, 5), 0x0000FFu);
    EXPECT_EQ(w.Pixel(5, 25), 0x00FF00u);
    // Changing the size lays out only what is flagged.
    top->SetFixedHeight(30);
    UpdateWindow(w.window);
    // After the height change row 25 belongs to the top child and the second child starts at row
    // 30.
    EXPECT_EQ(w.Pixel(5, 25), 0x0000FFu);
    EXPECT_EQ(w.Pixel(5, 35), 0x00FF00u);

    // WM_PRINTCLIENT paints the tree into the caller's context.
    UiBitmap printed = UiBitmap::Create(40, 40);
    {
        UiMemoryDc mem(nullptr, printed.bitmap);
        // The memory context holds the test's own bitmap; GdiFlush makes pending GDI drawing land
        // before the pixels are read directly.
        SendMessageW(w.window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.get()), PRF_CLIENT);
        GdiFlush();
    }
    // Pixels are row-major, so (x,y) is at y * 40 + x; the alpha byte is masked off and not
    // compared.
    EXPECT_EQ(printed.pixels[5 * 40 + 5] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(printed.pixels[35 * 40 + 5] & 0xFFFFFF, 0x00FF00u);

    // The source rectangle {0,25,10,35} is 10 by 10: bitmap row 0 is window row 25, inside the
    // blue top child, and row 9 is window row 34, in the green child.
    const UiBitmap bmp = w.host.RenderToBitmap({0, 25, 10, 35}, nullptr, 0);
    ASSERT_NE(bmp.bitmap, nullptr);
    EXPECT_EQ(bmp.width, 10);
    EXPECT_EQ(bmp.height, 10);
    EXPECT_EQ(bmp.pixels[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(bmp.pixels[9 * 10] & 0xFFFFFF, 0x00FF00u);
}

TEST(UiControlAttributes, ReadersAndCustomAttributes)
{
    CControlUI c;
    // "pos" gives a fixed width of 120 (right minus left) and a fixed height of 0; "Width" with a
    // capital letter is not matched as the width attribute.
    c.ApplyAttributeString(
        L"pos=\"0,0,120,0\" bkcolor=\"0xFF1675FE\" bordercolor=\"#FF1675FE\" Width=\"5\" "
        L"tooltip=\"a<n>b\" shortcut=\"xyz\" visible=\"True\"");
    EXPECT_EQ(c.GetFixedWidth(), 120);
    EXPECT_EQ(c.GetFixedHeight(), 0);
    EXPECT_EQ(c.GetBkColor(), 0xFF1675FEu);
    EXPECT_EQ(c.GetBorderColor(), 0xFF1675FEu);
    EXPECT_EQ(c.GetCustomAttribute(L"Width"), L"5");  // other letter case: custom
    // The "<n>" token in a tooltip is turned into CR LF.
    EXPECT_EQ(c.GetToolTip(), L"a\r\nb");
    // Only the first character of "xyz" is kept as the shortcut.
    EXPECT_EQ(c.GetShortcut(), L'x');
    EXPECT_FALSE(c.IsVisible());  // only "true" is true

    c.ApplyAttribute(L"Width", L"7");
    // A custom attribute that already has a value is not overwritten.
    EXPECT_EQ(c.GetCustomAttribute(L"Width"), L"5");  // the first value is kept
    c.ApplyAttribute(L"width", L"-4");
    EXPECT_EQ(c.GetFixedWidth(), 120);  // negative sizes are ignored
    c.ApplyAttribute(L"maxwidth", L"50");
    c.ApplyAttribute(L"minwidth", L"80");
    // Minimum 80 exceeds maximum 50, so 80 is read back.
    EXPECT_EQ(c.GetMaxWidth(), 80);  // maximum read is max(maximum, minimum)
    c.ApplyAttribute(L"float", L"0.5,0,0.5,1");
    EXPECT_TRUE(c.IsFloat());
    // Four fractions instead of true or false still turn floating on and are stored as
    // percentages.
    EXPECT_DOUBLE_EQ(c.GetFloatPercent()[0], 0.5);
    EXPECT_DOUBLE_EQ(c.GetFloatPercent()[3], 1.0);
    c.ApplyAttribute(L"bordersize", L"3");
    // A single number applies to all four sides.
    EXPECT_EQ(c.GetBorderSize(), (UiRect{3, 3, 3, 3}));
    c.ApplyAttribute(L"bordersize", L"1,0,0,0");
    EXPECT_EQ(c.GetBorderSize(), (UiRect{1, 0, 0, 0}));

    // The list ends at the first pair not followed by a single space.
    CControlUI d;
    // Two spaces after the first pair end parsing, so the text attribute is never applied.
    d.ApplyAttributeString(L"name=\"a\"  text=\"b\"");
    EXPECT_EQ(d.GetName(), L"a");
    EXPECT_EQ(d.GetText(), L"");
}

TEST(UiTabLayout, SelectionShowsOneChildAndNotifies)
{
    HostWindow w(50, 50);
    auto* tab = new CTabLayoutUI;
    auto* a = Colored(L"bkcolor=\"#FFFF0000\"");
    auto* b = Colored(L"bkcolor=\"#FF00FF00\" visible=\"false\"");
    auto* c = Colored(L"bkcolor=\"#FF0000FF\"");
    tab->Add(a);
    tab->Add(b);
    tab->Add(c);
    // Adding children selects index 0 and hides the rest, c included even though it had no visible
    // attribute.
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_FALSE(c->IsVisible());
    Listener listener;
    w.host.AddNotifier(&listener);
    ASSERT_TRUE(w.host.AttachDialog(tab));
    w.Paint();
    EXPECT_EQ(w.Pixel(10, 10), 0xFF0000u);

    // Index 3 is past the three children, so the call fails and raises no notification.
    EXPECT_FALSE(tab->SelectTab(3));
    EXPECT_TRUE(tab->SelectTab(1));
    EXPECT_TRUE(b->IsVisible());  // "visible=false" is overridden by selection
    EXPECT_FALSE(a->IsVisible());
    ASSERT_EQ(listener.Count(L"tabselect"), 1);
    const UiNotification& n = listener.seen.back().type == L"tabselect" ? listener.seen.back() : listener.seen[0];
    (void)n;
    // The tabselect notification is expected with the new index in wParam, 0 in lParam and the tab
    // layout as sender.
    for (const auto& m : listener.seen) {
        if (m.type == L"tabselect") {
            EXPECT_EQ(m.wParam, 1u);
            EXPECT_EQ(m.lParam, 0);
            EXPECT_EQ(m.sender, tab);
        }
    }
    UpdateWindow(w.window);
    EXPECT_EQ(w.Pixel(10, 10), 0x00FF00u);
    // Reselecting the current index still returns true but sends no second notification.
    EXPECT_TRUE(tab->SelectTab(1));
    EXPECT_EQ(listener.Count(L"tabselect"), 1);  // the current index: nothing happens

    // b sat at index 1 and was selected; once removed, selection falls back to index 0 and a is
    // shown again.
    tab->Remove(b);  // the selected child: index 0 becomes selected
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(a->IsVisible());
    tab->SelectTab(1);
    // With c selected at index 1, removing a shifts it to index 0 and the selection index follows
    // it.
    tab->Remove(a);  // an earlier child: the selection follows
    EXPECT_EQ(tab->GetCurSel(), 0);
    tab->RemoveAll();
    // An empty tab layout reports -1.
    EXPECT_EQ(tab->GetCurSel(), -1);
    // Lets pending messages run while the local listener is still registered.
    w.Pump();
    w.host.RemoveNotifier(&listener);
}

class HostInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The horizontal layout shares 90 pixels among three flexible Probes, giving a columns
        // 0..29, b 30..59 and c 60..89; the assertion on a's rectangle confirms this before any
        // input is posted.
        root_ = new CHorizontalLayoutUI;
        a_ = new Probe(L"a", &log_);
        // Only b reports its destruction; the destroyed-in-click test needs it.
        b_ = new Probe(L"b", &log_, &bDestroyed_);
        c_ = new Probe(L"c", &log_);
        root_->Add(a_);
        root_->Add(b_);
        root_->Add(c_);
        window_.host.AddNotifier(&listener_);
        ASSERT_TRUE(window_.host.AttachDialog(root_));
        // Painting performs layout, so positions are valid before the tests post input.
        window_.Paint();
        ASSERT_EQ(a_->GetPos(), (UiRect{0, 0, 30, 30}));
    }
    // The listener is a fixture member, so it is unregistered before the fixture is torn down.
    void TearDown() override { window_.host.RemoveNotifier(&listener_); }

    HostWindow window_{90, 30};
    std::vector<Logged> log_;
    Listener listener_;
    CHorizontalLayoutUI* root_ = nullptr;
    Probe* a_ = nullptr;
    Probe* b_ = nullptr;
    Probe* c_ = nullptr;
    bool bDestroyed_ = false;
};

TEST_F(HostInput, HoverMovesWithLeaveBeforeEnterAndTheLeaveList)
{
    // c is put in the mouse-leave list although the pointer never reaches it, so it gets a leave
    // when the hover control changes.
    window_.host.AddMouseLeaveNeeded(c_);
    // (5,5) lies in a and (45,5) in b.
    window_.Post(WM_MOUSEMOVE, 0, 5, 5);
    window_.Post(WM_MOUSEMOVE, 0, 45, 5);
    window_.Pump();
    EXPECT_EQ(window_.host.GetHover(), b_);
    std::vector<std::pair<std::wstring, int>> order;
    for (const auto& l : log_) {
        if (l.kind == UiEv::MouseEnter || l.kind == UiEv::MouseLeave) {
            order.emplace_back(l.name, l.kind);
        }
    }
    // Expected order: the leave-list entry gets its leave before the old hover control's leave,
    // and all leaves come before the new control's enter.
    const std::vector<std::pair<std::wstring, int>> expected = {
        {L"a", UiEv::MouseEnter}, {L"c", UiEv::MouseLeave}, {L"a", UiEv::MouseLeave}, {L"b", UiEv::MouseEnter}};
    EXPECT_EQ(order, expected);
    // The leave list's copy carries the previous hover control as sender.
    for (const auto& l : log_) {
        if (l.name == L"c" && l.kind == UiEv::MouseLeave) {
            EXPECT_EQ(l.sender, a_);
        }
    }
}

TEST_F(HostInput, CaptureDeliversTheReleaseOutsideToThePressedControl)
{
    window_.Post(WM_MOUSEMOVE, 0, 5, 5);
    window_.Post(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    // While a holds the capture, leaving the window and coming back does not move hover, so c
    // never sees an enter.
    window_.Post(WM_MOUSEMOVE, MK_LBUTTON, 500, 500);
    window_.Post(WM_MOUSEMOVE, MK_LBUTTON, 6, 6);
    window_.Post(WM_LBUTTONUP, 0, 400, 400);
    window_.Pump();
    EXPECT_TRUE(HasEvent(log_, L"a", UiEv::ButtonDown));
    EXPECT_TRUE(HasEvent(log_, L"a", UiEv::ButtonUp));
    EXPECT_FALSE(HasEvent(log_, L"b", UiEv::ButtonUp));
    EXPECT_FALSE(HasEvent(log_, L"c", UiEv::MouseEnter));
    ASSERT_NE(window_.host.GetFocus(), nullptr);
    // The press also gives a the focus.
    EXPECT_EQ(window_.host.GetFocus()->GetName(), L"a");
    // The release ends the capture even though it happens outside the control.
    EXPECT_FALSE(window_.host.IsCaptured());
    EXPECT_EQ(listener_.Count(L"click"), 0);  // released outside: no click
    // A press and release both inside a, at (5,5) and (6,6), produce exactly one click.
    window_.Post(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    window_.Post(WM_LBUTTONUP, 0, 6, 6);
    window_.Pump();
    EXPECT_EQ(listener_.Count(L"click"), 1);
}

TEST_F(HostInput, TabMovesTheFocusForwardAndBackWithWrapping)
{
    window_.host.SetFocus(a_, false);
    window_.Post(WM_KEYDOWN, VK_TAB, 0, 0);
    window_.Pump();
    EXPECT_EQ(window_.host.GetFocus(), b_);
    EXPECT_TRUE(b_->IsFocused());
    EXPECT_FALSE(a_->IsFocused());
    EXPECT_TRUE(HasEvent(log_, L"a", UiEv::KillFocus));
    EXPECT_GE(listener_.Count(L"setfocus"), 1);
    // From b, two forward steps go to c and then wrap to a.
    window_.host.SetNextTabControl(true);
    window_.host.SetNextTabControl(true);
    EXPECT_EQ(window_.host.GetFocus(), a_);  // wrapped to the start
    window_.host.SetNextTabControl(false);
    EXPECT_EQ(window_.host.GetFocus(), c_);  // backwards from the first: the last
    window_.host.SetNextTabControl(false);
    EXPECT_EQ(window_.host.GetFocus(), b_);
    // With c disabled, a forward step from b skips it and lands on a.
    c_->SetEnabled(false);
    window_.host.SetNextTabControl(true);
    EXPECT_EQ(window_.host.GetFocus(), a_);  // disabled controls are skipped
}

TEST_F(HostInput, TimersFireAndTheirIdsAreManaged)
{
    ASSERT_TRUE(window_.host.SetTimer(a_, 7, 10));
    // The same control and local id while the timer is still running is refused rather than
    // restarted.
    EXPECT_FALSE(window_.host.SetTimer(a_, 7, 10));  // already running
    ASSERT_TRUE(window_.PumpUntil([&] { return listener_.Count(L"timer") > 0; }));
    for (const auto& m : listener_.seen) {
        if (m.type == L"timer") {
            EXPECT_EQ(m.wParam, 7u);
            EXPECT_EQ(m.sender, a_);
        }
    }
    const UINT native = window_.host.GetNativeTimerId(a_, 7);
    // The first timer in this window is expected to get 4097 mod 255, which is 17.
    EXPECT_EQ(native, 4097u % 255u);
    ASSERT_TRUE(window_.host.KillTimer(a_, 7));
    ASSERT_TRUE(window_.host.SetTimer(a_, 7, 1000));
    // After KillTimer, arming the same control and local id again hands back the same native id.
    EXPECT_EQ(window_.host.GetNativeTimerId(a_, 7), native);  // re-armed with its id

    // Ids cycle through 255 values and skip the ones still live.
    for (UINT local = 100; local < 100 + 254; ++local) {
        ASSERT_TRUE(window_.host.SetTimer(b_, local, 100000)) << local;
    }
    EXPECT_EQ(window_.host.GetNativeTimerId(b_, 100 + 254 - 1), native - 1);  // wrapped past 254 to 0
    // Every native id is in use, so a new timer for c cannot be created.
    EXPECT_FALSE(window_.host.SetTimer(c_, 1, 100000));                       // all 255 live: refused
    // KillTimer without a local id stops every timer of b; a lookup of a stopped timer returns 0.
    window_.host.KillTimer(b_);
    EXPECT_EQ(window_.host.GetNativeTimerId(b_, 100), 0u);
    ASSERT_TRUE(window_.host.SetTimer(c_, 1, 100000));
    EXPECT_NE(window_.host.GetNativeTimerId(c_, 1), native);  // a's live id is skipped
    // Clears the table for all controls at once.
    window_.host.RemoveAllTimers();
    EXPECT_EQ(window_.host.TimerCount(), 0u);
}

TEST_F(HostInput, PostedNotificationsFromAnotherThreadArriveOnceOnTheWindowThread)
{
    DWORD deliveredOn = 0;
    // Records which thread delivered "checknet" so it can be compared with the test's own thread,
    // which runs the window.
    listener_.on = [&](UiNotification& m) {
        if (m.type == L"checknet") {
            deliveredOn = GetCurrentThreadId();
        }
    };
    std::thread worker([&] {
        // Called from the worker thread; the notifications only reach the listener once the window
        // thread pumps.
        window_.host.SendNotification(a_, L"checknet", 1, 0, UiDelivery::PostedOnce);
        window_.host.SendNotification(a_, L"checknet", 2, 5, UiDelivery::PostedOnce);  // coalesced
        window_.host.SendNotification(a_, L"other", 3, 0, UiDelivery::Posted);
    });
    worker.join();
    // "other" was sent last, so once it has arrived the earlier posts have had their chance; the
    // extra Pump drains anything left.
    ASSERT_TRUE(window_.PumpUntil([&] { return listener_.Count(L"other") > 0; }));
    window_.Pump();
    EXPECT_EQ(listener_.Count(L"checknet"), 1);
    EXPECT_EQ(deliveredOn, GetCurrentThreadId());
    for (const auto& m : listener_.seen) {
        if (m.type == L"checknet") {
            // The coalesced notification carries the second call's parameters, wParam 2 and lParam
            // 5.
            EXPECT_EQ(m.wParam, 2u);
            EXPECT_EQ(m.lParam, 5);
        }
    }
}

// Each way of sending, twice over: delivered at once, posted twice, or posted
// once with the later parameters.
TEST_F(HostInput, EachDeliveryDeliversNowPostsOrPostsOnce)
{
    // beforePump counts what arrives synchronously inside SendNotification; afterPump counts the
    // total once the queue is drained.
    const struct {
        const char* what;
        UiDelivery delivery;
        int beforePump;
        int afterPump;
    } cases[] = {
        {"now", UiDelivery::Now, 2, 2},
        {"posted", UiDelivery::Posted, 0, 2},
        {"posted once", UiDelivery::PostedOnce, 0, 1},
    };
    for (const auto& c : cases) {
        // Cleared on every case so counts do not carry over between delivery modes.
        listener_.seen.clear();
        window_.host.SendNotification(a_, L"sent", 1, 0, c.delivery);
        window_.host.SendNotification(a_, L"sent", 2, 0, c.delivery);
        EXPECT_EQ(listener_.Count(L"sent"), c.beforePump) << c.what;
        window_.Pump();
        ASSERT_EQ(listener_.Count(L"sent"), c.afterPump) << c.what;
        // In each mode the last "sent" must carry wParam 2: Now and Posted keep call order, and
        // PostedOnce keeps the later call's parameters.
        const auto last = std::find_if(listener_.seen.rbegin(), listener_.seen.rend(),
                                       [](const UiNotification& m) { return m.type == L"sent"; });
        EXPECT_EQ(last->wParam, 2u) << c.what;
    }
}

TEST_F(HostInput, NestedModalLoopInAListenerSeesEachPostedItemOnce)
{
    int firstSeen = 0;
    // The inner Pump runs while the outer Pump is still delivering "first"; the test expects
    // "first" to be taken off the queue before delivery, so the nested loop delivers only
    // "second".
    listener_.on = [&](UiNotification& m) {
        if (m.type == L"first") {
            ++firstSeen;
            // A modal loop inside the notification: the queue is drained again.
            window_.host.SendNotification(a_, L"second", 0, 0, UiDelivery::Posted);
            window_.Pump();
        }
    };
    window_.host.SendNotification(a_, L"first", 0, 0, UiDelivery::Posted);
    window_.Pump();
    // Had the nested loop seen "first" again, the hook would have run twice.
    EXPECT_EQ(firstSeen, 1);
    EXPECT_EQ(listener_.Count(L"second"), 1);
}

TEST_F(HostInput, AControlDestroyedInsideItsOwnClickIsForgotten)
{
    // b is put in the leave list and given a timer so that the host holds entries for it that must
    // be dropped when it is deleted.
    window_.host.AddMouseLeaveNeeded(b_);
    window_.host.SetTimer(b_, 3, 100000);
    listener_.on = [&](UiNotification& m) {
        // The sender check means only b's click triggers the removal.
        if (m.type == L"click" && m.sender == b_) {
            root_->Remove(b_);  // destroyed through the delayed clean-up
            // Removal only detaches b; deletion is deferred, so the control still exists while its
            // own event handling is on the stack.
            EXPECT_FALSE(bDestroyed_);
        }
    };
    window_.Post(WM_MOUSEMOVE, 0, 45, 5);
    window_.Post(WM_LBUTTONDOWN, MK_LBUTTON, 45, 5);
    window_.Post(WM_LBUTTONUP, 0, 45, 5);
    // These moves are handled after b is gone; the move to (5,5) lands on a.
    window_.Post(WM_MOUSEMOVE, 0, 46, 6);
    window_.Post(WM_MOUSEMOVE, 0, 5, 5);
    // Deletion comes from a later message, so the test pumps until the destructor has run.
    ASSERT_TRUE(window_.PumpUntil([&] { return bDestroyed_; }));
    window_.Pump();
    EXPECT_EQ(window_.host.FindControl(L"b"), nullptr);
    EXPECT_NE(window_.host.GetFocus(), b_);
    EXPECT_NE(window_.host.GetHover(), b_);
    EXPECT_EQ(window_.host.GetNativeTimerId(b_, 3), 0u);
    EXPECT_EQ(window_.host.GetHover(), a_);
    // Two children now share 90 pixels, a at 0..44 and c at 45..89, so the point that was inside b
    // hits c.
    EXPECT_EQ(window_.host.FindControl(UiPoint{45, 5}), c_);  // re-laid out without b
}

TEST_F(HostInput, WheelContextMenuAndKeysReachTheRightControls)
{
    // The test relies on this flag for b's context-menu event to become a "menu" notification.
    b_->SetContextMenuUsed(true);
    window_.host.SetFocus(c_, false);
    POINT screen{45, 5};
    // WM_CONTEXTMENU carries screen coordinates, so the client point is converted first.
    ClientToScreen(window_.window, &screen);
    // The right-button press on b moves focus there from c.
    window_.Post(WM_RBUTTONDOWN, MK_RBUTTON, 45, 5);
    PostMessageW(window_.window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_.window),
                 MAKELPARAM(screen.x, screen.y));
    window_.Pump();
    EXPECT_TRUE(HasEvent(log_, L"b", UiEv::RButtonDown));
    ASSERT_EQ(listener_.Count(L"menu"), 1);
    for (const auto& m : listener_.seen) {
        if (m.type == L"menu") {
            EXPECT_EQ(m.sender, b_);
            // The control is also passed in lParam, not only as the sender.
            EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(b_));
        }
    }
    EXPECT_EQ(window_.host.GetFocus(), b_);  // the right button takes the focus

    log_.clear();
    // (75,5) is over c while b has the focus; the wheel is expected at the control under the
    // pointer. WM_MOUSEWHEEL also carries screen coordinates.
    POINT wheelAt{75, 5};
    ClientToScreen(window_.window, &wheelAt);
    // A negative delta is expected as wParam 1 and a positive one as 0.
    PostMessageW(window_.window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(wheelAt.x, wheelAt.y));
    PostMessageW(window_.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(wheelAt.x, wheelAt.y));
    // Keyboard input is expected at the focused control, b, not at c under the pointer.
    window_.Post(WM_KEYDOWN, 'Q', 0, 0);
    window_.Post(WM_CHAR, 'q', 0, 0);
    window_.Post(WM_KEYUP, 'Q', 0, 0);
    window_.Pump();
    std::vector<std::pair<int, WPARAM>> wheel;
    for (const auto& l : log_) {
        if (l.kind == UiEv::ScrollWheel) {
            EXPECT_EQ(l.name, L"c");
            wheel.emplace_back(l.kind, l.wParam);
        }
    }
    const std::vector<std::pair<int, WPARAM>> expectedWheel = {{UiEv::ScrollWheel, 1}, {UiEv::ScrollWheel, 0}};
    EXPECT_EQ(wheel, expectedWheel);  // towards the user is 1
    EXPECT_TRUE(HasEvent(log_, L"b", UiEv::KeyDown));
    EXPECT_TRUE(HasEvent(log_, L"b", UiEv::Char));
    EXPECT_TRUE(HasEvent(log_, L"b", UiEv::KeyUp));
}

TEST(UiHostPaint, HslAdjustsRegisteredImagesAndFlaggedColours)
{
    QuillonTest::TempDir dir;
    const uint32_t red = 0xFFFF0000u;
    // A 1 by 1 red image; x 2, 8 and 16 are expected to fall in the image, flagged-colour and
    // plain children respectively.
    const std::wstring path = ToolkitTest::WritePng(dir / L"red.png", &red, 1, 1);
    HostWindow w(20, 10);
    auto* root = new CHorizontalLayoutUI;
    auto* image = new CControlUI;
    // hsl='true' opts the image into the adjustment; colorhsl does the same for a background
    // colour, and the third child has neither.
    image->SetBkImage(L"file='" + path + L"' hsl='true'");
    auto* colour = new CControlUI;
    colour->ApplyAttributeString(L"bkcolor=\"#FFFF0000\" colorhsl=\"true\"");
    auto* plain = new CControlUI;
    plain->ApplyAttributeString(L"bkcolor=\"#FFFF0000\"");
    root->Add(image);
    root->Add(colour);
    root->Add(plain);
    w.host.AttachDialog(root);
    w.Paint();
    EXPECT_EQ(w.Pixel(2, 2), 0xFF0000u);
    w.host.SetHsl(true, 300, 100, 100);  // hue +120: red becomes green
    UpdateWindow(w.window);
    EXPECT_EQ(w.Pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(w.Pixel(8, 2), 0x00FF00u);
    EXPECT_EQ(w.Pixel(16, 2), 0xFF0000u);  // not flagged
    // With the adjustment off the original colours return, whatever hue is passed.
    w.host.SetHsl(false, 180, 100, 100);
    UpdateWindow(w.window);
    EXPECT_EQ(w.Pixel(2, 2), 0xFF0000u);
}

TEST(UiHostPaint, LayeredModeTakesAlphaFromTheLayeredImage)
{
    QuillonTest::TempDir dir;
    // Left half opaque, right half at alpha 0x80.
    const uint32_t px[2] = {0xFF000000u, 0x80000000u};
    const std::wstring path = ToolkitTest::WritePng(dir / L"shape.png", px, 2, 1);
    HostWindow w(20, 10);
    auto* root = Colored(L"bkcolor=\"#FFFFFFFF\"");
    w.host.AttachDialog(root);
    w.host.SetWindowAttribute(L"layeredimage", L"file='" + path + L"'");
    ASSERT_TRUE(w.host.IsLayered());
    EXPECT_TRUE(GetWindowLongW(w.window, GWL_EXSTYLE) & WS_EX_LAYERED);
    // The refresh timer paints pending updates.
    ASSERT_TRUE(w.PumpUntil([&] { return w.host.GetOffscreen().pixels != nullptr && w.Pixel(15, 5) != 0xFFFFFFu; }));
    w.Pump();
    const UiBitmap& b = w.host.GetOffscreen();
    EXPECT_EQ(b.pixels[5 * b.width + 2], 0xFFFFFFFFu);   // opaque white
    // Each channel of white, 0xFF, scaled by alpha 0x80 gives 0x80.
    EXPECT_EQ(b.pixels[5 * b.width + 15], 0x80808080u);  // white premultiplied by the image's alpha
    w.host.SetLayered(false);
    EXPECT_FALSE(GetWindowLongW(w.window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// Enumeration callback: compares the class name case-insensitively with the tooltip class, stores
// the first match through the LPARAM pointer and returns FALSE to stop enumerating; the name
// buffer is capped at 64 characters.
BOOL CALLBACK FindTooltip(HWND hwnd, LPARAM found)
{
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

TEST_F(HostInput, HoverShowsTheTooltipWithTokensReplaced)
{
    // The tooltip text "%{42}" is expected to be replaced by the string registered under 42.
    UiStrings::Set(42, L"Install now");
    b_->SetToolTip(L"%{42}");
    window_.Post(WM_MOUSEMOVE, 0, 45, 5);
    // WM_MOUSEHOVER is posted directly instead of waiting for the system hover time.
    window_.Post(WM_MOUSEHOVER, 0, 45, 5);
    window_.Pump();
    EXPECT_TRUE(HasEvent(log_, L"b", UiEv::MouseHover));
    HWND tip = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), window_.window);
    TOOLINFOW ti{};
    wchar_t text[80] = {};
    // The tool is looked up with the window handle as both hwnd and uId, the key under which the
    // test expects the host to register it.
    ti.cbSize = TTTOOLINFOW_V1_SIZE;
    ti.hwnd = window_.window;
    ti.uId = reinterpret_cast<UINT_PTR>(window_.window);
    ti.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(text, L"Install now");
    // Clears the global string table so id 42 does not leak into other tests.
    UiStrings::Clear();
}

TEST(UiHostAttach, ANewRootRetiresTheOldTreeFromEveryList)
{
    HostWindow w(40, 20);
    std::vector<Logged> log;
    bool destroyed = false;
    auto* first = new CVerticalLayoutUI;
    auto* probe = new Probe(L"old", &log, &destroyed);
    first->Add(probe);
    w.host.AttachDialog(first);
    w.Paint();
    // A timer, a leave-list entry, an option group and a queued notification all now point at the
    // old Probe.
    ASSERT_TRUE(w.host.SetTimer(probe, 1, 5));
    w.host.AddMouseLeaveNeeded(probe);
    w.host.AddOptionGroup(L"g", probe);
    w.host.SendNotification(probe, L"queued", 0, 0, UiDelivery::Posted);

    auto* second = new CVerticalLayoutUI;
    second->ApplyAttributeString(L"bkcolor=\"#FF00FF00\"");
    // Attaching a new root must drop every one of these, make the old names unfindable and delete
    // the old tree later.
    w.host.AttachDialog(second);
    EXPECT_EQ(w.host.TimerCount(), 0u);
    EXPECT_EQ(w.host.GetOptionGroup(L"g"), nullptr);
    EXPECT_EQ(w.host.FindControl(L"old"), nullptr);
    ASSERT_TRUE(w.PumpUntil([&] { return destroyed; }));
    w.Pump();  // no timer or notification reaches the destroyed control
    w.Paint();
    EXPECT_EQ(w.Pixel(5, 5), 0x00FF00u);
}

TEST(UiContainerScroll, BarsAppearOnlyWhenTheContentOverflows)
{
    // In a 50 by 100 window a single 60-high child fits, so the bar stays hidden and the child
    // keeps the full width.
    HostWindow w(50, 100);
    auto* list = new CVerticalLayoutUI;
    list->ApplyAttributeString(L"vscrollbar=\"true\"");
    auto* first = Colored(L"height=\"60\" bkcolor=\"#FFFF0000\"");
    auto* second = Colored(L"height=\"60\" bkcolor=\"#FF0000FF\"");
    list->Add(first);
    w.host.AttachDialog(list);
    w.Paint();
    ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
    EXPECT_FALSE(list->GetVerticalScrollBar()->IsVisible());
    EXPECT_EQ(first->GetWidth(), 50);

    list->Add(second);
    // Three 60-high children give 180 pixels of content in 100, a range of 180 - 100 = 80, and a
    // 16-wide bar along the right edge.
    list->Add(Colored(L"height=\"60\""));
    UpdateWindow(w.window);
    ASSERT_TRUE(list->GetVerticalScrollBar()->IsVisible());
    EXPECT_EQ(list->GetScrollRange().cy, 80);
    EXPECT_EQ(first->GetWidth(), 50 - 16);  // the bar takes its width
    EXPECT_EQ(list->GetVerticalScrollBar()->GetPos(), (UiRect{34, 0, 50, 100}));

    UiEvent wheel;
    wheel.kind = UiEv::ScrollWheel;
    wheel.wParam = 1;
    // One wheel step with wParam 1 scrolls down by 8, moving the second child's top from 60 to 52.
    list->HandleEvent(wheel);
    EXPECT_EQ(list->GetScrollPos().cy, 8);
    EXPECT_EQ(second->GetPos().top, 60 - 8);
    UiEvent end;
    end.kind = UiEv::KeyDown;
    // VK_END jumps to the end of the range.
    end.chKey = VK_END;
    list->HandleEvent(end);
    EXPECT_EQ(list->GetScrollPos().cy, 80);
    UpdateWindow(w.window);
    // At offset 80 the second child spans rows -20..39, so row 0 is blue.
    EXPECT_EQ(w.Pixel(5, 0), 0x0000FFu);  // scrolled: the second child is at the top

    // Removing the last index first keeps index 1 pointing at the second child.
    list->RemoveAt(2);
    list->RemoveAt(1);
    UpdateWindow(w.window);
    EXPECT_FALSE(list->GetVerticalScrollBar()->IsVisible());
    EXPECT_EQ(first->GetPos(), (UiRect{0, 0, 50, 60}));
}

TEST(UiHostOptionGroups, AddRefusesDuplicatesAndEmptyGroupsVanish)
{
    HostWindow w;
    CControlUI* root = new CVerticalLayoutUI;
    w.host.AttachDialog(root);
    // These controls are never attached; the group only holds pointers to them, and both are
    // removed before they go out of scope.
    CControlUI x;
    CControlUI y;
    EXPECT_FALSE(w.host.AddOptionGroup(L"", &x));
    EXPECT_FALSE(w.host.AddOptionGroup(L"g", nullptr));
    EXPECT_TRUE(w.host.AddOptionGroup(L"g", &x));
    // Adding the same control to the same group twice is refused.
    EXPECT_FALSE(w.host.AddOptionGroup(L"g", &x));
    EXPECT_TRUE(w.host.AddOptionGroup(L"g", &y));
    ASSERT_NE(w.host.GetOptionGroup(L"g"), nullptr);
    EXPECT_EQ(w.host.GetOptionGroup(L"g")->size(), 2u);
    // Removing the last member deletes the group, so the lookup returns null.
    w.host.RemoveOptionGroup(L"g", &x);
    w.host.RemoveOptionGroup(L"g", &y);
    EXPECT_EQ(w.host.GetOptionGroup(L"g"), nullptr);
}

TEST(UiHostWindowAttributes, WindowLevelSettings)
{
    HostWindow w;
    // "size" sets the client area, checked through GetClientRect.
    w.host.SetWindowAttribute(L"size", L"120,80");
    RECT rc{};
    GetClientRect(w.window, &rc);
    EXPECT_EQ(rc.right, 120);
    EXPECT_EQ(rc.bottom, 80);
    w.host.SetWindowAttribute(L"caption", L"0,0,0,30");
    w.host.SetWindowAttribute(L"sizebox", L"4,4,4,4");
    // A negative height means neither value is applied, so both stay 0.
    w.host.SetWindowAttribute(L"mininfo", L"100,-5");
    w.host.SetWindowAttribute(L"linkfontcolor", L"#FF112233");
    // Not a known window setting here; it is kept as a custom window attribute and read back
    // unchanged.
    w.host.SetWindowAttribute(L"shadowsize", L"6");
    EXPECT_EQ(w.host.GetCaptionRect(), (UiRect{0, 0, 0, 30}));
    EXPECT_EQ(w.host.GetSizeBox(), (UiRect{4, 4, 4, 4}));
    EXPECT_EQ(w.host.GetMinInfo(), (UiSize{0, 0}));  // not positive: not applied
    EXPECT_EQ(w.host.GetLinkFontColor(), 0xFF112233u);
    EXPECT_EQ(w.host.GetWindowCustomAttribute(L"shadowsize"), L"6");
    // Never set, the default font colour reads as opaque black.
    EXPECT_EQ(w.host.GetDefaultFontColor(), 0xFF000000u);
}

}  // namespace

namespace {

// Declaring an image again (a second window, an included file, a call at run
// time) replaces the table's entry; a control that draws the old image keeps
// drawing it, and a new lookup finds the new one.
TEST(UiHostImages, ReplacingAnImageLeavesWhatControlsDrawAlive)
{
    QuillonTest::TempDir dir;
    const uint32_t red = 0xFFFF0000u;
    const uint32_t blue = 0xFF0000FFu;
    // Runs once with each value of AddImage's last argument, each round in a fresh window and
    // file.
    for (bool shared : {false, true}) {
        const std::wstring path = ToolkitTest::WritePng(dir / (shared ? L"shared.png" : L"own.png"), &red, 1, 1);
        HostWindow w(20, 10);
        // Registers the image before any control refers to it.
        ASSERT_NE(w.host.AddImage(path, L"", false, 0, shared), nullptr);
        auto* root = new CHorizontalLayoutUI;
        root->ApplyAttributeString(L"bkcolor=\"#FF000000\"");  // a control that draws nothing shows black
        auto* control = new CControlUI;
        // A bare path as background image resolves to the registered entry.
        control->SetBkImage(path);
        root->Add(control);
        w.host.AttachDialog(root);
        w.Paint();
        EXPECT_EQ(w.Pixel(2, 2), 0xFF0000u);

        // Overwrites the file with blue and registers the same name again, replacing the table's
        // entry.
        ToolkitTest::WritePng(path, &blue, 1, 1);
        ASSERT_NE(w.host.AddImage(path, L"", false, 0, shared), nullptr);
        // Whatever reuses the freed memory must not be what the control draws.
        std::vector<std::vector<uint8_t>> churn(64, std::vector<uint8_t>(sizeof(UiImage), 0xCD));
        w.Paint();
        // Still red: the control keeps drawing the image it held before the replacement.
        EXPECT_EQ(w.Pixel(2, 2), 0xFF0000u) << "shared " << shared;

        // Setting the background image again performs a new lookup, which finds the blue image.
        control->SetBkImage(L"file='" + path + L"'");
        w.Paint();
        EXPECT_EQ(w.Pixel(2, 2), 0x0000FFu) << "shared " << shared;
    }
}

// Dragging the separator of a layout without a fixed size starts from the
// size the layout has, both in immediate mode and on release.
TEST(UiSeparator, DragResizesFromTheCurrentSize)
{
    for (bool vertical : {true, false}) {
        for (bool immediate : {true, false}) {
            HostWindow w(200, 200);
            // Root and pane share an orientation, so the pane's separator lies across the root's
            // stacking direction.
            CContainerUI* root = vertical ? static_cast<CContainerUI*>(new CVerticalLayoutUI)
                                          : static_cast<CContainerUI*>(new CHorizontalLayoutUI);
            CContainerUI* pane = vertical ? static_cast<CContainerUI*>(new CVerticalLayoutUI)
                                          : static_cast<CContainerUI*>(new CHorizontalLayoutUI);
            pane->ApplyAttributeString(std::wstring(vertical ? L"sepheight" : L"sepwidth") + L"=\"4\" sepimm=\"" +
                                       (immediate ? L"true" : L"false") + L"\"");
            root->Add(pane);
            // The fixed 100-pixel sibling leaves the pane 100 of the 200 pixels.
            root->Add(Colored(vertical ? L"height=\"100\"" : L"width=\"100\""));
            w.host.AttachDialog(root);
            w.Paint();
            auto size = [&] { return vertical ? pane->GetPos().Height() : pane->GetPos().Width(); };
            ASSERT_EQ(size(), 100);
            // From inside the strip along the far edge, 10 pixels outwards in two moves.
            auto at = [&](int along) { return vertical ? MAKELPARAM(50, along) : MAKELPARAM(along, 50); };
            ::PostMessageW(w.window, WM_LBUTTONDOWN, MK_LBUTTON, at(98));
            ::PostMessageW(w.window, WM_MOUSEMOVE, MK_LBUTTON, at(103));
            ::PostMessageW(w.window, WM_MOUSEMOVE, MK_LBUTTON, at(108));
            ::PostMessageW(w.window, WM_LBUTTONUP, 0, at(108));
            w.Pump();
            UpdateWindow(w.window);
            // The drag runs from 98 to 108, 10 pixels: immediate mode is expected to give 110,
            // release mode 108.
            EXPECT_EQ(size(), immediate ? 110 : 110 - 2) << "vertical " << vertical << " immediate " << immediate;
        }
    }
}

// Without "sepimm" a separator drag draws an outline of the size the
// layout will take (translucent black) and resizes on release only.
TEST(UiSeparator, DragWithoutImmediateModeDrawsAnOutline)
{
    for (bool vertical : {true, false}) {
        HostWindow w(200, 200);
        CContainerUI* root = vertical ? static_cast<CContainerUI*>(new CVerticalLayoutUI)
                                      : static_cast<CContainerUI*>(new CHorizontalLayoutUI);
        root->ApplyAttributeString(L"bkcolor=\"#FFFFFFFF\"");
        CContainerUI* pane = vertical ? static_cast<CContainerUI*>(new CVerticalLayoutUI)
                                      : static_cast<CContainerUI*>(new CHorizontalLayoutUI);
        pane->ApplyAttributeString(std::wstring(vertical ? L"sepheight" : L"sepwidth") + L"=\"4\"");
        root->Add(pane);
        root->Add(Colored(vertical ? L"height=\"100\"" : L"width=\"100\""));
        w.host.AttachDialog(root);
        w.Paint();
        auto at = [&](int along, int across) {
            return vertical ? MAKELPARAM(across, along) : MAKELPARAM(along, across);
        };
        auto pixel = [&](int along, int across) { return vertical ? w.Pixel(across, along) : w.Pixel(along, across); };
        ::PostMessageW(w.window, WM_LBUTTONDOWN, MK_LBUTTON, at(98, 50));
        ::PostMessageW(w.window, WM_MOUSEMOVE, MK_LBUTTON, at(130, 50));
        w.Pump();
        UpdateWindow(w.window);
        // Black at alpha 0xAA over white leaves 0xFF - 0xAA = 0x55 in each channel.
        const uint32_t outline = 0x555555u;  // 0xAA black over white
        // Compares the three colour bytes with a tolerance of 1 to allow for rounding in the
        // blend.
        auto similar = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8) {
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) {
                    return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(similar(pixel(129, 50), outline)) << std::hex << pixel(129, 50) << " vertical " << vertical;
        // Position 0 along the drag axis is the outline's opposite edge, at the pane's start.
        EXPECT_TRUE(similar(pixel(50, 0), outline)) << std::hex << pixel(50, 0);
        EXPECT_EQ(pixel(115, 50), 0xFFFFFFu) << "inside the outline";
        EXPECT_EQ(pixel(140, 50), 0xFFFFFFu) << "beyond it";
        EXPECT_EQ(vertical ? pane->GetPos().Height() : pane->GetPos().Width(), 100) << "no resize yet";

        ::PostMessageW(w.window, WM_LBUTTONUP, 0, at(130, 50));
        w.Pump();
        UpdateWindow(w.window);
        // On release the pane takes the outlined size, 130, and the preview is erased.
        EXPECT_EQ(vertical ? pane->GetPos().Height() : pane->GetPos().Width(), 130);
        EXPECT_EQ(pixel(129, 50), 0xFFFFFFu) << "the outline is gone";
        EXPECT_EQ(pixel(50, 0), 0xFFFFFFu);
    }
}

// A skin whose content overflows can be scrolled with the mouse: the thumb
// follows a drag, and a press on the track moves by a page.
TEST(UiContainerScroll, ThumbDragAndTrackPresses)
{
    HostWindow w(50, 100);
    auto* list = new CVerticalLayoutUI;
    list->ApplyAttributeString(L"vscrollbar=\"true\"");
    auto* second = Colored(L"height=\"60\" bkcolor=\"#FF0000FF\"");
    list->Add(Colored(L"height=\"60\" bkcolor=\"#FFFF0000\""));
    list->Add(second);
    list->Add(Colored(L"height=\"60\""));
    w.host.AttachDialog(list);
    w.Paint();
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    ASSERT_EQ(list->GetScrollRange().cy, 80);
    // Track 100, thumb 100 * 100 / 180 = 55 long: 45 pixels of travel for 80.
    EXPECT_EQ(bar->ThumbRect(), (UiRect{34, 0, 50, 55}));

    ::PostMessageW(w.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(42, 20));
    ::PostMessageW(w.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(42, 38));
    w.Pump();
    // 18 * 80 / 45 is 32 in integer arithmetic, which also moves the second child's top to 28.
    EXPECT_EQ(list->GetScrollPos().cy, 18 * 80 / 45);
    EXPECT_EQ(second->GetPos().top, 60 - 18 * 80 / 45);
    ::PostMessageW(w.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(42, 300));
    w.Pump();
    EXPECT_EQ(list->GetScrollPos().cy, 80) << "held at the end";
    ::PostMessageW(w.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(42, -50));
    w.Pump();
    EXPECT_EQ(list->GetScrollPos().cy, 0) << "and at the start";
    ::PostMessageW(w.window, WM_LBUTTONUP, 0, MAKELPARAM(42, -50));
    ::PostMessageW(w.window, WM_MOUSEMOVE, 0, MAKELPARAM(42, 60));
    w.Pump();
    EXPECT_EQ(list->GetScrollPos().cy, 0) << "the drag ended with the release";
    UpdateWindow(w.window);
    EXPECT_EQ(w.Pixel(5, 5), 0xFF0000u);

    // Below the thumb: a page down (held at the end).
    ::PostMessageW(w.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(42, 90));
    ::PostMessageW(w.window, WM_LBUTTONUP, 0, MAKELPARAM(42, 90));
    w.Pump();
    EXPECT_EQ(list->GetScrollPos().cy, 80);
    UpdateWindow(w.window);
    EXPECT_EQ(w.Pixel(5, 0), 0x0000FFu);
}

}  // namespace

namespace {

// A window moved to a display of another scale: the skin's lengths, fonts
// and images follow, from the skin's own values (not from the last scale's),
// and an image is drawn from its rendering for the scale when the skin has one.
TEST(UiHostScale, LengthsFontsAndImagesFollowTheDisplayScale)
{
    QuillonTest::TempDir dir;
    const std::vector<uint32_t> red(16, 0xFFFF0000u);
    const std::vector<uint32_t> blue(64, 0xFF0000FFu);
    const std::vector<uint32_t> green(36, 0xFF00FF00u);
    // A 4 by 4 red base image, an 8 by 8 blue rendering for 2x, and a 6 by 6 green image with no
    // 2x rendering.
    const std::wstring path = ToolkitTest::WritePng(dir / L"cell.png", red.data(), 4, 4);
    ToolkitTest::WritePng(dir / L"cell@2x.png", blue.data(), 8, 8);
    ToolkitTest::WritePng(dir / L"only.png", green.data(), 6, 6);

    HostWindow w(100, 50);
    // The test starts at 96 DPI.
    ASSERT_EQ(w.host.GetDpi(), 96);
    w.host.AddFont(0, L"Arial", 10, false, false, false);
    w.host.SetWindowAttribute(L"caption", L"0,0,0,20");
    auto* root = new CHorizontalLayoutUI;
    root->ApplyAttributeString(L"bkcolor=\"#FF000000\"");
    auto* cell = new CControlUI;
    auto* plain = new CControlUI;
    root->Add(cell);
    root->Add(plain);
    w.host.AttachDialog(root);
    // Attributes are applied after attaching, so the scaling has to cover values set on a live
    // tree.
    cell->ApplyAttributeString(L"width=\"40\" padding=\"5,0,0,0\" bkimage=\"file='" + path + L"'\"");
    plain->ApplyAttributeString(L"width=\"10\" bkimage=\"file='" + (dir / L"only.png") + L"' dest='0,0,6,6'\"");
    w.Paint();
    // Padding 5 and width 40 place the cell at columns 5..44, full height.
    EXPECT_EQ(cell->GetPos(), (UiRect{5, 0, 45, 50}));
    EXPECT_EQ(w.Pixel(20, 20), 0xFF0000u);
    // The font's pixel height at 96 DPI, kept for comparison after scaling.
    const int height100 = w.host.GetFontInfo(0).Metrics().tmHeight;

    // Two rounds of 96 to 192 and back: if lengths were scaled from the last scale's values they
    // would drift, so each round must reach the same numbers.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The DPI is set first, then the window is resized to twice its size.
        w.host.SetDpi(192);
        SetWindowPos(w.window, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        w.Paint();
        EXPECT_EQ(w.host.GetDpi(), 192);
        // Padding becomes 10 and width 80, so the cell spans 10..89.
        EXPECT_EQ(cell->GetPos(), (UiRect{10, 0, 90, 100}));
        EXPECT_EQ(w.host.GetCaptionRect(), (UiRect{0, 0, 0, 40}));
        // The logical size stays 10 while the height in pixels roughly doubles; the minus 1 allows
        // for rounding.
        EXPECT_EQ(w.host.GetFontInfo(0).size, 10);
        EXPECT_GE(w.host.GetFontInfo(0).Metrics().tmHeight, 2 * height100 - 1);
        EXPECT_EQ(w.Pixel(40, 40), 0x0000FFu) << "drawn from cell@2x.png";
        // Without a finer rendering the image is stretched, its destination
        // scaled with the window.
        EXPECT_EQ(w.Pixel(90 + 11, 11), 0x00FF00u);
        EXPECT_EQ(w.Pixel(90 + 13, 13), 0x000000u);
        int scale200 = 0;
        // LoadedImages maps each file to its image; the 2x rendering is expected to be recorded
        // with scale 200.
        for (const auto& [file, image] : w.host.LoadedImages()) {
            if (file == dir / L"cell@2x.png") {
                scale200 = image->scale;
            }
        }
        EXPECT_EQ(scale200, 200);

        // Back at 96 DPI every value must return to what the skin gave at the start.
        w.host.SetDpi(96);
        SetWindowPos(w.window, nullptr, 0, 0, 100, 50, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        w.Paint();
        EXPECT_EQ(cell->GetPos(), (UiRect{5, 0, 45, 50}));
        EXPECT_EQ(w.host.GetCaptionRect(), (UiRect{0, 0, 0, 20}));
        EXPECT_EQ(w.host.GetFontInfo(0).Metrics().tmHeight, height100);
        EXPECT_EQ(w.Pixel(20, 20), 0xFF0000u);
    }
}

}  // namespace
