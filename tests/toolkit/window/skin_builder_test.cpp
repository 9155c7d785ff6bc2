/*
 * Drives the markup-to-control builder through a real host window. It covers element names mapped
 * to control classes, default attribute lists, laid-out rectangles after painting, font and
 * language declarations that reach the host or every window, and includes and child layouts
 * bounded by depth and by a per-build budget. Each test calls CSkinBuilder::BuildTree with markup
 * text or a file name and the host, so names and fonts are registered there. Most tests then
 * attach the root, paint and check positions or pixels; roots that stay unattached are released
 * with Destroy. The link tests post mouse messages and pump the window's queue until a listener
 * reacts.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/skin_source_scope.h"
#include "support/temp_dir.h"
#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/controls/ui_text_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host_window.h"
#include "toolkit/markup/skin_source.h"
#include "toolkit/window/skin_builder_win32.h"

namespace {

using ToolkitTest::HostWindow;

// Returns the laid-out rectangle of the named control, or all -1 when the host lacks the name, so
// a missing control fails the comparison instead of dereferencing null.
UiRect Pos(CWindowHostUI& host, const wchar_t* name)
{
    CControlUI* control = host.FindControl(name);
    return control ? control->GetPos() : UiRect{-1, -1, -1, -1};
}

// Records every element name the builder asks about and answers only Custom, with a container so
// its child can be added; returning null for any other name leaves that element, and with it its
// children, unbuilt.
class Callback : public IDialogBuilderCallback {
public:
    CControlUI* CreateCustomControl(const wchar_t* name) override
    {
        asked.push_back(name);
        if (std::wstring(name) == L"Custom") {
            return new CContainerUI;
        }
        return nullptr;
    }
    std::vector<std::wstring> asked;
};

TEST(SkinBuilder, TreeAndExactRectangles)
{
    HostWindow w(200, 100);
    CSkinBuilder builder;
    Callback callback;
    CControlUI* root = builder.BuildTree(
        L"<Window size=\"200,100\">"
        L"<Default name=\"Control\" value=\"height=&quot;10&quot; bkcolor=&quot;#FF112233&quot;\"/>"
        L"<VBox name=\"root\" inset=\"5,5,5,5\" childpadding=\"2\">"
        L"  <Control name=\"a\"/>"
        L"  <Control name=\"b\" height=\"20\"/>"
        L"  <HorizontalLayout name=\"row\" height=\"30\" childpadding=\"4\">"
        L"    <Control name=\"c\" width=\"50\"/><Control name=\"d\"/><Control name=\"e\" width=\"40\"/>"
        L"  </HorizontalLayout>"
        L"  <Custom name=\"custom\"><Control name=\"inside\" pos=\"1,1,9,9\" float=\"true\"/></Custom>"
        L"  <Unknown name=\"unknown\"><Control name=\"lost\"/></Unknown>"
        L"</VBox></Window>",
        L"", &callback, &w.host);
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().size();
    EXPECT_EQ(root->ClassTag(), L"VerticalLayout") << "\"VBox\" builds a vertical layout";
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();

    // The VBox fills the 200 by 100 window, and its 5-pixel inset leaves x from 5 to 195. Children
    // stack from y 5 with 2 pixels between them: a is 10 high (5 to 15), b is 20 high (17 to 37)
    // and the row is 30 high (39 to 69).
    EXPECT_EQ(Pos(w.host, L"root"), (UiRect{0, 0, 200, 100}));
    // Defaults apply first; the element's own height wins.
    EXPECT_EQ(Pos(w.host, L"a"), (UiRect{5, 5, 195, 15}));
    EXPECT_EQ(Pos(w.host, L"b"), (UiRect{5, 17, 195, 37}));
    EXPECT_EQ(Pos(w.host, L"row"), (UiRect{5, 39, 195, 69}));
    EXPECT_EQ(Pos(w.host, L"c"), (UiRect{5, 39, 55, 49})) << "default height 10 inside the row";
    // In the row, c takes 50 from 5 to 55 and e takes 40 at the right end from 155 to 195; with 4
    // pixels of padding on each side, d gets the rest, 59 to 151. All three keep the default
    // height 10 rather than the row's 30.
    EXPECT_EQ(Pos(w.host, L"d"), (UiRect{59, 39, 151, 49}));
    EXPECT_EQ(Pos(w.host, L"e"), (UiRect{155, 39, 195, 49}));
    // Pixel 6,6 lies inside a, so it shows the default background colour without its alpha byte.
    EXPECT_EQ(w.Pixel(6, 6), 0x112233u);
    EXPECT_NE(w.host.FindControl(L"custom"), nullptr);
    EXPECT_NE(w.host.FindControl(L"inside"), nullptr);
    // The callback returned null for Unknown, so neither it nor its child reaches the host, yet
    // the last check shows the callback was consulted for it.
    EXPECT_EQ(w.host.FindControl(L"unknown"), nullptr);
    EXPECT_EQ(w.host.FindControl(L"lost"), nullptr) << "an unknown element's children are skipped";
    EXPECT_NE(std::find(callback.asked.begin(), callback.asked.end(), L"Unknown"), callback.asked.end());
}

TEST(SkinBuilder, ElementTable)
{
    // Most names match in any letter case, but GifAnim is built only in that exact spelling, and
    // RichEdit builds nothing, like an unknown name. Controls made here never join a tree, so each
    // is destroyed directly.
    const struct {
        const wchar_t* element;
        const wchar_t* classTag;  // empty: nothing is built
    } cases[] = {
        {L"vbox", L"VerticalLayout"}, {L"HBox", L"HorizontalLayout"},
        {L"TABLAYOUT", L"TabLayout"}, {L"label", L"Label"},
        {L"Text", L"Text"},           {L"button", L"Button"},
        {L"Option", L"Option"},       {L"checkbox", L"CheckBox"},
        {L"Progress", L"Progress"},   {L"edit", L"Edit"},
        {L"GifAnim", L"GifAnim"},     {L"gifanim", L""},
        {L"Control", L"Control"},     {L"RichEdit", L""},
        {L"Nonsense", L""},
    };
    for (const auto& c : cases) {
        CControlUI* control = CSkinBuilder::CreateStandardControl(c.element);
        if (*c.classTag == 0) {
            EXPECT_EQ(control, nullptr);
        } else {
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->ClassTag(), c.classTag);
            control->Destroy();
        }
    }
}

TEST(SkinBuilder, DeclarationsReachTheHost)
{
    HostWindow w(100, 50);
    CSkinBuilder builder;
    // Font id 0 with default true becomes the host's font 0, and only the window's mininfo is
    // checked as reaching the host. ReplaceTokens takes no host, so the language table it reads is
    // not tied to this window.
    CControlUI* root = builder.BuildTree(
        L"<Window size=\"120,80\" mininfo=\"50,40\">"
        L"<Font id=\"0\" name=\"Tahoma\" size=\"14\" default=\"true\"/>"
        L"<Font name=\"Tahoma\" size=\"30\" bold=\"true\"/>"
        L"<MultiLanguage id=\"7\" value=\"Seven\"/>"
        L"<Control name=\"only\"/></Window>",
        L"", nullptr, &w.host);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(w.host.GetFontInfo(0).size, 14);
    EXPECT_EQ(w.host.GetFontInfo(0).face, L"Tahoma");
    EXPECT_EQ(UiStrings::ReplaceTokens(L"%{7}!"), L"Seven!");
    EXPECT_EQ(w.host.GetMinInfo(), (UiSize{50, 40})) << "the root's attributes go to the window";
    // The root was never attached to the host, so the test releases it itself.
    root->Destroy();
}

TEST(SkinBuilder, FailedBuildFreesWhatItMadeAndUnregistersIt)
{
    HostWindow w(100, 50);
    CSkinBuilder builder;
    // A plain control has no container facet: the whole build fails.
    CControlUI* root = builder.BuildTree(
        L"<Window><VBox name=\"outer\"><Control name=\"leaf\"><Control name=\"child\"/></Control></VBox></Window>", L"",
        nullptr, &w.host);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(w.host.FindControl(L"outer"), nullptr);
    EXPECT_EQ(w.host.FindControl(L"leaf"), nullptr);
    EXPECT_EQ(w.host.FindControl(L"child"), nullptr);

    // A second cover is refused; the first stays.
    CSkinBuilder covers;
    // first becomes the box's overlay rather than an item, second is dropped, and only normal
    // counts as an item, hence a count of one.
    root = covers.BuildTree(
        L"<Window><VBox name=\"box\"><Control name=\"first\" cover=\"true\"/>"
        L"<Control name=\"second\" cover=\"true\"/><Control name=\"normal\"/></VBox></Window>",
        L"", nullptr, &w.host);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GetOverlay(), nullptr);
    EXPECT_EQ(root->GetOverlay()->GetName(), L"first");
    EXPECT_EQ(static_cast<CContainerUI*>(root)->GetCount(), 1);
    ASSERT_TRUE(w.host.AttachDialog(root));
    // Even after attaching, second is unknown to the host, so the refused cover was not left
    // registered.
    EXPECT_EQ(w.host.FindControl(L"second"), nullptr);
}

TEST(SkinBuilder, IncludesFromTheSkinSource)
{
    QuillonTest::TempDir dir;
    // Row.xml holds one control, while Self.xml includes itself inside its own VBox, so only the
    // depth cap ends that recursion.
    dir.WriteFile(L"Row.xml", "<Window><Control name=\"row\" height=\"10\"/></Window>");
    dir.WriteFile(L"Self.xml", "<Window><VBox name=\"self\"><Include source=\"Self.xml\"/></VBox></Window>");
    const QuillonTest::SkinSourceScope source(dir.Path());

    HostWindow w(100, 100);
    CSkinBuilder builder;
    CControlUI* root = builder.BuildTree(
        L"<Window><VBox name=\"list\"><Include source=\"Row.xml\" count=\"3\"/>"
        L"<Include source=\"Row.xml\" count=\"100000\"/><Include source=\"Self.xml\"/></VBox></Window>",
        L"", nullptr, &w.host);
    ASSERT_NE(root, nullptr);
    auto* list = static_cast<CContainerUI*>(root);
    // Three rows, the huge count skipped, then the self-include nested to the cap.
    ASSERT_EQ(list->GetCount(), 4);
    int depth = 0;
    // Follows first items down the chain of nested self VBoxes and counts levels until one has no
    // items.
    for (CControlUI* self = list->GetItemAt(3); self; ++depth) {
        auto* box = static_cast<CContainerUI*>(self);
        self = box->GetCount() > 0 ? box->GetItemAt(0) : nullptr;
    }
    EXPECT_EQ(depth, CSkinBuilder::kMaxIncludeDepth);
    root->Destroy();
}

// A file that includes itself several times grows as count^depth; the whole
// window build has one budget of included builds, beyond which includes are
// skipped, and each new build starts with a full budget.
TEST(SkinBuilder, IncludedBuildsShareOneBudgetPerWindowBuild)
{
    QuillonTest::TempDir dir;
    const QuillonTest::SkinSourceScope source(dir.Path());
    // With counts of 3 and 16, Fan.xml would grow as 3 or 16 to the power of the depth without the
    // budget, yet the result must be the same for both.
    for (const char* count : {"3", "16"}) {
        dir.WriteFile(L"Fan.xml",
                      std::string("<Window><Control/><Include source=\"Fan.xml\" count=\"") + count + "\"/></Window>");
        // Two builds in a row on fresh builders show that each build starts with a full budget
        // rather than one used up by an earlier build.
        for (int build = 0; build < 2; ++build) {
            HostWindow w(100, 100);
            CSkinBuilder builder;
            // The two top-level includes draw on one budget, so the total stays at
            // kMaxIncludedBuilds whichever include reaches the limit.
            CControlUI* root = builder.BuildTree(
                L"<Window><VBox><Include source=\"Fan.xml\"/><Include source=\"Fan.xml\"/></VBox></Window>", L"",
                nullptr, &w.host);
            ASSERT_NE(root, nullptr);
            // Every included build adds one control to the list.
            ASSERT_EQ(static_cast<CContainerUI*>(root)->GetCount(), CSkinBuilder::kMaxIncludedBuilds)
                << "count " << count << " build " << build;
            root->Destroy();
        }
    }
}

// Default attribute lists are found whatever the letter case of the element
// or of the declared name, as element names are.
TEST(SkinBuilder, DefaultListsMatchElementNamesIgnoringCase)
{
    HostWindow w(100, 100);
    CSkinBuilder builder;
    CControlUI* root = builder.BuildTree(
        L"<Window>"
        L"<Default name=\"button\" value=\"height=&quot;11&quot;\"/>"
        L"<Default name=\"LABEL\" value=\"height=&quot;12&quot;\"/>"
        L"<Default name=\"Control\" value=\"height=&quot;13&quot;\"/>"
        L"<VBox><Button name=\"b\"/><label name=\"l\"/><CONTROL name=\"c\"/><Control name=\"d\"/></VBox>"
        L"</Window>",
        L"", nullptr, &w.host);
    ASSERT_NE(root, nullptr);
    // Button takes the height of button, label takes LABEL's, and both spellings of Control take
    // Control's.
    const struct {
        const wchar_t* name;
        int height;
    } cases[] = {{L"b", 11}, {L"l", 12}, {L"c", 13}, {L"d", 13}};
    for (const auto& c : cases) {
        CControlUI* control = w.host.FindControl(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetFixedHeight(), c.height) << c.name;
    }
    root->Destroy();
}

// A text with a link, from markup: the link is measured where it is drawn and a
// click on it raises "link" with its index.
TEST(SkinBuilder, TextLinksAreClickable)
{
    // Collects the link index that each link notification carries in wParam.
    struct LinkListener : INotifyUI {
        void OnNotification(UiNotification& msg) override
        {
            if (msg.type == L"link") {
                links.push_back(static_cast<int>(msg.wParam));
            }
        }
        std::vector<int> links;
    } listener;
    HostWindow w(300, 60);
    CSkinBuilder builder;
    // Each link is written as {a data}label{/a}; the data after a is what GetLinkData returns,
    // whether it is an address or a plain word.
    CControlUI* root = builder.BuildTree(
        L"<Window><VBox><Text name=\"t\" showhtml=\"true\" "
        L"text=\"go {a http://127.0.0.1/x}here{/a} and {a second}there{/a}\"/>"
        L"</VBox></Window>",
        L"", nullptr, &w.host);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.host.AddNotifier(&listener);
    // Link rectangles are read only after painting, since they come from measuring the drawn text.
    w.Paint();
    auto* text = static_cast<CTextUI*>(w.host.FindControl(L"t"));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetLinkCount(), 2);
    EXPECT_EQ(text->GetLinkData(0), L"http://127.0.0.1/x");
    EXPECT_EQ(text->GetLinkData(1), L"second");
    const UiRect second = text->GetLinkRect(1);
    EXPECT_GT(second.left, text->GetLinkRect(0).right) << "the second link lies after the first";
    // Press and release at the centre of the second link; the host should turn the click into one
    // notification with index 1.
    const LPARAM at = MAKELPARAM((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    ::PostMessageW(w.window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(w.window, WM_LBUTTONUP, 0, at);
    // Posted messages are handled only while the queue is pumped, so the test pumps until the
    // listener has recorded a link.
    EXPECT_TRUE(w.PumpUntil([&] { return !listener.links.empty(); }));
    EXPECT_EQ(listener.links, std::vector<int>{1});
    // Outside every link: no notification.
    ::PostMessageW(w.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
    ::PostMessageW(w.window, WM_LBUTTONUP, 0, MAKELPARAM(2, 50));
    // The predicate never holds, so this pumps until the limit of 100 and gives the click outside
    // every link time to be handled before the count is checked.
    w.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(listener.links.size(), 1u);
    // The listener is a local object, so it is removed from the host before the test ends.
    w.host.RemoveNotifier(&listener);
}

// The link under the mouse is drawn in the host's link hover colour, the
// others in the link colour.
TEST(SkinBuilder, LinkUnderTheMouseTakesTheHoverColour)
{
    HostWindow w(300, 40);
    CSkinBuilder builder;
    CControlUI* root = builder.BuildTree(
        L"<Window><VBox><Text name=\"t\" showhtml=\"true\" text=\"{a one}WWWWW{/a} {a two}WWWWW{/a}\"/>"
        L"</VBox></Window>",
        L"", nullptr, &w.host);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(w.host.AttachDialog(root));
    w.Paint();
    auto* text = static_cast<CTextUI*>(w.host.FindControl(L"t"));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetLinkCount(), 2);
    // Colours are masked to 24 bits to match what Pixel returns; counting only makes sense if the
    // two colours differ, hence the assert.
    const uint32_t link = w.host.GetLinkFontColor() & 0xFFFFFF;
    const uint32_t hover = w.host.GetLinkHoverFontColor() & 0xFFFFFF;
    ASSERT_NE(link, hover);
    // Counts only pixels equal to the colour, so blended edges of the glyphs do not count; the
    // checks therefore use only greater than zero and equal to zero.
    auto count = [&](const UiRect& r, uint32_t colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += w.Pixel(x, y) == colour;
            }
        }
        return n;
    };
    const UiRect first = text->GetLinkRect(0);
    const UiRect second = text->GetLinkRect(1);
    EXPECT_GT(count(first, link), 0);
    EXPECT_EQ(count(first, hover), 0);

    ::PostMessageW(w.window, WM_MOUSEMOVE, 0,
                   MAKELPARAM((second.left + second.right) / 2, (second.top + second.bottom) / 2));
    // Pump handles the posted move, and UpdateWindow then repaints the invalidated area at once,
    // so the pixels read next show the hover state.
    w.Pump();
    UpdateWindow(w.window);
    EXPECT_GT(count(second, hover), 0) << "the hovered link";
    EXPECT_EQ(count(second, link), 0);
    EXPECT_GT(count(first, link), 0) << "the other link";
    EXPECT_EQ(count(first, hover), 0);

    ::PostMessageW(w.window, WM_MOUSEMOVE, 0, MAKELPARAM(first.left + 1, (first.top + first.bottom) / 2));
    w.Pump();
    UpdateWindow(w.window);
    EXPECT_GT(count(first, hover), 0) << "hover moves to the first link";
    EXPECT_EQ(count(second, hover), 0);
}

// A font declared shared is found by every window after its own fonts; a
// shared default font is the default of the windows made after it.
TEST(SkinBuilder, SharedFontsReachEveryWindow)
{
    HostWindow first(50, 50);
    HostWindow second(50, 50);
    // second already has its own font 8, of size 9, before any shared font is declared.
    second.host.AddFont(8, L"Tahoma", 9, false, false, false);
    CSkinBuilder builder;
    CControlUI* root = builder.BuildTree(
        L"<Window>"
        L"<Font id=\"5\" name=\"Tahoma\" size=\"21\" shared=\"true\"/>"
        L"<Font id=\"6\" name=\"Tahoma\" size=\"23\"/>"
        L"<Font id=\"8\" name=\"Tahoma\" size=\"25\" shared=\"true\"/>"
        L"<Font id=\"9\" name=\"Tahoma\" size=\"19\" default=\"true\" shared=\"true\"/>"
        L"<Control/></Window>",
        L"", nullptr, &first.host);
    ASSERT_NE(root, nullptr);
    // second existed before the build, so its default is recorded first and must not become the
    // shared default of 19.
    const int defaultSize = second.host.GetFontInfo(-1).size;
    ASSERT_NE(defaultSize, 19);
    EXPECT_EQ(first.host.GetFontInfo(5).size, 21);
    EXPECT_EQ(second.host.GetFontInfo(5).size, 21) << "shared";
    EXPECT_EQ(first.host.GetFontInfo(6).size, 23);
    // Font 6 is not shared, so second falls back to its default; for font 8, second's own size 9
    // wins over the shared 25.
    EXPECT_EQ(second.host.GetFontInfo(6).size, defaultSize) << "the window's own";
    EXPECT_EQ(second.host.GetFontInfo(8).size, 9) << "a window's own font comes first";
    EXPECT_EQ(first.host.GetFontInfo(-1).size, 19);
    // later is made after the build, so the shared default of 19 is its default and also what an
    // unknown id resolves to.
    HostWindow later(50, 50);
    EXPECT_EQ(later.host.GetFontInfo(-1).size, 19);
    EXPECT_EQ(later.host.GetFontInfo(1234).size, 19) << "an unknown id";
    root->Destroy();
}

// A child layout builds its skin file as its children when it joins the
// window; one that names itself ends at the include bounds.
TEST(SkinBuilder, ChildLayoutBuildsItsFile)
{
    QuillonTest::TempDir dir;
    dir.WriteFile(L"Child.xml", "<Window><Control name=\"inner\" bkcolor=\"#FF00FF00\"/></Window>");
    // Self.xml holds three ChildLayouts that each name Self.xml, so each of its builds adds three
    // more.
    dir.WriteFile(L"Self.xml",
                  "<Window><ChildLayout xmlfile=\"Self.xml\"/><ChildLayout xmlfile=\"Self.xml\"/>"
                  "<ChildLayout xmlfile=\"Self.xml\"/></Window>");
    const QuillonTest::SkinSourceScope source(dir.Path());
    {
        HostWindow w(60, 40);
        CSkinBuilder builder;
        CControlUI* root = builder.BuildTree(
            L"<Window><VBox><Control height=\"10\"/><ChildLayout name=\"child\" xmlfile=\"Child.xml\"/></VBox>"
            L"</Window>",
            L"", nullptr, &w.host);
        ASSERT_NE(root, nullptr);
        auto* child = static_cast<CContainerUI*>(root)->GetItemAt(1);
        // Before attaching, the ChildLayout is empty, since its file is built only when it joins
        // the window.
        EXPECT_EQ(static_cast<CContainerUI*>(child)->GetCount(), 0) << "built when it joins the window";
        ASSERT_TRUE(w.host.AttachDialog(root));
        w.Paint();
        CControlUI* inner = w.host.FindControl(L"inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->GetParent(), w.host.FindControl(L"child"));
        // In the 60 by 40 window, the first control takes y 0 to 10 and the child layout the
        // remaining 10 to 40, which its control fills; pixel 30,20 lies inside it, so it is green.
        EXPECT_EQ(inner->GetPos(), (UiRect{0, 10, 60, 40}));
        EXPECT_EQ(w.Pixel(30, 20), 0x00FF00u);
    }
    {
        HostWindow w(60, 40);
        CSkinBuilder builder;
        CControlUI* root =
            builder.BuildTree(L"<Window><ChildLayout xmlfile=\"Self.xml\"/></Window>", L"", nullptr, &w.host);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(w.host.AttachDialog(root));
        int layouts = 0;
        // The callback never returns a control, so the search visits every control and adds one
        // per ChildLayout through the data pointer.
        root->SearchTree(
            [](CControlUI* control, void* data) -> CControlUI* {
                *static_cast<int*>(data) += control->ClassTag() == L"ChildLayout";
                return nullptr;
            },
            &layouts, 0);
        // One ChildLayout comes from the window itself and three from each included build of
        // Self.xml, up to the budget.
        EXPECT_EQ(layouts, 1 + 3 * CSkinBuilder::kMaxIncludedBuilds) << "each build adds three";
    }
}

TEST(SkinBuilder, BadMarkupReportsItsError)
{
    HostWindow w(50, 50);
    CSkinBuilder builder;
    // VBox is never closed, so the builder returns null and the closing Window tag is reported as
    // unmatched.
    EXPECT_EQ(builder.BuildTree(L"<Window><VBox></Window>", L"", nullptr, &w.host), nullptr);
    EXPECT_EQ(builder.GetLastErrorMessage(), L"Unmatched closing tag");
    // Text that is not markup is taken as a file name in the skin source folder, which does not
    // exist here, so opening fails.
    const QuillonTest::SkinSourceScope source(L"Z:\\no\\such\\folder");
    EXPECT_EQ(builder.BuildTree(L"Missing.xml", L"", nullptr, &w.host), nullptr);
    EXPECT_EQ(builder.GetLastErrorMessage(), L"Error opening file");
}

}  // namespace
