// The layouts: vertical and horizontal (with the separator drag), tab, tile
// and the child layout that builds its children from a file of its own.
#include <algorithm>

#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"
#include "toolkit/window/skin_builder_win32.h"
#include "utils/log.h"

namespace {

// The outline of a separator drag: the layout's rectangle with the dragged
// edge at the mouse (never past the opposite edge).
UiRect DragOutline(const UiRect& rect, bool vertical, bool farEdge, UiPoint mouse)
{
    // The dragged edge is clamped against the opposite edge so the outline never turns inside out.
    // For example, with top 100, bottom 200, the far edge dragged and the mouse at y 80, bottom
    // becomes max(80, 100) = 100, which gives an outline of zero height.
    UiRect out = rect;
    if (vertical) {
        if (farEdge) {
            out.bottom = std::max(mouse.y, rect.top);
        } else {
            out.top = std::min(mouse.y, rect.bottom);
        }
    } else if (farEdge) {
        out.right = std::max(mouse.x, rect.left);
    } else {
        out.left = std::min(mouse.x, rect.right);
    }
    return out;
}

// A one-pixel frame is drawn as four filled strips. The side columns start one pixel below the top
// row and stop one pixel above the bottom row, so no pixel is painted twice.
void PaintDragOutline(HDC dc, const UiRect& r)
{
    constexpr uint32_t kOutline = 0xAA000000u;
    CUIRender::PaintColor(dc, {r.left, r.top, r.right, UiAdd(r.top, 1)}, kOutline);
    CUIRender::PaintColor(dc, {r.left, UiSub(r.bottom, 1), r.right, r.bottom}, kOutline);
    CUIRender::PaintColor(dc, {r.left, UiAdd(r.top, 1), UiAdd(r.left, 1), UiSub(r.bottom, 1)}, kOutline);
    CUIRender::PaintColor(dc, {UiSub(r.right, 1), UiAdd(r.top, 1), r.right, UiSub(r.bottom, 1)}, kOutline);
}

// Starts, moves or ends the outline of a drag: the host repaints what the
// outline covered and covers now, and draws it after everything else.
void MoveDragOutline(CWindowHostUI* host, CControlUI* layout, UiRect& outline, const UiRect& next)
{
    // Without a host there is nothing to register or repaint, so only the stored outline changes.
    if (!host) {
        outline = next;
        return;
    }
    // Post-paint registration follows the outline's emptiness. Going from empty to non-empty adds
    // the layout and the reverse removes it, so the host calls back only while an outline is
    // showing.
    if (outline.IsEmpty() && !next.IsEmpty()) {
        host->AddPostPaint(layout);
    } else if (!outline.IsEmpty() && next.IsEmpty()) {
        host->RemovePostPaint(layout);
    }
    // The invalidated area covers both the old frame, to erase it, and the new one, to draw it.
    host->Invalidate(outline.Union(next));
    outline = next;
}

}  // namespace

// The separator drag.

UiRect UiSeparatorDrag::Rect(const UiRect& r, bool vertical) const
{
    // The strip lies on the far edge (bottom or right) when size is positive and on the near edge
    // when negative, |size| pixels thick. For example, size -4 on a vertical layout with top 50
    // spans 50 to UiSub(50, -4) = 54.
    if (vertical) {
        return size >= 0 ? UiRect{r.left, UiSub(r.bottom, size), r.right, r.bottom}
                         : UiRect{r.left, r.top, r.right, UiSub(r.top, size)};
    }
    return size >= 0 ? UiRect{UiSub(r.right, size), r.top, r.right, r.bottom}
                     : UiRect{r.left, r.top, UiSub(r.left, size), r.bottom};
}

