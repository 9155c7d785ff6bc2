#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/embedded_skin_win32.h"
#include "support/skin_source_scope.h"
#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/controls/ui_label_win32.h"
#include "toolkit/controls/ui_tab_layout_win32.h"
#include "toolkit/core/ui_scale.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host_window.h"
#include "toolkit/markup/skin_source.h"
#include "toolkit/render/ui_render_win32.h"
#include "toolkit/window/skin_builder_win32.h"
#include "ui/sequence_control_win32.h"
#include "ui/skin_format.h"
#include "ui/string_table.h"
#include "utils/strings.h"

// Every text of every language in the control that shows it, in the real
// skin laid out by the toolkit: a text that would be cut, end in "…" or wrap
// past its control fails. Measured as the toolkit measures (its own text
// drawing with DT_CALCRECT, in the control's font, within the control's text
// rectangle).
namespace {

using QuillonTest::OpenEmbeddedSkin;

using Utils::UiLanguage;

std::string Narrow(const std::wstring& text)
{
    return Utils::WideToUtf8(text);
}

// Why text does not fit label as the skin laid it out in window; empty when
// it fits. A wrapping label takes the height of its lines, so it must also
// stay inside the window and within the height its skin gives it.
std::string Misfit(CWindowHostUI& host, CLabelUI& label, const std::wstring& text, const UiRect& window)
{
    const UiRect& pos = label.GetPos();
    if (pos.left < window.left || pos.top < window.top || pos.right > window.right || pos.bottom > window.bottom) {
        return "the control reaches out of the window (" + std::to_string(pos.left) + "," + std::to_string(pos.top) +
               "-" + std::to_string(pos.right) + "," + std::to_string(pos.bottom) + ")";
    }
    const UiRect box = pos.Deflate(label.GetTextPadding());
    const UINT style = label.GetTextStyle();
    const bool singleLine = (style & DT_SINGLELINE) != 0;
    if (singleLine && text.find_first_of(L"\r\n") != std::wstring::npos) {
        return "a line break in a one-line control";
    }
    // The text's own extent: no alignment, no ellipsis, and for wrapping text
    // the width it wraps in.
    const UINT measure = (style & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS |
                                    DT_WORD_ELLIPSIS)) |
                         DT_CALCRECT;
    UiRect extent{0, 0, singleLine ? 30000 : box.Width(), 30000};
    CUIRender::PaintText(host.GetPaintDC(), &host, extent, text, 0, label.GetFont(), measure);
    if (box.Width() <= 0 || box.Height() <= 0) {
        return "the control has no room (" + std::to_string(box.Width()) + "x" + std::to_string(box.Height()) + ")";
    }
    // A wrapping label grows with its lines: the height the skin gives it is
    // the room its texts must keep to.
    const int designed = label.GetFixedHeight() - label.GetTextPadding().top - label.GetTextPadding().bottom;
    if (!singleLine && label.GetFixedHeight() > 0 && extent.Height() > designed) {
        return "needs " + std::to_string(extent.Height()) + " px of height, the skin gives " +
               std::to_string(designed) + " (wrapping)";
    }
    if (extent.Width() > box.Width() || extent.Height() > box.Height()) {
        return "needs " + std::to_string(extent.Width()) + "x" + std::to_string(extent.Height()) + ", has " +
               std::to_string(box.Width()) + "x" + std::to_string(box.Height()) +
               (singleLine ? " (one line)" : " (wrapping)");
    }
    return {};
}

struct Callback : IDialogBuilderCallback {
    CControlUI* CreateCustomControl(const wchar_t* name) override { return CreateSequenceControl(name); }
};

// One window of the skin, built and laid out in a host of its size at a
// display scale (dpi; the size is the skin's, at 100 %). As the windows do, a
// page and the code's texts are set before the first layout (prepare): a
// wrapping label without a fixed size takes the height of the text it has
// then.
class SkinWindow {
public:
    SkinWindow(const wchar_t* file, int width, int height, const std::function<void(SkinWindow&)>& prepare = nullptr,
               int dpi = UiScale::kBaseDpi)
        : m_Host(UiScale::Px(width, dpi), UiScale::Px(height, dpi))
    {
        m_Host.host.SetDpi(dpi);
        CSkinBuilder builder;
        m_Root = builder.BuildTree(file, L"", &m_Callback, &m_Host.host);
        if (m_Root) {
            m_Host.host.AttachDialog(m_Root);
            ShowHiddenTexts(m_Root);
            if (prepare) {
                prepare(*this);
            }
            m_Host.Paint();
        }
    }

