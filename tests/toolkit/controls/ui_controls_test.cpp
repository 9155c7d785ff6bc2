/*
 * Checks the toolkit's Win32 controls through attributes, getters and the pixels of a HostWindow
 * after Paint. The checks cover class tags and facet queries, box layout axes and separators,
 * scroll bar attributes, hover tracking, label styles, measuring and drawing, progress fill, mouse
 * hand-off to the parent and button image slices. The ControlInput fixture drives a real window
 * with RealInput. It waits through Settle for each state change and reads the notifications a
 * Listener gathers as a registered notifier.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/controls/ui_button_win32.h"
#include "toolkit/controls/ui_checkbox_win32.h"
#include "toolkit/controls/ui_control_state_win32.h"
#include "toolkit/controls/ui_edit_win32.h"
#include "toolkit/controls/ui_horizontal_layout_win32.h"
#include "toolkit/controls/ui_label_win32.h"
#include "toolkit/controls/ui_option_win32.h"
#include "toolkit/controls/ui_progress_win32.h"
#include "toolkit/controls/ui_scrollbar_win32.h"
#include "toolkit/controls/ui_text_win32.h"
#include "toolkit/controls/ui_vertical_layout_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host_window.h"
#include "toolkit/real_input.h"

namespace {

using ToolkitTest::HostWindow;
using ToolkitTest::RealInput;

// Keeps every notification by value in seen, in arrival order; Count and Trail only read that
// record, and tests clear seen after setup so only their own actions show.
class Listener : public INotifyUI {
public:
    void OnNotification(UiNotification& msg) override { seen.push_back(msg); }
    // Counts recorded notifications whose type matches exactly; each bool comparison adds one per
    // match.
    int Count(const std::wstring& type) const
    {
        int n = 0;
        for (const auto& m : seen) {
            n += m.type == type;
        }
        return n;
    }
    // "type:name" of every notification except the host's own focus traffic.
    std::vector<std::wstring> Trail() const
    {
        std::vector<std::wstring> out;
        for (const auto& m : seen) {
            if (m.type != L"setfocus" && m.type != L"killfocus" && m.type != L"windowinit" && m.type != L"mouseenter" &&
                m.type != L"mouseleave") {
                // A notification without a sender is named "?"; a click from the control named btn
                // becomes "click:btn".
                out.push_back(m.type + L":" + (m.sender ? m.sender->GetName() : L"?"));
            }
        }
        return out;
    }
    std::vector<UiNotification> seen;
};

// Allocates a control with new and applies an attribute string such as height="40"; callers hand
// the result to a container, and nothing here deletes it.
template <typename T>
T* Make(const std::wstring& attrs)
{
    auto* c = new T;
    c->ApplyAttributeString(attrs);
    return c;
}

// The first row (top down) holding a pixel that is not the background, or -1.
int FirstInkRow(const HostWindow& w, const UiRect& area, uint32_t background)
{
    // Rows are scanned top to bottom and each row left to right, so the first differing pixel
    // decides; the right and bottom edges of area are excluded.
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (w.Pixel(x, y) != background) {
                return y;
            }
        }
    }
    return -1;
}

// Each control must report its tag and answer QueryFacet for its own tag and every listed ancestor
// with its own pointer.
TEST(UiControlsTags, ClassTagsAndFacets)
{
    CLabelUI label;
    CTextUI text;
    CButtonUI button;
    COptionUI option;
    CCheckBoxUI check;
    CProgressUI progress;
    const struct {
        CControlUI* control;
        const wchar_t* tag;
        std::vector<const wchar_t*> facets;
    } rows[] = {
        {&label, L"Label", {L"Label", L"Control"}},
        {&text, L"Text", {L"Text", L"Label", L"Control"}},
        {&button, L"Button", {L"Button", L"Label", L"Control"}},
        {&option, L"Option", {L"Option", L"Button", L"Label"}},
        {&check, L"CheckBox", {L"CheckBox", L"Option", L"Button", L"Label"}},
        {&progress, L"Progress", {L"Progress", L"Label"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.control->ClassTag(), row.tag);
        for (const wchar_t* facet : row.facets) {
            EXPECT_EQ(row.control->QueryFacet(facet), row.control) << row.tag << " " << facet;
        }
        EXPECT_EQ(row.control->QueryFacet(L"checkbox"), nullptr);  // exact comparison
    }
    // Facets only run up the chain: an option is not a checkbox, and a label is not a button.
    EXPECT_EQ(option.QueryFacet(L"CheckBox"), nullptr);
    EXPECT_EQ(label.QueryFacet(L"Button"), nullptr);
}

// The two box layouts differ only in their axis: each keeps its own class
// tag and facet, and only its own separator attribute makes a separator.
TEST(UiBoxLayout, EachAxisKeepsItsTagFacetAndSeparatorAttribute)
{
    const struct {
        UiAxis axis;
        const wchar_t* tag;
        const wchar_t* otherTag;
        const wchar_t* separator;
        const wchar_t* otherSeparator;
    } rows[] = {
        {UiAxis::Vertical, L"VerticalLayout", L"HorizontalLayout", L"sepheight", L"sepwidth"},
        {UiAxis::Horizontal, L"HorizontalLayout", L"VerticalLayout", L"sepwidth", L"sepheight"},
    };
    for (const auto& row : rows) {
        CVerticalLayoutUI vertical;
        CHorizontalLayoutUI horizontal;
        // Both layouts are built each round and one is picked through its base reference, so the
        // same checks run against each axis.
        CBoxLayoutUI& layout = row.axis == UiAxis::Vertical ? static_cast<CBoxLayoutUI&>(vertical)
                                                            : static_cast<CBoxLayoutUI&>(horizontal);
        EXPECT_EQ(layout.GetAxis(), row.axis);
        EXPECT_EQ(layout.ClassTag(), row.tag);
        EXPECT_EQ(layout.QueryFacet(row.tag), &layout);
        EXPECT_EQ(layout.QueryFacet(L"Container"), &layout);
        EXPECT_EQ(layout.QueryFacet(row.otherTag), nullptr) << row.tag;

        // The other axis's separator attribute is ignored (size 0, no flags); only the layout's
        // own attribute sets the size to 6 and the set-cursor flag.
        layout.ApplyAttribute(row.otherSeparator, L"6");
        EXPECT_EQ(layout.GetSepSize(), 0) << row.tag << " takes no " << row.otherSeparator;
        EXPECT_EQ(layout.GetControlFlags(), 0u);
        layout.ApplyAttribute(row.separator, L"6");
        EXPECT_EQ(layout.GetSepSize(), 6) << row.tag;
        EXPECT_EQ(layout.GetControlFlags(), kUiFlagSetCursor);
    }
    // The setters store the value as given, even a negative one.
    CVerticalLayoutUI vertical;
    vertical.SetSepHeight(-3);
    EXPECT_EQ(vertical.GetSepSize(), -3);
    CHorizontalLayoutUI horizontal;
    horizontal.SetSepWidth(5);
    EXPECT_EQ(horizontal.GetSepSize(), 5);
}

// Each scroll bar attribute gives or takes its own bar and keeps the other.
TEST(UiContainerScrollBars, EachAttributeTurnsItsOwnBarOnOrOff)
{
    // Each step lists the bars expected after it. A style attribute turns its bar on even after a
    // false. A false for a bar already off changes nothing.
    const struct {
        const wchar_t* name;
        const wchar_t* value;
        bool vertical;
        bool horizontal;
    } steps[] = {
        {L"hscrollbar", L"true", false, true},  {L"vscrollbar", L"true", true, true},
        {L"hscrollbar", L"false", true, false}, {L"hscrollbarstyle", L"", true, true},
        {L"vscrollbar", L"false", false, true}, {L"vscrollbarstyle", L"", true, true},
        {L"vscrollbar", L"false", false, true}, {L"hscrollbar", L"false", false, false},
    };
    CVerticalLayoutUI list;
    for (const auto& step : steps) {
        list.ApplyAttribute(step.name, step.value);
        const std::wstring what = std::wstring(step.name) + L"=" + step.value;
        // ASSERT stops at the first wrong step, since the checks below dereference the bars.
        ASSERT_EQ(list.GetVerticalScrollBar() != nullptr, step.vertical) << what;
        ASSERT_EQ(list.GetHorizontalScrollBar() != nullptr, step.horizontal) << what;
        if (step.vertical) {
            EXPECT_FALSE(list.GetVerticalScrollBar()->IsHorizontal()) << what;
        }
        if (step.horizontal) {
            EXPECT_TRUE(list.GetHorizontalScrollBar()->IsHorizontal()) << what;
        }
    }
}

// The hover helper of the button and the edit, event by event: the hot bit
// (other bits kept), and whether the host is asked for a later leave.
TEST(UiHover, KeepsTheHotBitAndAsksForALaterLeaveWhenCovered)
{
    HostWindow w(100, 100);
    auto* root = new CVerticalLayoutUI;
    // The control is 40 pixels high, so a point 5 pixels below its bottom lies outside it but
    // still inside the 100-pixel window.
    auto* control = Make<CControlUI>(L"height=\"40\"");
    root->Add(control);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    const UiRect pos = control->GetPos();
    const UiPoint in{pos.left + 5, pos.top + 5};
    const UiPoint out{pos.left + 5, pos.bottom + 5};
    // A leave with the mouse still inside counts as Covered. It leaves the hot bit as it was and
    // puts the control on the host's later-leave list, even when disabled. Any other disabled case
    // keeps the hot bit untouched.
    const struct {
        const char* name;
        int kind;
        bool enabled;
        bool hotBefore;
        UiPoint mouse;
        UiHover result;
        bool hotAfter;
        bool laterLeave;
    } rows[] = {
        {"enter", UiEv::MouseEnter, true, false, in, UiHover::Entered, true, false},
        {"enter when hot", UiEv::MouseEnter, true, true, in, UiHover::None, true, false},
        {"enter outside", UiEv::MouseEnter, true, false, out, UiHover::None, false, false},
        {"enter disabled", UiEv::MouseEnter, false, false, in, UiHover::None, false, false},
        {"leave", UiEv::MouseLeave, true, true, out, UiHover::Left, false, false},
        {"leave when not hot", UiEv::MouseLeave, true, false, out, UiHover::None, false, false},
        {"leave disabled", UiEv::MouseLeave, false, true, out, UiHover::None, true, false},
        {"leave covered", UiEv::MouseLeave, true, true, in, UiHover::Covered, true, true},
        {"leave covered, disabled", UiEv::MouseLeave, false, false, in, UiHover::Covered, false, true},
        {"other event", UiEv::MouseMove, true, false, in, UiHover::None, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        control->SetEnabled(row.enabled);
        // The pushed bit is set in every row to show that UiTrackHover changes only the hot bit.
        int state = kUiStatePushed | (row.hotBefore ? kUiStateHot : 0);
        UiEvent event;
        event.kind = row.kind;
        event.ptMouse = row.mouse;
        EXPECT_EQ(UiTrackHover(*control, state, event), row.result);
        EXPECT_EQ((state & kUiStateHot) != 0, row.hotAfter);
        EXPECT_EQ(state & ~kUiStateHot, kUiStatePushed);
        // Rows after a true one expect false, so this call must also take the control off the
        // list.
        EXPECT_EQ(w.host.RemoveMouseLeaveNeeded(control), row.laterLeave);
    }
}

// The button and the edit through the helper: both turn hot and back; only
// the button tells its listeners; a leave while covered keeps them hot.
TEST(UiHover, ButtonAndEditTurnHotAndBack)
{
    // The same sequence runs once for a button and once for an edit, each with a fresh window and
    // listener.
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "button");
        HostWindow w(100, 100);
        Listener listener;
        w.host.AddNotifier(&listener);
        auto* root = new CVerticalLayoutUI;
        CButtonUI* button = nullptr;
        CEditUI* field = nullptr;
        CControlUI* control = nullptr;
        if (edit) {
            control = field = Make<CEditUI>(L"height=\"40\"");
        } else {
            control = button = Make<CButtonUI>(L"height=\"40\"");
        }
        // Reads the state through whichever of the two typed pointers is set.
        auto state = [&] { return edit ? field->GetState() : button->GetState(); };
        root->Add(control);
        ASSERT_TRUE(w.host.AttachDialog(root));
        w.Paint();
        // Drops the notifications raised by attaching and painting.
        listener.seen.clear();
        const UiRect pos = control->GetPos();
        auto send = [&](int kind, UiPoint mouse) {
            UiEvent event;
            event.kind = kind;
            event.ptMouse = mouse;
            control->HandleEvent(event);
        };
        // The button sends one mouseenter and one mouseleave; the edit sends neither.
        const int notices = edit ? 0 : 1;

        send(UiEv::MouseEnter, {pos.left + 5, pos.top + 5});
        EXPECT_TRUE(state() & kUiStateHot);
        EXPECT_EQ(listener.Count(L"mouseenter"), notices);
        // The mouse is still over the control, so this leave is covered: the control stays hot and
        // no notification goes out.
        send(UiEv::MouseLeave, {pos.left + 5, pos.top + 5});
        EXPECT_TRUE(state() & kUiStateHot) << "covered: still hot";
        EXPECT_EQ(listener.Count(L"mouseleave"), 0);
        send(UiEv::MouseLeave, {pos.left + 5, pos.bottom + 5});
        EXPECT_FALSE(state() & kUiStateHot);
        EXPECT_EQ(listener.Count(L"mouseleave"), notices);
        if (edit) {
            // The covered leave put the edit on the later-leave list; the real leave must have
            // taken it off.
            EXPECT_FALSE(w.host.RemoveMouseLeaveNeeded(control)) << "the edit is off the later-leave list";
        }
        w.host.RemoveNotifier(&listener);
    }
}

TEST(UiLabel, AlignmentAttributesAndColours)
{
    // The default style is 0x24. Align and valign each replace only their own bits, and a later
    // attribute overrides an earlier one. Multiline true turns 0x24 into 0x14, and a following
    // false gives 0x34, not the default.
    const struct {
        const wchar_t* attrs;
        UINT style;
    } rows[] = {
        {L"", 0x24},
        {L"align=\"center\"", 0x25},
        {L"align=\"right\"", 0x26},
        {L"align=\"right\" align=\"left\"", 0x24},
        {L"align=\"leftcenter\"", 0x25},  // cleared, then centre set
        {L"valign=\"top\"", 0x20},
        {L"valign=\"bottom\"", 0x28},
        {L"valign=\"center\"", 0x24},  // matches none of the words
        {L"valign=\"top\" valign=\"vcenter\"", 0x24},
        {L"multiline=\"true\"", 0x14},
        {L"multiline=\"true\" multiline=\"false\"", 0x34},
        {L"endellipsis=\"true\"", 0x8024},
    };
    for (const auto& row : rows) {
        CLabelUI label;
        label.ApplyAttributeString(row.attrs);
        EXPECT_EQ(label.GetTextStyle(), row.style) << row.attrs;
    }
    // The 0x and # forms of an ARGB colour string parse to the same value.
    CLabelUI a;
    CLabelUI b;
    a.ApplyAttribute(L"textcolor", L"0xFF1675FE");
    b.ApplyAttribute(L"textcolor", L"#FF1675FE");
    EXPECT_EQ(a.GetTextColor(), 0xFF1675FEu);
    EXPECT_EQ(b.GetTextColor(), a.GetTextColor());
    // Button and progress start from their own default styles, not the label's 0x24; a progress
    // bar defaults to 12 pixels high.
    CButtonUI button;
    EXPECT_EQ(button.GetTextStyle(), 0x25u);
    CProgressUI progress;
    EXPECT_EQ(progress.GetTextStyle(), 0x21u);
    EXPECT_EQ(progress.GetFixedHeight(), 12);
}

TEST(UiLabel, MeasuresSingleAndMultiLineText)
{
    HostWindow w(200, 100);
    auto* root = new CVerticalLayoutUI;
    auto* single = Make<CLabelUI>(L"text=\"Hello\" textpadding=\"3,1,5,2\"");
    auto* multi = Make<CLabelUI>(L"text=\"aa bb cc\" multiline=\"true\" height=\"70\" textpadding=\"1,2,3,4\"");
    auto* fixed = Make<CLabelUI>(L"text=\"x\" width=\"33\" height=\"44\"");
    root->Add(single);
    root->Add(multi);
    root->Add(fixed);
    ASSERT_TRUE(w.host.AttachDialog(root));
    // Expected sizes use the host's default font height and the same MeasureText the label uses,
    // so they hold for any system font.
    const int fh = w.host.GetFontInfo(-1).Metrics().tmHeight;
    ASSERT_GT(fh, 0);
    HDC dc = w.host.GetPaintDC();
    auto extent = [&](const wchar_t* s) { return CUIRender::MeasureText(dc, &w.host, s, -1).cx; };

    // Single line: the width is left plus right padding plus the extent (3 + 5 + extent); the
    // height is top plus bottom padding plus the font height plus 8.
    EXPECT_EQ(single->MeasureDesired({500, 500}), (UiSize{3 + 5 + extent(L"Hello"), 1 + 2 + fh + 8}));
    // Room for "aa" but not "aa bb": three lines; the fixed height is not used.
    const int narrow = 1 + 3 + extent(L"aa") + 2;
    // For multiline text the desired width is the whole available width; the height is the 2 + 4
    // padding plus three font heights.
    EXPECT_EQ(multi->MeasureDesired({narrow, 500}), (UiSize{narrow, 2 + 4 + 3 * fh}));
    // A new available width is measured again (one line when wide enough).
    EXPECT_EQ(multi->MeasureDesired({400, 500}), (UiSize{400, 2 + 4 + fh}));
    // A fixed width and height are reported even when less room is offered.
    EXPECT_EQ(fixed->MeasureDesired({1, 1}), (UiSize{33, 44}));
    // A text write makes the measurement stale.
    single->SetText(L"Hello, world");
    EXPECT_EQ(single->MeasureDesired({500, 500}).cx, 3 + 5 + extent(L"Hello, world"));
}

TEST(UiLabel, SingleLineTextSitsAQuarterOfTheFreeHeightBelowTheMiddle)
{
    HostWindow w(120, 40);
    // Two labels side by side in the 120 by 40 window: the first 60 wide, the second over x 60 to
    // 119, as the scans below read them.
    auto* root = new CHorizontalLayoutUI;
    auto* centred = Make<CLabelUI>(L"text=\"Hg\" bkcolor=\"#FFFFFFFF\" textcolor=\"#FF000000\" width=\"60\"");
    auto* top = Make<CLabelUI>(L"text=\"Hg\" bkcolor=\"#FFFFFFFF\" textcolor=\"#FF000000\" valign=\"top\"");
    root->Add(centred);
    root->Add(top);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    const int fh = w.host.GetFontInfo(-1).Metrics().tmHeight;
    ASSERT_LT(fh, 40);
    // Subtracting the two labels' first ink rows cancels the blank space the font keeps above its
    // glyphs.
    const int inkCentred = FirstInkRow(w, {0, 0, 60, 40}, 0xFFFFFF);
    const int inkTop = FirstInkRow(w, {60, 0, 120, 40}, 0xFFFFFF);
    ASSERT_GE(inkTop, 0);
    // Half the free height first, then centred in what remains (18 for a 16-pixel line).
    const int first = (40 - fh) / 2;
    const int expected = first + (40 - first - fh) / 2;
    // One pixel of slack: the system's own centring rounds either way.
    EXPECT_NEAR(inkCentred - inkTop, expected, 1);
    EXPECT_GT(inkCentred - inkTop, (40 - fh) / 2 + 2);  // not merely centred
}

TEST(UiLabel, TextEffectsDrawThroughGdiplus)
{
    HostWindow w(200, 60);
    const std::wstring face = w.host.GetFontInfo(-1).face;
    // Font index 1 is registered with the default face at size 32 and is then picked by font="1".
    ASSERT_NE(w.host.AddFont(1, face, 32, true, false, false), nullptr);
    auto* root = new CVerticalLayoutUI;
    auto* label = Make<CLabelUI>(
        L"text=\"WWW\" font=\"1\" bkcolor=\"#FFFFFFFF\" textcolor=\"#FF0000FF\" enabledeffect=\"true\" "
        L"enabledstroke=\"true\" strokecolor=\"#FFFF0000\" enabledshadow=\"true\" shadowoffset=\"6,0\" "
        L"textshadowcolora=\"#FF00FF00\" align=\"center\"");
    root->Add(label);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    // Pixels by their strongest channel (edges are blended with the white).
    int red = 0;
    int blue = 0;
    int green = 0;
    // A pixel counts for a colour only when that channel exceeds 160 and the other two stay below
    // 96, so blends with white count for none.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t p = w.Pixel(x, y);
            const int r = (p >> 16) & 0xFF;
            const int g = (p >> 8) & 0xFF;
            const int b = p & 0xFF;
            red += r > 160 && g < 96 && b < 96;
            green += g > 160 && r < 96 && b < 96;
            blue += b > 160 && r < 96 && g < 96;
        }
    }
    EXPECT_GT(red, 20);                   // the stroke around the letters
    EXPECT_GT(blue, 20);                  // the text's own fill
    EXPECT_GT(green, 5);                  // the shadow, shifted to the right
    EXPECT_EQ(w.Pixel(2, 2), 0xFFFFFFu);  // centred: the corner stays clear
}

TEST(UiProgress, FillsItsShareOfTheBar)
{
    const struct {
        const wchar_t* attrs;
        int value;
        // A value of 150 is stored as the maximum 100, and -5 draws no fill. With min 20 and max
        // 40, a value of 25 fills (25-20)/(40-20) of 100 pixels, which is 25.
        int firstBackground;  // first x (of 100) not covered by the fore image
    } rows[] = {
        {L"", 50, 50},
        {L"", 150, 100},                    // stored as the maximum
        {L"min=\"10\" max=\"10\"", 10, 0},  // drawn as if the maximum were 11
        {L"min=\"20\" max=\"40\"", 25, 25},
        {L"", -5, 0},
    };
    for (const auto& row : rows) {
        HostWindow w(100, 20);
        auto* root = new CVerticalLayoutUI;
        auto* bar = Make<CProgressUI>(L"height=\"20\" bkcolor=\"#FFFF0000\" foreimage=\"color='#FF00FF00'\"");
        bar->ApplyAttributeString(row.attrs);
        bar->SetValue(row.value);
        root->Add(bar);
        ASSERT_TRUE(w.host.AttachDialog(root));
        w.Paint();
        // The last filled column must be green and the first unfilled one red; rows that fill all
        // or nothing check only one side.
        if (row.firstBackground > 0) {
            EXPECT_EQ(w.Pixel(row.firstBackground - 1, 10), 0x00FF00u) << row.attrs << " " << row.value;
        }
        if (row.firstBackground < 100) {
            EXPECT_EQ(w.Pixel(row.firstBackground, 10), 0xFF0000u) << row.attrs << " " << row.value;
        }
        EXPECT_LE(bar->GetValue(), bar->GetMaxValue());
    }
    // The clamp applies without a window: 150 reads back as the default maximum, 100.
    CProgressUI p;
    p.SetValue(150);
    EXPECT_EQ(p.GetValue(), 100);

    // Vertical: the fill rises from the bottom.
    HostWindow w(20, 100);
    auto* root = new CVerticalLayoutUI;
    auto* bar = Make<CProgressUI>(
        L"height=\"100\" hor=\"false\" value=\"30\" bkcolor=\"#FFFF0000\" foreimage=\"color='#FF00FF00'\"");
    root->Add(bar);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    // A value of 30 fills 30 of 100 pixels from the bottom, so rows 70 to 99 are green and row 69
    // stays red.
    EXPECT_EQ(w.Pixel(10, 69), 0xFF0000u);
    EXPECT_EQ(w.Pixel(10, 70), 0x00FF00u);
}

// A container that records the events it is handed.
class EventRecorder : public CHorizontalLayoutUI {
public:
    // Records the kind and does nothing else, so the base layout's own handling is skipped.
    void HandleEvent(UiEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int> kinds;
};

// With the mouse turned off, a button, text or edit hands mouse events to its
// parent and keeps the others.
TEST(UiControlsMouse, AControlTheMouseIsOffForHandsMouseEventsOn)
{
    HostWindow window(100, 40);
    auto* parent = new EventRecorder;
    auto* button = new CButtonUI;
    auto* text = new CTextUI;
    auto* edit = new CEditUI;
    for (CControlUI* child : std::initializer_list<CControlUI*>{button, text, edit}) {
        parent->Add(child);
    }
    ASSERT_TRUE(window.host.AttachDialog(parent));
    window.Paint();
    for (CControlUI* child : std::initializer_list<CControlUI*>{button, text, edit}) {
        parent->kinds.clear();
        child->SetMouseEnabled(false);
        const UiRect pos = child->GetPos();
        // Each event goes straight to the child, with the child as sender and the mouse inside its
        // rectangle.
        for (int kind : {UiEv::ButtonDown, UiEv::MouseMove, UiEv::ButtonUp}) {
            UiEvent event;
            event.kind = kind;
            event.sender = child;
            event.ptMouse = {pos.left + 2, pos.top + 2};
            child->HandleEvent(event);
        }
        // All three kinds must reach the parent in the order sent.
        EXPECT_EQ(parent->kinds, (std::vector<int>{UiEv::ButtonDown, UiEv::MouseMove, UiEv::ButtonUp}))
            << child->ClassTag();
    }
    // Handing the events on leaves the button and the edit neither pushed nor captured.
    EXPECT_EQ(button->GetState() & (kUiStatePushed | kUiStateCaptured), 0);
    EXPECT_EQ(edit->GetState() & (kUiStatePushed | kUiStateCaptured), 0);
    // What is not the mouse's stays with the control.
    for (CControlUI* child : std::initializer_list<CControlUI*>{button, text}) {
        parent->kinds.clear();
        UiEvent focus;
        focus.kind = UiEv::SetFocus;
        focus.sender = child;
        // A focus event stays with the control even while its mouse is off.
        child->HandleEvent(focus);
        EXPECT_TRUE(parent->kinds.empty()) << child->ClassTag();
        EXPECT_TRUE(child->IsFocused()) << child->ClassTag();
    }
}

TEST(UiButton, FiveStatusImageCutsFiveSlices)
{
    QuillonTest::TempDir dir;
    // A 500 by 40 grey image; fivestatusimage cuts it into five 100-pixel columns: normal, pushed,
    // hot, focused and disabled.
    std::vector<uint32_t> pixels(500 * 40, 0xFF808080u);
    const std::wstring path = ToolkitTest::WritePng(dir / L"five.png", pixels.data(), 500, 40);
    HostWindow w(200, 100);
    auto* root = new CVerticalLayoutUI;
    auto* button = new CButtonUI;
    // The button floats and has no size of its own, the case in which it takes one slice's size as
    // its fixed size.
    button->SetFloat(true);
    root->Add(button);
    ASSERT_TRUE(w.host.AttachDialog(root));
    button->ApplyAttribute(L"fivestatusimage", path);
    EXPECT_EQ(button->GetNormalImage().source, (UiRect{0, 0, 100, 40}));
    EXPECT_EQ(button->GetPushedImage().source, (UiRect{100, 0, 200, 40}));
    EXPECT_EQ(button->GetHotImage().source, (UiRect{200, 0, 300, 40}));
    EXPECT_EQ(button->GetFocusedImage().source, (UiRect{300, 0, 400, 40}));
    EXPECT_EQ(button->GetDisabledImage().source, (UiRect{400, 0, 500, 40}));
    EXPECT_EQ(button->GetFixedWidth(), 100);  // floating without a size takes one slice's
    EXPECT_EQ(button->GetFixedHeight(), 40);
}

// A window with real input: buttons side by side.
class ControlInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds a white row. The 50-pixel button covers x 0 to 49 and the checkbox 50 to 99.
        // Options a, b and c cover 100 to 129, 130 to 159 and 160 to 189, all in group g, with a
        // selected.
        root_ = new CHorizontalLayoutUI;
        root_->SetBkColor(0xFFFFFFFFu);
        button_ = Make<CButtonUI>(
            L"name=\"btn\" width=\"50\" bkcolor=\"#FF0000FF\" pushedbkcolor=\"#FFFF0000\" hotbkcolor=\"#FF00FF00\"");
        check_ = Make<CCheckBoxUI>(L"name=\"chk\" width=\"50\"");
        a_ = Make<COptionUI>(L"name=\"a\" width=\"30\" group=\"g\" selected=\"true\"");
        b_ = Make<COptionUI>(L"name=\"b\" width=\"30\" group=\"g\"");
        c_ = Make<COptionUI>(L"name=\"c\" width=\"30\" group=\"g\"");
        for (CControlUI* c : std::initializer_list<CControlUI*>{button_, check_, a_, b_, c_}) {
            root_->Add(c);
        }
        window_.host.AddNotifier(&listener_);
        ASSERT_TRUE(window_.host.AttachDialog(root_));
        window_.Paint();
        // Clearing comes after Prepare, so notifications from setup do not reach the tests.
        RealInput::Prepare(window_);
        listener_.seen.clear();
    }
    void TearDown() override
    {
        // Moving the pointer off the window ends any hover; Pump lets the resulting messages
        // through while the listener is still registered.
        RealInput::MoveTo(window_.window, -50, -50);
        window_.Pump();
        window_.host.RemoveNotifier(&listener_);
    }
    // Pumps messages until done holds or 3000 ms pass, since real input arrives only through the
    // message queue.
    bool Settle(const std::function<bool()>& done) { return window_.PumpUntil(done, 3000); }

    HostWindow window_{250, 40};
    Listener listener_;
    CHorizontalLayoutUI* root_ = nullptr;
    CButtonUI* button_ = nullptr;
    CCheckBoxUI* check_ = nullptr;
    COptionUI* a_ = nullptr;
    COptionUI* b_ = nullptr;
    COptionUI* c_ = nullptr;
};

TEST_F(ControlInput, PressInsideReleaseOutsideIsNoClick)
{
    HWND h = window_.window;
    RealInput::MoveTo(h, 20, 20);
    // Each state is waited for rather than checked at once, because the input takes effect only as
    // messages are pumped.
    ASSERT_TRUE(Settle([&] { return button_->GetState() & kUiStateHot; }));
    // Repaints before the pixel is read, so it shows the colour of the new state.
    UpdateWindow(h);
    EXPECT_EQ(window_.Pixel(20, 20), 0x00FF00u);  // hot colour
    RealInput::Button(true);
    ASSERT_TRUE(Settle([&] { return button_->GetState() & kUiStatePushed; }));
    UpdateWindow(h);
    EXPECT_EQ(window_.Pixel(20, 20), 0xFF0000u);  // pushed colour
    RealInput::MoveTo(h, 300, 100);               // outside the window, still captured
    // Outside the button the pushed bit clears while capture still holds.
    ASSERT_TRUE(Settle([&] { return !(button_->GetState() & kUiStatePushed); }));
    EXPECT_TRUE(button_->GetState() & kUiStateCaptured);
    RealInput::MoveTo(h, 25, 25);  // back inside: pushed again
    ASSERT_TRUE(Settle([&] { return button_->GetState() & kUiStatePushed; }));
    RealInput::MoveTo(h, 150, 20);  // over the options, then released there
    // Over another control the pushed bit clears too; releasing there gives no click and does not
    // select option b.
    ASSERT_TRUE(Settle([&] { return !(button_->GetState() & kUiStatePushed); }));
    RealInput::Button(false);
    ASSERT_TRUE(Settle([&] { return !(button_->GetState() & kUiStateCaptured); }));
    window_.Pump();
    EXPECT_EQ(listener_.Count(L"click"), 0);
    EXPECT_FALSE(b_->IsSelected());

    // A full click inside the button then gives exactly one click, so the earlier sequence left no
    // state behind.
    RealInput::Click(h, 20, 20);
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"click") == 1; }));
    EXPECT_EQ(listener_.Trail(), std::vector<std::wstring>{L"click:btn"});
}

TEST_F(ControlInput, SpaceAndEnterClickTheFocusedButton)
{
    // Focus is set directly; space and enter each click once, and X adds none.
    window_.host.SetFocus(button_);
    RealInput::Key(VK_SPACE);
    RealInput::Key(VK_RETURN);
    RealInput::Key('X');  // other keys do nothing
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"click") == 2; }));
    window_.Pump();
    EXPECT_EQ(listener_.Count(L"click"), 2);
    // Disabling clears every state bit, and a later space gives no click.
    button_->SetEnabled(false);
    EXPECT_EQ(button_->GetState(), 0);
    RealInput::Key(VK_SPACE);
    window_.Pump();
    EXPECT_EQ(listener_.Count(L"click"), 2);  // disabled: no click
}

TEST_F(ControlInput, CheckBoxRaisesClickThenSelectChangedAndToggles)
{
    // x 75 is the middle of the checkbox.
    RealInput::Click(window_.window, 75, 20);
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"selectchanged") == 1; }));
    EXPECT_TRUE(check_->IsSelected());
    RealInput::Click(window_.window, 75, 20);
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"selectchanged") == 2; }));
    EXPECT_FALSE(check_->IsSelected());
    // Each click comes before its selectchanged, and the box toggles on every click.
    const std::vector<std::wstring> expected = {L"click:chk", L"selectchanged:chk", L"click:chk", L"selectchanged:chk"};
    EXPECT_EQ(listener_.Trail(), expected);
}

TEST_F(ControlInput, OptionsOfAGroupAreExclusive)
{
    EXPECT_TRUE(a_->IsSelected());
    RealInput::Click(window_.window, 145, 20);  // b
    ASSERT_TRUE(Settle([&] { return b_->IsSelected(); }));
    window_.Pump();
    EXPECT_FALSE(a_->IsSelected());
    EXPECT_FALSE(c_->IsSelected());
    // Only the newly selected option announces the change.
    EXPECT_EQ(listener_.Trail(), (std::vector<std::wstring>{L"click:b", L"selectchanged:b"}));

    listener_.seen.clear();
    RealInput::Click(window_.window, 145, 20);  // b again: stays selected, click only
    ASSERT_TRUE(Settle([&] { return listener_.Count(L"click") == 1; }));
    window_.Pump();
    EXPECT_TRUE(b_->IsSelected());
    EXPECT_EQ(listener_.Trail(), (std::vector<std::wstring>{L"click:b"}));

    // Leaving the group: c no longer deselects b.
    c_->SetGroup(L"");
    // With c selected outside any group, b stays selected and group g keeps two members, a and b.
    c_->Select(true);
    EXPECT_TRUE(b_->IsSelected());
    ASSERT_NE(window_.host.GetOptionGroup(L"g"), nullptr);
    EXPECT_EQ(window_.host.GetOptionGroup(L"g")->size(), 2u);
    // A destroyed option leaves its group.
    root_->Remove(a_);
    // After pumping, group g holds only b.
    window_.Pump();
    EXPECT_EQ(window_.host.GetOptionGroup(L"g")->size(), 1u);
}

}  // namespace