// Returns true when the event was consumed, so the layout skips its container handling. A zero
// size or a disabled layout means there is no separator at all.
bool UiSeparatorDrag::HandleEvent(CControlUI& layout, UiEvent& event, bool vertical)
{
    if (size == 0 || !layout.IsEnabled()) {
        return false;
    }
    const UiRect rect = layout.GetPos();
    CWindowHostUI* host = layout.GetManager();
    const bool farEdge = size >= 0;
    // Along the layout's axis: the mouse, the edge dragged, the size.
    auto along = [vertical](UiPoint p) { return vertical ? p.y : p.x; };
    const int length = vertical ? rect.Height() : rect.Width();
    auto resize = [&layout, vertical](int value) {
        if (vertical) {
            layout.SetFixedHeight(std::max(0, value));
        } else {
            layout.SetFixedWidth(std::max(0, value));
        }
    };
    // A press or double-click inside the strip starts the drag. In outline mode the outline starts
    // as the layout's own rectangle.
    if ((event.kind == UiEv::ButtonDown || event.kind == UiEv::DblClick) &&
        Rect(rect, vertical).Contains(event.ptMouse)) {
        dragging = true;
        last = event.ptMouse;
        if (!immediate) {
            MoveDragOutline(host, &layout, outline, rect);
        }
        return true;
    }
    if (event.kind == UiEv::MouseMove && dragging) {
        // last moves with every event, so immediate mode resizes by the step since the previous
        // move rather than since the press.
        const int delta = along(event.ptMouse) - along(last);
        last = event.ptMouse;
        if (immediate) {
            // A layout without a fixed size grows from the size it has.
            const int fixed = vertical ? layout.GetFixedHeight() : layout.GetFixedWidth();
            // Moving the near edge toward larger coordinates shrinks the layout, hence the negated
            // delta. For example, with no fixed height, an actual height of 120, the far edge and
            // a 10-pixel move down, the layout is resized to 130. resize never goes below 0.
            resize(UiAdd(fixed > 0 ? fixed : length, farEdge ? delta : -delta));
        } else {
            // In outline mode only the outline follows the mouse; the layout keeps its size until
            // release.
            MoveDragOutline(host, &layout, outline, DragOutline(rect, vertical, farEdge, event.ptMouse));
        }
        return true;
    }
    if (event.kind == UiEv::ButtonUp && dragging) {
        dragging = false;
        // Clearing the outline before resizing also drops the post-paint registration. In
        // immediate mode the outline is already empty, so this only invalidates nothing.
        MoveDragOutline(host, &layout, outline, {});
        if (!immediate) {
            // The final size is measured from the layout's edge to the release point. For example,
            // with left 100, right 300, the near edge dragged and release at x 80, delta is -20
            // and the width becomes 200 + 20 = 220.
            const int edge = vertical ? (farEdge ? rect.bottom : rect.top) : (farEdge ? rect.right : rect.left);
            const int delta = along(event.ptMouse) - edge;
            resize(length + (farEdge ? delta : -delta));
        }
        return true;
    }
    // Over the strip the cursor becomes the resize arrow for the layout's axis.
    if (event.kind == UiEv::SetCursor && Rect(rect, vertical).Contains(event.ptMouse)) {
        ::SetCursor(LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
        return true;
    }
    return false;
}

// Immediate mode never sets an outline, so this draws only during an outline-mode drag.
void UiSeparatorDrag::PaintOutline(HDC dc) const
{
    if (dragging && !outline.IsEmpty()) {
        PaintDragOutline(dc, outline);
    }
}

// Vertical layout.

void* CVerticalLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"VerticalLayout" ? this : CContainerUI::QueryFacet(tag);
}

// The set-cursor flag is reported under the same condition that lets the separator handle events
// at all.
UINT CVerticalLayoutUI::GetControlFlags() const
{
    return IsEnabled() && m_Separator.size != 0 ? kUiFlagSetCursor : 0;
}

void CVerticalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    // The layout places itself first, then stacks its children top to bottom, aligned by
    // m_ChildAlign.
    CControlUI::Arrange(rect, invalidate);
    ArrangeChildren(static_cast<int>(m_ChildAlign), UiLayout::Vertical);
}

void CVerticalLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"sepheight") {
        SetSepHeight(UiValue::ReadInt(value));
    } else if (name == L"sepimm") {
        SetSepImmMode(UiValue::ReadBool(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

void CVerticalLayoutUI::RenderOverlay(HDC dc)
{
    CContainerUI::RenderOverlay(dc);
    // The outline is drawn after the container's overlay so it stays on top.
    m_Separator.PaintOutline(dc);
}

void CVerticalLayoutUI::HandleEvent(UiEvent& event)
{
    // The separator sees each event first; the container handles only what the separator did not
    // consume.
    if (!m_Separator.HandleEvent(*this, event, true)) {
        CContainerUI::HandleEvent(event);
    }
}

// Horizontal layout.

void* CHorizontalLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"HorizontalLayout" ? this : CContainerUI::QueryFacet(tag);
}

UINT CHorizontalLayoutUI::GetControlFlags() const
{
    // The same rule as the vertical layout, with the separator on the horizontal axis.
    return IsEnabled() && m_Separator.size != 0 ? kUiFlagSetCursor : 0;
}

void CHorizontalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    // Children are placed left to right; the vertical alignment decides where each sits in the
    // row.
    ArrangeChildren(static_cast<int>(m_ChildVAlign), UiLayout::Horizontal);
}

void CHorizontalLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"sepwidth") {
        SetSepWidth(UiValue::ReadInt(value));
    } else if (name == L"sepimm") {
        SetSepImmMode(UiValue::ReadBool(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

void CHorizontalLayoutUI::RenderOverlay(HDC dc)
{
    CContainerUI::RenderOverlay(dc);
    m_Separator.PaintOutline(dc);
}

void CHorizontalLayoutUI::HandleEvent(UiEvent& event)
{
    // The separator drags on the horizontal axis and has the first look at each event.
    if (!m_Separator.HandleEvent(*this, event, false)) {
        CContainerUI::HandleEvent(event);
    }
}

// Tab layout.

void* CTabLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"TabLayout" ? this : CContainerUI::QueryFacet(tag);
}

bool CTabLayoutUI::Add(CControlUI* control)
{
    // Appending goes through AddAt so the selection rules below also apply to appended tabs.
    return AddAt(control, GetCount());
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index)
{
    if (!CContainerUI::AddAt(control, index)) {
        return false;
    }
    // The first visible child added while nothing is selected becomes the selection. Every other
    // child is hidden, and an insert at or before the selection shifts it by one. For example,
    // with selection 2, an insert at 1 moves the selection to 3.
    if (m_Selected == -1 && control->IsVisible()) {
        m_Selected = GetItemIndex(control);
    } else {
        if (m_Selected != -1 && index <= m_Selected) {
            ++m_Selected;
        }
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool keepAlive)
{
    // The index is read before removal, because afterwards the control is no longer in the list.
    const int index = GetItemIndex(control);
    if (index < 0 || !CContainerUI::Remove(control, keepAlive)) {
        return false;
    }
    // Removing the selected tab selects and shows the first remaining one. Removing an earlier tab
    // shifts the selection down by one.
    if (index == m_Selected) {
        if (GetCount() > 0) {
            m_Selected = 0;
            GetItemAt(0)->SetVisible(true);
        } else {
            m_Selected = -1;
        }
        MarkParentDirty();
    } else if (index < m_Selected) {
        --m_Selected;
    }
    return true;
}

void CTabLayoutUI::RemoveAll()
{
    // The selection is cleared first so nothing refers to a removed child.
    m_Selected = -1;
    CContainerUI::RemoveAll();
    MarkParentDirty();
}

bool CTabLayoutUI::SelectTab(int index, bool notify)
{
    // An out-of-range index fails. Reselecting the current tab succeeds without repainting or
    // notifying.
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    if (index == m_Selected) {
        return true;
    }
    const int old = m_Selected;
    m_Selected = index;
    // Only the chosen child is shown and given focus; all the others are hidden.
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (i == index) {
            child->SetVisible(true);
            child->SetFocus();
        } else {
            child->SetVisible(false);
        }
    }
    MarkParentDirty();
    if (m_Manager) {
        m_Manager->SetNextTabControl();
        if (notify) {
            // The notification carries the new index in WPARAM and the previous one in LPARAM; the
            // previous one is -1 when nothing was selected.
            m_Manager->SendNotification(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
        }
    }
    return true;
}

void CTabLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    // Hidden children are skipped, and visible floating children are placed on their own whatever
    // the selection. Only the selected child fills the inner rectangle.
    CControlUI::Arrange(rect, invalidate);
    const UiRect inner = InnerRect();
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (!child->IsVisible()) {
            continue;
        }
        if (child->IsFloat()) {
            PlaceFloating(i);
            continue;
        }
        if (i != m_Selected) {
            continue;
        }
        child->Arrange(UiLayout::TabChild(inner, child->LayoutChild()), false);
    }
}

void CTabLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"selectedid") {
        // The value is a child index, not a control id.
        SelectTab(UiValue::ReadInt(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

// Tile layout.

void* CTileLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"TileLayout" ? this : CContainerUI::QueryFacet(tag);
}

void CTileLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    // Each child's layout data is snapshotted and the tile arithmetic is left to UiLayout::Tiles.
    UiLayout::TileParams params;
    params.inner = InnerRect();
    params.itemSize = m_ItemSize;
    params.columns = m_Columns;
    params.childPadding = m_ChildPadding;
    params.childVPadding = m_ChildVPadding;
    std::vector<UiLayout::Child> children;
    children.reserve(m_Items.size());
    for (CControlUI* child : m_Items) {
        children.push_back(child->LayoutChild());
    }
    const UiLayout::Result r = UiLayout::Tiles(params, children);
    for (size_t i = 0; i < m_Items.size(); ++i) {
        // A placed child gets its tile minus its own padding. An unplaced child is placed apart
        // only when it is visible and floating.
        if (r.placed[i]) {
            m_Items[i]->Arrange(r.rects[i].Deflate(m_Items[i]->GetPadding()), false);
        } else if (children[i].visible && children[i].floating) {
            PlaceFloating(static_cast<int>(i));
        }
    }
}

void CTileLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"itemsize") {
        m_ItemSize = UiValue::ReadSize(value);
        MarkDirty();
    } else if (name == L"columns") {
        // Columns never drop below one; for example, "0" gives 1.
        m_Columns = std::max(1, UiValue::ReadInt(value));
        MarkDirty();
    } else if (name == L"childvpadding") {
        m_ChildVPadding = UiValue::ReadInt(value);
        MarkDirty();
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

// Child layout.

void* CChildLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"ChildLayout" ? this : CContainerUI::QueryFacet(tag);
}

void CChildLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"xmlfile") {
        // The file is only stored here; the children are built in OnInitialize.
        m_XmlFile = value;
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

namespace {

// Child layouts being built right now (they nest inside one another's
// initialisation) and the builds the outermost one has made.
int g_ChildLayoutDepth = 0;
// File-level counters shared by every child layout.
int g_ChildLayoutBuilds = 0;

}  // namespace

void CChildLayoutUI::OnInitialize()
{
    CContainerUI::OnInitialize();
    // Nothing is built without a file or a host, or when children already exist, so a second
    // initialisation does not add a duplicate set.
    if (m_XmlFile.empty() || !m_Manager || GetCount() > 0) {
        return;
    }
    // The build count resets only when the outermost child layout starts, so the limit covers the
    // whole nested tree.
    if (g_ChildLayoutDepth == 0) {
        g_ChildLayoutBuilds = 0;
    }
    // These limits bound how deep and how many nested builds one outer build makes, so a file that
    // includes itself, directly or through others, still ends.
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
    // A failed build is only logged; whatever controls the holder contains are still moved in.
    if (!builder.BuildTree(m_XmlFile, L"", nullptr, m_Manager, built)) {
        QLOG(L"Child layout %s not built: %s\r\n", m_XmlFile, builder.GetLastErrorMessage());
    }
    while (built->GetCount() > 0) {
        CControlUI* control = built->GetItemAt(0);
        // Each control is removed with keepAlive true so it survives leaving the holder, then
        // joins this layout.
        built->RemoveAt(0, true);
        Add(control);
    }
    // The emptied holder is destroyed.
    built->Destroy();
    // Depth is lowered only on the path that raised it.
    --g_ChildLayoutDepth;
}