    bool Built() const { return m_Root != nullptr; }
    UiRect Bounds() const { return m_Root->GetPos(); }
    CWindowHostUI& Host() { return m_Host.host; }
    CLabelUI* Label(const std::wstring& name)
    {
        CControlUI* control = m_Host.host.FindControl(name);
        return control ? static_cast<CLabelUI*>(control->QueryFacet(L"Label")) : nullptr;
    }
    // Selects a page; laid out at the next paint.
    void Select(const wchar_t* tabs, int page)
    {
        if (CControlUI* control = m_Host.host.FindControl(tabs)) {
            if (auto* layout = static_cast<CTabLayoutUI*>(control->QueryFacet(L"TabLayout"))) {
                layout->SelectTab(page, false);
            }
        }
    }
    void Paint() { m_Host.Paint(); }

    // Every text control shown now: within a tab layout only its selected
    // page.
    void ForEachShownText(const std::function<void(CLabelUI&)>& visit) { Walk(m_Root, visit); }

private:
    // The agreement pair and the back link are hidden until the code shows
    // them; their texts must fit all the same.
    static void ShowHiddenTexts(CControlUI* control)
    {
        if (auto* container = static_cast<IContainerUI*>(control->QueryFacet(L"IContainer"))) {
            if (!control->QueryFacet(L"TabLayout")) {
                for (int i = 0; i < container->GetCount(); ++i) {
                    ShowHiddenTexts(container->GetItemAt(i));
                }
            } else {
                for (int i = 0; i < container->GetCount(); ++i) {
                    CControlUI* page = container->GetItemAt(i);
                    if (auto* inner = static_cast<IContainerUI*>(page->QueryFacet(L"IContainer"))) {
                        for (int j = 0; j < inner->GetCount(); ++j) {
                            ShowHiddenTexts(inner->GetItemAt(j));
                        }
                    }
                }
            }
            return;
        }
        if (control->QueryFacet(L"Label") && !control->GetText().empty()) {
            control->SetVisible(true);
        }
    }

    static void Walk(CControlUI* control, const std::function<void(CLabelUI&)>& visit)
    {
        if (!control) {
            return;
        }
        if (auto* tabs = static_cast<CTabLayoutUI*>(control->QueryFacet(L"TabLayout"))) {
            Walk(tabs->GetItemAt(tabs->GetCurSel()), visit);
            return;
        }
        if (auto* container = static_cast<IContainerUI*>(control->QueryFacet(L"IContainer"))) {
            for (int i = 0; i < container->GetCount(); ++i) {
                Walk(container->GetItemAt(i), visit);
            }
            return;
        }
        if (auto* label = static_cast<CLabelUI*>(control->QueryFacet(L"Label"))) {
            visit(*label);
        }
    }

    Callback m_Callback;
    ToolkitTest::HostWindow m_Host;
    CControlUI* m_Root = nullptr;
};

struct Window {
    const wchar_t* file;
    int width;
    int height;
    // (tab layout, page) states to look at; none for a window without pages.
    std::vector<std::pair<const wchar_t*, int>> pages;
};

const std::vector<Window>& Windows()
{
    static const std::vector<Window> windows = {
        {L"MainWnd.xml",
         600,
         400,
         {{L"mainTabLt", 0}, {L"mainTabLt", 1}, {L"mainTabLt", 2}, {L"mainTabLt", 3}, {L"titleTabLt", 1}}},
        {L"ExitTipWnd.xml", 360, 180, {}},
        {L"InstalledPathTipWnd.xml", 400, 180, {}},
        {L"NetworkTipWnd.xml", 360, 180, {}},
        {L"MessageBox1Wnd.xml", 360, 120, {}},
        {L"MessageBox2Wnd.xml", 360, 180, {}},
    };
    return windows;
}

// Texts the code puts into the skin's controls, with the control and page
// that show them. A progress wording is shown with the widest percentage.
struct CodeText {
    const wchar_t* key;
    const wchar_t* file;
    const wchar_t* control;
    int page;  // of "mainTabLt"; -1 for a box
};

