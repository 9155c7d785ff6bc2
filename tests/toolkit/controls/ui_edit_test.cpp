/*
 * Drives the edit control with real keyboard and mouse input inside a 200x30 host window. The
 * fixture places a 60-pixel button and the edit side by side and registers a listener that records
 * notifications as "type:name" strings. Each test tabs from the button into the edit to open its
 * native child window, then checks that window's class, placement and selection and the
 * notifications that typing raises. Other tests check that the window closes, and
 * CEditWnd::LiveCount returns to zero, when focus moves, the edit is hidden or removed, or the
 * host is destroyed. A last test compares the painted pixels of password, literal-star and
 * tip-value edits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/controls/ui_button_win32.h"
#include "toolkit/controls/ui_edit_win32.h"
#include "toolkit/controls/ui_edit_wnd_win32.h"
#include "toolkit/controls/ui_horizontal_layout_win32.h"
#include "toolkit/controls/ui_vertical_layout_win32.h"
#include "toolkit/host_window.h"
#include "toolkit/real_input.h"

namespace {

using ToolkitTest::HostWindow;
using ToolkitTest::RealInput;

// Keeps only "textchanged", "return" and "click" notifications, and writes "?" when the sender is
// null, so tests can count exact strings such as "click:btn" and ignore all other traffic.
class Listener : public INotifyUI {
public:
    void OnNotification(UiNotification& msg) override
    {
        if (msg.type == L"textchanged" || msg.type == L"return" || msg.type == L"click") {
            seen.push_back(msg.type + L":" + (msg.sender ? msg.sender->GetName() : L"?"));
        }
    }
    // Counts exact matches only, so "textchanged:edit" never matches a notification from another
    // sender.
    int Count(const std::wstring& entry) const { return static_cast<int>(std::count(seen.begin(), seen.end(), entry)); }
    std::vector<std::wstring> seen;
};

// EM_GETSEL fills the start and end character offsets. A bare caret gives two equal offsets, for
// example {3,3} after "abc".
std::pair<DWORD, DWORD> Selection(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// A button and an edit side by side; the button comes first in tab order.
class EditInput : public ::testing::Test {
protected:
    // The button's fixed width of 60 leaves the edit the rest of the 200-pixel host, which the
    // last assertion checks. The click points in later tests (30,15 on the button, 62,2 on the
    // edit) depend on this layout.
    void SetUp() override
    {
        root_ = new CHorizontalLayoutUI;
        button_ = new CButtonUI;
        button_->ApplyAttributeString(L"name=\"btn\" width=\"60\" bkcolor=\"#FF808080\"");
        edit_ = new CEditUI;
        edit_->ApplyAttributeString(L"name=\"edit\" text=\"abc\"");
        root_->Add(button_);
        root_->Add(edit_);
        window_.host.AddNotifier(&listener_);
        ASSERT_TRUE(window_.host.AttachDialog(root_));
        window_.Paint();
        RealInput::Prepare(window_);
        ASSERT_EQ(edit_->GetPos(), (UiRect{60, 0, 200, 30}));
    }
    void TearDown() override
    {
        // Leaves the real pointer outside the host window and pumps pending messages before the
        // listener is unregistered.
        RealInput::MoveTo(window_.window, -50, -50);
        window_.Pump();
        window_.host.RemoveNotifier(&listener_);
    }
    // Waits at most 3000 ms and returns false on timeout, so callers ASSERT on it wherever the
    // outcome matters.
    bool Settle(const std::function<bool()>& done) { return window_.PumpUntil(done, 3000); }
    // Tab from the button: the edit takes the focus as from the keyboard.
    HWND FocusEditByTab()
    {
        window_.host.SetFocus(button_);
        RealInput::Key(VK_TAB);
        // The Settle result is ignored here. Callers check the returned handle for null instead.
        Settle([&] { return edit_->GetNativeWindow() != nullptr && ::GetFocus() == edit_->GetNativeWindow(); });
        return edit_->GetNativeWindow();
    }

    HostWindow window_{200, 30};
    Listener listener_;
    CHorizontalLayoutUI* root_ = nullptr;
    CButtonUI* button_ = nullptr;
    CEditUI* edit_ = nullptr;
};

TEST_F(EditInput, FocusOpensTheNativeWindowWithTheCaretAtTheEnd)
{
    // The native window does not exist until the edit takes the focus.
    EXPECT_EQ(edit_->GetNativeWindow(), nullptr);
    HWND native = FocusEditByTab();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(window_.host.GetFocus(), edit_);
    EXPECT_EQ(Selection(native), (std::pair<DWORD, DWORD>{3, 3}));
    wchar_t cls[32] = {};
    GetClassNameW(native, cls, 32);
    EXPECT_STREQ(cls, L"EditWnd");
    EXPECT_EQ(GetParent(native), window_.window);
    // Over the padded text area, one font line high and centred in it.
    const int fh = window_.host.GetFontInfo(-1).Metrics().tmHeight;
    RECT rc{};
    GetWindowRect(native, &rc);
    // Treats the RECT as two POINTs and converts them from screen coordinates to the host's client
    // coordinates.
    MapWindowPoints(nullptr, window_.window, reinterpret_cast<POINT*>(&rc), 2);
    // The edit spans {60,0,200,30}, and the expected rect implies a 4-pixel side inset and a
    // 24-pixel-high text area starting at y=3. With a 16-pixel font, top = 3 + 4 = 7, giving
    // {64,7,196,23}.
    const int top = 3 + (24 - fh) / 2;
    EXPECT_EQ(FromRECT(rc), (UiRect{64, top, 196, top + fh}));
    EXPECT_TRUE(listener_.seen.empty());  // creating the window raises no "textchanged"
}

TEST_F(EditInput, AutoSelectAllSelectsTheWholeText)
{
    // Set before the focus arrives, so that it applies when the native window opens.
    edit_->ApplyAttribute(L"autoselall", L"true");
    HWND native = FocusEditByTab();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(Selection(native), (std::pair<DWORD, DWORD>{0, 3}));
}

TEST_F(EditInput, TypingRaisesTextChangedAndEnterRaisesReturn)
{
    HWND native = FocusEditByTab();
    ASSERT_NE(native, nullptr);
    RealInput::Type("xy");
    // Each typed character raises its own notification, so "xy" gives exactly 2.
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"textchanged:edit") == 2; }));
    EXPECT_EQ(edit_->GetText(), L"abcxy");
    RealInput::Key(VK_RETURN);
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"return:edit") == 1; }));
    // Pumps once more so that any late "textchanged" or "click" would show up in the counts below.
    window_.Pump();
    EXPECT_EQ(edit_->GetText(), L"abcxy");  // Enter inserts nothing
    EXPECT_EQ(listener_.Count(L"textchanged:edit"), 2);
    EXPECT_EQ(listener_.Count(L"click:btn"), 0);

    // A text write goes to the window as well.
    edit_->SetText(L"new");
    wchar_t buffer[16] = {};
    GetWindowTextW(native, buffer, 16);
    EXPECT_STREQ(buffer, L"new");
}

TEST_F(EditInput, LosingTheFocusClosesTheNativeWindow)
{
    HWND native = FocusEditByTab();
    ASSERT_NE(native, nullptr);
    // One live CEditWnd exists while the edit is open.
    EXPECT_EQ(CEditWnd::LiveCount(), 1);
    RealInput::Type("z");
    // x=30 lies in the button's 0..60 column, so the click moves the focus away from the edit.
    RealInput::Click(window_.window, 30, 15);  // on the button
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"click:btn") == 1; }));
    EXPECT_FALSE(IsWindow(native));
    EXPECT_EQ(edit_->GetNativeWindow(), nullptr);
    EXPECT_EQ(CEditWnd::LiveCount(), 0);
    EXPECT_EQ(window_.host.GetFocus(), button_);
    EXPECT_EQ(edit_->GetText(), L"abcz");  // typed text stays with the control

    // A click on the edit's padding opens it again.
    RealInput::Click(window_.window, 62, 2);
    ASSERT_TRUE(Settle([&] { return edit_->GetNativeWindow() != nullptr; }));
    EXPECT_EQ(window_.host.GetFocus(), edit_);
}

TEST_F(EditInput, HidingTheEditWhileEditingClosesTheNativeWindow)
{
    HWND native = FocusEditByTab();
    ASSERT_NE(native, nullptr);
    edit_->SetVisible(false);
    window_.Pump();
    EXPECT_FALSE(IsWindow(native));
    EXPECT_EQ(edit_->GetNativeWindow(), nullptr);
    EXPECT_EQ(CEditWnd::LiveCount(), 0);
}

TEST_F(EditInput, DestroyingTheEditWhileEditingIsSafe)
{
    HWND native = FocusEditByTab();
    ASSERT_NE(native, nullptr);
    RealInput::Type("q");
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"textchanged:edit") == 1; }));
    // With delayed destroy off, Remove deletes the edit at once, and edit_ is cleared because the
    // object no longer exists.
    root_->SetDelayedDestroy(false);
    root_->Remove(edit_);  // destroyed now, with its window open and focused
    edit_ = nullptr;
    EXPECT_FALSE(IsWindow(native));
    EXPECT_EQ(CEditWnd::LiveCount(), 0);
    // Keys and messages that would have reached it go nowhere harmful.
    RealInput::Type("rs");
    RealInput::Key(VK_RETURN);
    // Posts an EN_CHANGE carrying the destroyed window's stale handle. The textchanged count
    // staying at 1 shows the message reaches no removed control.
    SendMessageW(window_.window, WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), reinterpret_cast<LPARAM>(native));
    window_.Pump();
    EXPECT_EQ(listener_.Count(L"textchanged:edit"), 1);
    EXPECT_EQ(listener_.Count(L"return:edit"), 0);
    EXPECT_EQ(window_.host.FindControl(L"edit"), nullptr);
}

TEST_F(EditInput, ClosingTheHostWindowWhileEditingIsSafe)
{
    HWND native = FocusEditByTab();
    ASSERT_NE(native, nullptr);
    // Win32 destroys child windows with their parent, and the edit must notice that its native
    // window is gone.
    DestroyWindow(window_.window);
    window_.window = nullptr;
    EXPECT_FALSE(IsWindow(native));
    EXPECT_EQ(edit_->GetNativeWindow(), nullptr);
    EXPECT_EQ(CEditWnd::LiveCount(), 0);
}

TEST(UiEdit, PaintsPasswordCharactersAndTipValue)
{
    // Three 30-pixel edits stacked in a 120x90 host: password at rows 0..29, literal "***" at
    // 30..59, tip at 60..89.
    HostWindow w(120, 90);
    auto* root = new CVerticalLayoutUI;
    auto* secret = new CEditUI;
    secret->ApplyAttributeString(L"text=\"abc\" password=\"true\" height=\"30\" textcolor=\"#FF000000\"");
    auto* stars = new CEditUI;
    stars->ApplyAttributeString(L"text=\"***\" height=\"30\" textcolor=\"#FF000000\"");
    auto* tip = new CEditUI;
    tip->ApplyAttributeString(L"tipvalue=\"hint\" tipvaluecolor=\"#FFFF0000\" height=\"30\"");
    root->Add(secret);
    root->Add(stars);
    root->Add(tip);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    int inked = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            // Each password pixel must equal the pixel 30 rows below it in the "***" edit, so the
            // masked text paints exactly like literal stars.
            ASSERT_EQ(w.Pixel(x, y), w.Pixel(x, y + 30)) << x << "," << y;
            inked += w.Pixel(x, y) != 0xFFFFFFu;
        }
    }
    EXPECT_GT(inked, 0);  // something was drawn, on opaque white
    // A corner pixel, kept clear of the glyphs, confirms the opaque white background.
    EXPECT_EQ(w.Pixel(1, 1), 0xFFFFFFu);
    // With no text set, GetText reports the tip value.
    EXPECT_EQ(tip->GetText(), L"hint");
    int red = 0;
    // Scans only the tip edit's rows for pure red pixels.
    for (int y = 60; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
            red += w.Pixel(x, y) == 0xFF0000u;
        }
    }
    EXPECT_GT(red, 0);  // the tip in its own colour
}

}  // namespace
