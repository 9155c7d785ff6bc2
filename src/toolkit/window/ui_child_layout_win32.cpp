// The child layout: builds its children from a skin file of its own.
#include "toolkit/window/ui_child_layout_win32.h"

#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/window/skin_builder_win32.h"
#include "utils/log.h"

void* CChildLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"ChildLayout" ? this : CContainerUI::QueryFacet(tag);
}

void CChildLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"xmlfile") {
        m_XmlFile = value;
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

namespace {

// Child layouts being built right now (they nest inside one another's
// initialisation) and the builds the outermost one has made.
int g_ChildLayoutDepth = 0;
int g_ChildLayoutBuilds = 0;

}  // namespace

void CChildLayoutUI::OnInitialize()
{
    CContainerUI::OnInitialize();
    if (m_XmlFile.empty() || !m_Manager || GetCount() > 0) {
        return;
    }
    if (g_ChildLayoutDepth == 0) {
        g_ChildLayoutBuilds = 0;
    }
    if (g_ChildLayoutDepth >= CSkinBuilder::kMaxIncludeDepth ||
        g_ChildLayoutBuilds >= CSkinBuilder::kMaxIncludedBuilds) {
        QLOG(L"Child layout %s skipped: depth %d, %d builds\r\n", m_XmlFile, g_ChildLayoutDepth, g_ChildLayoutBuilds);
        return;
    }
    ++g_ChildLayoutDepth;
    ++g_ChildLayoutBuilds;
    // Built apart, with every attribute in place, then moved in: joining this
    // layout attaches and initialises each control (and so builds the child
    // layouts it holds) the way joining the window does.
    auto* built = new CContainerUI;
    CSkinBuilder builder;
    if (!builder.BuildTree(m_XmlFile, L"", nullptr, m_Manager, built)) {
        QLOG(L"Child layout %s not built: %s\r\n", m_XmlFile, builder.GetLastErrorMessage());
    }
    while (built->GetCount() > 0) {
        CControlUI* control = built->GetItemAt(0);
        built->RemoveAt(0, true);
        Add(control);
    }
    built->Destroy();
    --g_ChildLayoutDepth;
}