const std::vector<CodeText>& CodeTexts()
{
    static const std::vector<CodeText> texts = [] {
        std::vector<CodeText> list = {
            {L"box.running", L"MessageBox1Wnd.xml", L"textLbl", -1},
            {L"box.tip_caption", L"MessageBox1Wnd.xml", L"captionLbl", -1},
            {L"box.tip_caption", L"MessageBox2Wnd.xml", L"captionLbl", -1},
            {L"box.message_caption", L"MessageBox1Wnd.xml", L"captionLbl", -1},
            {L"main.progress_wait", L"MainWnd.xml", L"progressLb", 2},
            {L"main.progress_patient", L"MainWnd.xml", L"progressLb", 2},
            {L"main.progress_start", L"MainWnd.xml", L"progressLb", 2},
        };
        // Boxes with a title row, and the progress page of a passive run.
        for (const wchar_t* key : {L"box.install_failed", L"box.proxy_auth", L"box.signer_refused",
                                   L"box.invalid_directory", L"box.disk_space", L"box.poor_network",
                                   L"failure.package_failed", L"failure.package_crashed", L"failure.package_timeout"}) {
            list.push_back({key, L"MessageBox2Wnd.xml", L"textLbl", -1});
            list.push_back({key, L"MainWnd.xml", L"progressLb", 2});
        }
        list.push_back({L"main.running", L"MainWnd.xml", L"progressLb", 2});
        list.push_back({L"network.text", L"MainWnd.xml", L"progressLb", 2});
        return list;
    }();
    return texts;
}

// Keys shown by the system, not by the skin: the folder browser's title.
const std::set<std::wstring> kSystemShown = {L"main.browse_title"};

std::wstring Shown(const std::wstring& key)
{
    const std::wstring text = UiText(key);
    return (key == L"main.progress_wait" || key == L"main.progress_patient") ? FormatSkinInteger(text, 100, 250) : text;
}

// A language at a display scale.
using FitCase = std::tuple<UiLanguage, int>;

class TextFitTest : public ::testing::TestWithParam<FitCase> {
protected:
    static void SetUpTestSuite()
    {
        s_Source.emplace(L"");
        ASSERT_TRUE(OpenEmbeddedSkin());
    }
    static void TearDownTestSuite() { s_Source.reset(); }
    // The embedded archive for the suite, closed again after it.
    static inline std::optional<QuillonTest::SkinSourceScope> s_Source;
    void SetUp() override
    {
        CStringTable table;
        std::wstring error;
        ASSERT_TRUE(CStringTable::Load(std::get<0>(GetParam()), table, error)) << Narrow(error);
        table.Install();
        m_Keys.clear();
        for (const auto& entry : table.Entries()) {
            m_Keys.insert(entry.first);
        }
    }
    void TearDown() override { UiStrings::Clear(); }

    static int Dpi() { return std::get<1>(GetParam()); }

    std::set<std::wstring> m_Keys;
};

// The keys a skin text or tooltip names.
std::vector<std::wstring> KeysIn(const std::wstring& text)
{
    std::vector<std::wstring> keys;
    for (size_t at = text.find(L"%{"); at != std::wstring::npos; at = text.find(L"%{", at + 2)) {
        const size_t end = text.find(L'}', at);
        if (end != std::wstring::npos) {
            keys.push_back(text.substr(at + 2, end - at - 2));
        }
    }
    return keys;
}

TEST_P(TextFitTest, EveryTextFitsTheControlThatShowsIt)
{
    std::set<std::wstring> checked;
    for (const Window& window : Windows()) {
        SCOPED_TRACE(Narrow(window.file));
        SkinWindow skin(window.file, window.width, window.height, nullptr, Dpi());
        ASSERT_TRUE(skin.Built());
        std::vector<std::pair<const wchar_t*, int>> states = window.pages;
        if (states.empty()) {
            states.push_back({L"", 0});
        }
        for (const auto& [tabs, page] : states) {
            if (*tabs) {
                skin.Select(tabs, page);
                skin.Paint();
            }
            skin.ForEachShownText([&](CLabelUI& label) {
                for (const std::wstring& key : KeysIn(label.GetToolTip())) {
                    EXPECT_TRUE(m_Keys.count(key)) << "tooltip of " << Narrow(label.GetName()) << ": " << Narrow(key);
                    checked.insert(key);
                }
                const std::wstring raw = label.GetText();
                const std::vector<std::wstring> keys = KeysIn(raw);
                if (keys.empty()) {
                    return;
                }
                for (const std::wstring& key : keys) {
                    EXPECT_TRUE(m_Keys.count(key)) << Narrow(label.GetName()) << " names " << Narrow(key);
                    checked.insert(key);
                }
                const std::wstring text = UiStrings::ReplaceTokens(raw);
                EXPECT_EQ(Misfit(skin.Host(), label, text, skin.Bounds()), "")
                    << Narrow(window.file) << " " << Narrow(label.GetName()) << " \"" << Narrow(text) << "\"";
            });
        }
    }
    for (const CodeText& code : CodeTexts()) {
        SCOPED_TRACE(Narrow(code.file) + " " + Narrow(code.control) + " " + Narrow(code.key));
        ASSERT_TRUE(m_Keys.count(code.key));
        const Window* window = nullptr;
        for (const Window& candidate : Windows()) {
            window = std::wstring(candidate.file) == code.file ? &candidate : window;
        }
        ASSERT_NE(window, nullptr);
        const std::wstring text = Shown(code.key);
        SkinWindow skin(
            window->file, window->width, window->height,
            [&](SkinWindow& prepared) {
                if (code.page >= 0) {
                    prepared.Select(L"mainTabLt", code.page);
                }
                if (CLabelUI* label = prepared.Label(code.control)) {
                    label->SetText(text);
                }
            },
            Dpi());
        ASSERT_TRUE(skin.Built());
        CLabelUI* label = skin.Label(code.control);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Misfit(skin.Host(), *label, text, skin.Bounds()), "") << "\"" << Narrow(text) << "\"";
        checked.insert(code.key);
    }
    // No text of the table escapes the check.
    for (const std::wstring& key : m_Keys) {
        EXPECT_TRUE(checked.count(key) || kSystemShown.count(key)) << Narrow(key) << " is shown nowhere checked";
    }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndScales, TextFitTest,
                         ::testing::Combine(::testing::Values(UiLanguage::Chinese, UiLanguage::English),
                                            ::testing::Values(96, 144, 192)),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             const UiLanguage language = std::get<0>(info.param);
                             return std::string(language == UiLanguage::Chinese ? "Chinese" : "English") + "At" +
                                    std::to_string(std::get<1>(info.param) * 100 / 96) + "Percent";
                         });

// The checker itself: texts that are too long for their control, or hold a
// line break a one-line control cannot show, are caught; what fits passes.
TEST(TextFitChecker, CatchesTextsThatDoNotFit)
{
    const QuillonTest::SkinSourceScope source(L"");
    ASSERT_TRUE(OpenEmbeddedSkin());
    const struct {
        const wchar_t* file;
        int width;
        int height;
        int page;
        const wchar_t* control;
        const wchar_t* text;
        bool fits;
    } cases[] = {
        {L"MainWnd.xml", 600, 400, 0, L"defaultInstallBtn", L"Install now", true},
        {L"MainWnd.xml", 600, 400, 0, L"defaultInstallBtn", L"Install Sorvane on this computer right now", false},
        {L"MainWnd.xml", 600, 400, 0, L"customeBtn", L"Custom installation", false},
        {L"MainWnd.xml", 600, 400, 2, L"progressLb", L"正在安装中:100%，请耐心等待...", true},
        {L"MainWnd.xml", 600, 400, 2, L"progressLb", L"Line one\r\nline two", false},
        {L"MessageBox1Wnd.xml", 360, 120, -1, L"textLbl", L"Sorvane is running.\r\nClose it first.", true},
        {L"MessageBox1Wnd.xml", 360, 120, -1, L"textLbl", L"1\r\n2\r\n3\r\n4\r\n5\r\n6", false},
        {L"MessageBox2Wnd.xml", 360, 180, -1, L"textLbl",
         L"A long message that wraps over many lines of the box, far more than its three lines can hold, "
         L"so the last words would be cut off at the bottom of the label.",
         false},
        {L"MessageBox2Wnd.xml", 360, 180, -1, L"textLbl", L"Supercalifragilisticexpialidociousnessesandmore", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.control) + " \"" + Narrow(c.text) + "\"");
        SkinWindow skin(c.file, c.width, c.height, [&](SkinWindow& prepared) {
            if (c.page >= 0) {
                prepared.Select(L"mainTabLt", c.page);
            }
            if (CLabelUI* label = prepared.Label(c.control)) {
                label->SetText(c.text);
            }
        });
        ASSERT_TRUE(skin.Built());
        CLabelUI* label = skin.Label(c.control);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Misfit(skin.Host(), *label, c.text, skin.Bounds()).empty(), c.fits)
            << Misfit(skin.Host(), *label, c.text, skin.Bounds());
    }
}

}  // namespace
