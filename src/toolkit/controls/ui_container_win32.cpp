// The container: its children, scrolling them, and routing events and
// painting to them.
#include "toolkit/controls/ui_container_win32.h"

#include <algorithm>

#include "toolkit/controls/ui_scrollbar_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

CContainerUI::CContainerUI() = default;

// Setting m_ScrollProcess makes any UpdateScrollBars call during teardown return at once. Children
// are destroyed immediately, not through DestroyChild, and only with m_AutoDestroy. Scroll bars
// are destroyed in every case.
CContainerUI::~CContainerUI()
{
    m_ScrollProcess = true;
    for (CControlUI* child : m_Items) {
        if (m_AutoDestroy) {
            child->Destroy();
        }
    }
    m_Items.clear();
    if (m_Vbar) {
        m_Vbar->Destroy();
    }
    if (m_Hbar) {
        m_Hbar->Destroy();
    }
}

// "IContainer" returns the pointer cast to the interface, which can differ from this; "Container"
// returns this.
void* CContainerUI::QueryFacet(const std::wstring& tag)
{
    if (tag == L"IContainer") {
        return static_cast<IContainerUI*>(this);
    }
    if (tag == L"Container") {
        return this;
    }
    return CControlUI::QueryFacet(tag);
}

CControlUI* CContainerUI::GetItemAt(int index) const
{
    // Out-of-range indices, including any index on an empty container, give nullptr.
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_Items[static_cast<size_t>(index)];
}

// Linear scan returning the first match, or -1 when the control is not a child.
int CContainerUI::GetItemIndex(CControlUI* control) const
{
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i] == control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The index is the position after the control is taken out. Example: moving A to 2 in [A,B,C]
// gives [B,C] and then [B,C,A].
bool CContainerUI::SetItemIndex(CControlUI* control, int index)
{
    const int from = GetItemIndex(control);
    if (from < 0 || index < 0 || index >= GetCount()) {
        return false;
    }
    m_Items.erase(m_Items.begin() + from);
    m_Items.insert(m_Items.begin() + index, control);
    MarkDirty();
    return true;
}

// newStart counts in the list with the run removed. Example: [A,B,C,D,E] with start B, count 2,
// newStart 3 leaves [A,D,E] and then gives [A,D,E,B,C].
bool CContainerUI::SetMultiItemIndex(CControlUI* start, int count, int newStart)
{
    const int from = GetItemIndex(start);
    if (from < 0 || count <= 0 || from + count > GetCount() || newStart < 0 || newStart + count > GetCount()) {
        return false;
    }
    std::vector<CControlUI*> run(m_Items.begin() + from, m_Items.begin() + from + count);
    m_Items.erase(m_Items.begin() + from, m_Items.begin() + from + count);
    m_Items.insert(m_Items.begin() + newStart, run.begin(), run.end());
    MarkDirty();
    return true;
}

bool CContainerUI::Add(CControlUI* control)
{
    return AddAt(control, GetCount());
}

// index == count appends; a null control or any index outside 0..count is rejected. The manager
// initialises the control with this container as parent before it is inserted.
bool CContainerUI::AddAt(CControlUI* control, int index)
{
    if (!control || index < 0 || index > GetCount()) {
        return false;
    }
    if (m_Manager) {
        m_Manager->InitControls(control, this);
    }
    if (IsVisible()) {
        MarkDirty();
    } else {
        // A hidden container does not relayout; instead the child learns it is hidden by its
        // parent.
        control->SetShownByParent(false);
    }
    m_Items.insert(m_Items.begin() + index, control);
    return true;
}

// Destruction is handed to the manager's delayed cleanup only when m_DelayedDestroy is set and a
// manager exists; otherwise it happens now.
void CContainerUI::DestroyChild(CControlUI* child)
{
    if (m_DelayedDestroy && m_Manager) {
        m_Manager->AddDelayedCleanup(child);
    } else {
        child->Destroy();
    }
}

bool CContainerUI::Remove(CControlUI* control, bool keepAlive)
{
    const int index = GetItemIndex(control);
    if (index < 0) {
        return false;
    }
    return RemoveAt(index, keepAlive);
}

// With keepAlive, or without m_AutoDestroy, the removed control is left to the caller.
bool CContainerUI::RemoveAt(int index, bool keepAlive)
{
    CControlUI* child = GetItemAt(index);
    if (!child) {
        return false;
    }
    m_Items.erase(m_Items.begin() + index);
    MarkDirty();
    if (!keepAlive && m_AutoDestroy) {
        DestroyChild(child);
    }
    return true;
}

void CContainerUI::RemoveAll()
{
    // Swapping first leaves m_Items empty before any child is destroyed.
    std::vector<CControlUI*> old;
    old.swap(m_Items);
    for (CControlUI* child : old) {
        if (m_AutoDestroy) {
            DestroyChild(child);
        }
    }
    MarkDirty();
}

void CContainerUI::SetInset(UiRect inset)
{
    m_Inset = inset;
    MarkDirty();
}

void CContainerUI::SetChildPadding(int padding)
{
    m_ChildPadding = padding;
    MarkDirty();
}

void CContainerUI::SetChildAlign(UINT align)
{
    m_ChildAlign = align;
    MarkDirty();
}

void CContainerUI::SetChildVAlign(UINT align)
{
    m_ChildVAlign = align;
    MarkDirty();
}

// The start index is clamped and is itself tested. The result is the first visible and enabled
// child in the chosen direction, or -1. Example: count 5, index 9, backward starts at 4.
int CContainerUI::FindSelectable(int index, bool forward) const
{
    const int count = GetCount();
    if (count == 0) {
        return -1;
    }
    index = std::clamp(index, 0, count - 1);
    for (int i = index; forward ? i < count : i >= 0; forward ? ++i : --i) {
        CControlUI* c = m_Items[static_cast<size_t>(i)];
        if (c->IsVisible() && c->IsEnabled()) {
            return i;
        }
    }
    return -1;
}

// A missing or hidden bar counts as position 0, and the same holds for the range below.
UiSize CContainerUI::GetScrollPos() const
{
    return {m_Hbar && m_Hbar->IsVisible() ? m_Hbar->GetScrollPos() : 0,
            m_Vbar && m_Vbar->IsVisible() ? m_Vbar->GetScrollPos() : 0};
}

UiSize CContainerUI::GetScrollRange() const
{
    return {m_Hbar && m_Hbar->IsVisible() ? m_Hbar->GetScrollRange() : 0,
            m_Vbar && m_Vbar->IsVisible() ? m_Vbar->GetScrollRange() : 0};
}

// The shift is taken from positions read back from the bars, so children move by whatever the bars
// accepted. Floating children keep their placement. Children move opposite to the scroll.
void CContainerUI::SetScrollPos(UiSize pos)
{
    const UiSize old = GetScrollPos();
    if (m_Vbar && m_Vbar->IsVisible()) {
        m_Vbar->SetScrollPos(pos.cy);
    }
    if (m_Hbar && m_Hbar->IsVisible()) {
        m_Hbar->SetScrollPos(pos.cx);
    }
    const UiSize now = GetScrollPos();
    const int dx = now.cx - old.cx;
    const int dy = now.cy - old.cy;
    if (dx == 0 && dy == 0) {
        return;
    }
    for (CControlUI* child : m_Items) {
        if (child->IsVisible() && !child->IsFloat()) {
            child->Offset(-dx, -dy, false);
        }
    }
    Repaint();
}

// Line steps use the bar's line size, or 8 without a bar; page steps use the inner size; home and
// end go to 0 and to the range.
void CContainerUI::LineUp()
{
    SetScrollPos({GetScrollPos().cx, GetScrollPos().cy - (m_Vbar ? m_Vbar->GetLineSize() : 8)});
}
void CContainerUI::LineDown()
{
    SetScrollPos({GetScrollPos().cx, GetScrollPos().cy + (m_Vbar ? m_Vbar->GetLineSize() : 8)});
}
void CContainerUI::PageUp()
{
    SetScrollPos({GetScrollPos().cx, GetScrollPos().cy - InnerRect().Height()});
}
void CContainerUI::PageDown()
{
    SetScrollPos({GetScrollPos().cx, GetScrollPos().cy + InnerRect().Height()});
}
void CContainerUI::HomeUp()
{
    SetScrollPos({GetScrollPos().cx, 0});
}
void CContainerUI::EndDown()
{
    SetScrollPos({GetScrollPos().cx, GetScrollRange().cy});
}
void CContainerUI::LineLeft()
{
    SetScrollPos({GetScrollPos().cx - (m_Hbar ? m_Hbar->GetLineSize() : 8), GetScrollPos().cy});
}
void CContainerUI::LineRight()
{
    SetScrollPos({GetScrollPos().cx + (m_Hbar ? m_Hbar->GetLineSize() : 8), GetScrollPos().cy});
}
void CContainerUI::PageLeft()
{
    SetScrollPos({GetScrollPos().cx - InnerRect().Width(), GetScrollPos().cy});
}
void CContainerUI::PageRight()
{
    SetScrollPos({GetScrollPos().cx + InnerRect().Width(), GetScrollPos().cy});
}
void CContainerUI::HomeLeft()
{
    SetScrollPos({0, GetScrollPos().cy});
}
void CContainerUI::EndRight()
{
    SetScrollPos({GetScrollRange().cx, GetScrollPos().cy});
}

// New bars start hidden, and UpdateScrollBars shows them. They initialise only when a manager
// exists. Turning a bar off destroys it.
void CContainerUI::EnableScrollBar(UiScrollBars bars)
{
    const bool vertical = bars.vertical;
    const bool horizontal = bars.horizontal;
    if (vertical && !m_Vbar) {
        m_Vbar = new CScrollBarUI;
        m_Vbar->SetOwner(this);
        m_Vbar->Attach(m_Manager, this, m_Manager != nullptr);
        m_Vbar->SetVisible(false);  // shown when the content overflows
    } else if (!vertical && m_Vbar) {
        m_Vbar->Destroy();
        m_Vbar = nullptr;
    }
    if (horizontal && !m_Hbar) {
        m_Hbar = new CScrollBarUI;
        m_Hbar->SetHorizontal(true);
        m_Hbar->SetOwner(this);
        m_Hbar->Attach(m_Manager, this, m_Manager != nullptr);
        m_Hbar->SetVisible(false);
    } else if (!horizontal && m_Hbar) {
        m_Hbar->Destroy();
        m_Hbar = nullptr;
    }
    MarkDirty();
}

// Only visible floating children are placed. Their fixed position, size and four percentages are
// resolved against the container's width and height.
void CContainerUI::PlaceFloating(int index)
{
    CControlUI* child = GetItemAt(index);
    if (!child || !child->IsVisible() || !child->IsFloat()) {
        return;
    }
    UiLayout::Float f;
    f.fixedPos = child->GetFixedXY();
    f.fixedSize = {child->GetFixedWidth(), child->GetFixedHeight()};
    std::copy(child->GetFloatPercent(), child->GetFloatPercent() + 4, f.percent);
    child->Arrange(UiLayout::FloatingRelative({m_Rect.Width(), m_Rect.Height()}, f), false);
}

// Example: inner height 200 with 500 needed sets the range to 300 and shows the bar. When the
// content fits, the position goes back to 0 and the bar hides. A visibility change relays out
// under m_ScrollProcess, so the nested Arrange cannot come back in here.
void CContainerUI::UpdateScrollBars(const UiRect& inner, int neededWidth, int neededHeight)
{
    if (m_ScrollProcess) {
        return;
    }
    bool changed = false;
    if (m_Vbar) {
        const bool overflow = neededHeight > inner.Height();
        if (overflow) {
            m_Vbar->SetScrollRange(std::max(0, neededHeight - inner.Height()));
            if (!m_Vbar->IsVisible()) {
                m_Vbar->SetVisible(true);
                changed = true;
            }
        } else if (m_Vbar->IsVisible()) {
            m_Vbar->SetScrollPos(0);
            m_Vbar->SetVisible(false);
            changed = true;
        }
    }
    if (m_Hbar) {
        const bool overflow = neededWidth > inner.Width();
        if (overflow) {
            m_Hbar->SetScrollRange(std::max(0, neededWidth - inner.Width()));
            if (!m_Hbar->IsVisible()) {
                m_Hbar->SetVisible(true);
                changed = true;
            }
        } else if (m_Hbar->IsVisible()) {
            m_Hbar->SetScrollPos(0);
            m_Hbar->SetVisible(false);
            changed = true;
        }
    }
    if (changed) {
        // A bar appeared or vanished: the inner rectangle changed, lay out once more.
        m_ScrollProcess = true;
        Arrange(m_Rect, false);
        m_ScrollProcess = false;
    }
    // Place the bars along the edges of the (possibly changed) inner rectangle.
    const UiRect placed = InnerRect();
    // The bars sit outside the inner rectangle, against its right and bottom edges.
    if (m_Vbar && m_Vbar->IsVisible()) {
        m_Vbar->Arrange({placed.right, placed.top, UiAdd(placed.right, m_Vbar->GetFixedWidth()), placed.bottom}, false);
    }
    if (m_Hbar && m_Hbar->IsVisible()) {
        m_Hbar->Arrange({placed.left, placed.bottom, placed.right, UiAdd(placed.bottom, m_Hbar->GetFixedHeight())},
                        false);
    }
}

// Example: a width of 300, inset 10 on both sides and a visible 12-wide vertical bar give an inner
// area from 10 to 278.
UiRect CContainerUI::InnerRect() const
{
    UiRect inner = m_Rect.Deflate(m_Inset);
    if (m_Vbar && m_Vbar->IsVisible()) {
        inner.right = UiSub(inner.right, m_Vbar->GetFixedWidth());
    }
    if (m_Hbar && m_Hbar->IsVisible()) {
        inner.bottom = UiSub(inner.bottom, m_Hbar->GetFixedHeight());
    }
    return inner;
}

UiRect CContainerUI::GetClientPos() const
{
    return InnerRect();
}

// Available space extends the inner rectangle by the scroll range so layout sees the whole
// content. Example: inner height 200 plus range 300 gives 500.
UiLayout::Params CContainerUI::LayoutParams(int align) const
{
    UiLayout::Params p;
    p.inner = InnerRect();
    p.scrollPos = {GetScrollPos().cx, GetScrollPos().cy};
    p.scrollRange = GetScrollRange();
    p.available = {UiAdd(p.inner.Width(), p.scrollRange.cx), UiAdd(p.inner.Height(), p.scrollRange.cy)};
    p.childPadding = m_ChildPadding;
    p.align = align;
    return p;
}

// The base container stacks every visible non-floating child over the whole inner rectangle and
// does not touch the scroll bars.
void CContainerUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    if (m_Items.empty()) {
        return;
    }
    const UiRect inner = InnerRect();
    for (size_t i = 0; i < m_Items.size(); ++i) {
        CControlUI* child = m_Items[i];
        if (!child->IsVisible()) {
            continue;
        }
        if (child->IsFloat()) {
            PlaceFloating(static_cast<int>(i));
        } else {
            child->Arrange(UiLayout::Overlapping(inner, child->LayoutChild()), false);
        }
    }
}

// Hidden children are not moved; the bars are always moved.
void CContainerUI::Offset(int dx, int dy, bool invalidate)
{
    CControlUI::Offset(dx, dy, invalidate);
    for (CControlUI* child : m_Items) {
        if (child->IsVisible()) {
            child->Offset(dx, dy, false);
        }
    }
    if (m_Vbar) {
        m_Vbar->Offset(dx, dy, false);
    }
    if (m_Hbar) {
        m_Hbar->Offset(dx, dy, false);
    }
}

// Returns early when nothing changes. Children receive the container's resulting IsVisible(), not
// the argument.
void CContainerUI::SetVisible(bool visible)
{
    if (m_Visible == visible) {
        return;
    }
    CControlUI::SetVisible(visible);
    for (CControlUI* child : m_Items) {
        child->SetShownByParent(IsVisible());
    }
}

void CContainerUI::SetShownByParent(bool shown)
{
    CControlUI::SetShownByParent(shown);
    for (CControlUI* child : m_Items) {
        child->SetShownByParent(IsVisible());
    }
}

// Children and bars attach before the container itself, with this container as their parent.
void CContainerUI::Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize)
{
    for (CControlUI* child : m_Items) {
        child->Attach(manager, this, initialize);
    }
    if (m_Vbar) {
        m_Vbar->Attach(manager, this, initialize);
    }
    if (m_Hbar) {
        m_Hbar->Attach(manager, this, initialize);
    }
    CControlUI::Attach(manager, parent, initialize);
}

// With the update-test flag, a non-null predicate result on the container ends the search with
// nullptr. The order is: the container first (MeFirst), the overlay, the vertical bar, the
// horizontal bar, then the children (last first with TopFirst), and finally the container itself.
// When hit testing, m_MouseEnabled hides the container and its bars, and m_MouseChild hides the
// overlay and children. A non-floating hit outside the inner rectangle, e.g. over the inset, is
// skipped.
CControlUI* CContainerUI::SearchTree(UiFindFn predicate, void* data, UINT flags)
{
    if ((flags & kUiFindVisible) && !IsVisible()) {
        return nullptr;
    }
    if ((flags & kUiFindEnabled) && !IsEnabled()) {
        return nullptr;
    }
    const bool hit = (flags & kUiFindHitTest) != 0;
    if (hit && !m_Rect.Contains(*static_cast<UiPoint*>(data))) {
        return nullptr;
    }
    if ((flags & kUiFindUpdateTest) && predicate(this, data) != nullptr) {
        return nullptr;
    }
    CControlUI* result = nullptr;
    if (flags & kUiFindMeFirst) {
        if (!hit || m_MouseEnabled) {
            result = predicate(this, data);
        }
        if (result) {
            return result;
        }
    }
    if (m_Overlay && (!hit || m_MouseChild)) {
        if ((result = m_Overlay->SearchTree(predicate, data, flags)) != nullptr) {
            return result;
        }
    }
    if (m_Vbar && (!hit || m_MouseEnabled)) {
        if ((result = m_Vbar->SearchTree(predicate, data, flags)) != nullptr) {
            return result;
        }
    }
    if (m_Hbar && (!hit || m_MouseEnabled)) {
        if ((result = m_Hbar->SearchTree(predicate, data, flags)) != nullptr) {
            return result;
        }
    }
    if (!hit || m_MouseChild) {
        const UiRect inner = InnerRect();
        const bool topFirst = (flags & kUiFindTopFirst) != 0;
        const int count = GetCount();
        for (int k = 0; k < count; ++k) {
            CControlUI* child = m_Items[static_cast<size_t>(topFirst ? count - 1 - k : k)];
            result = child->SearchTree(predicate, data, flags);
            if (result) {
                if (hit && !result->IsFloat() && !inner.Contains(*static_cast<UiPoint*>(data))) {
                    continue;
                }
                return result;
            }
        }
    }
    if (!(flags & kUiFindMeFirst)) {
        if (hit && !m_MouseEnabled) {
            return nullptr;
        }
        return predicate(this, data);
    }
    return nullptr;
}

void CContainerUI::HandleEvent(UiEvent& event)
{
    // When the mouse is disabled, mouse events go up to the parent, so clicks pass through the
    // container.
    if (!m_MouseEnabled && UiEv::IsMouse(event.kind)) {
        if (m_Parent) {
            m_Parent->HandleEvent(event);
        } else {
            CControlUI::HandleEvent(event);
        }
        return;
    }
    // Focus changes only set m_Focused; they are not passed on.
    if (event.kind == UiEv::SetFocus || event.kind == UiEv::KillFocus) {
        m_Focused = event.kind == UiEv::SetFocus;
        return;
    }
    const bool vOn = m_Vbar && m_Vbar->IsVisible() && m_Vbar->IsEnabled();
    const bool hOn = m_Hbar && m_Hbar->IsVisible() && m_Hbar->IsEnabled();
    // When both bars are active the vertical one wins. Page, Home and End use the horizontal bar
    // only when the vertical one is not active; up and down need the vertical bar, and left and
    // right work only without it.
    if (event.kind == UiEv::KeyDown && m_KeyboardEnabled && m_Enabled && (vOn || hOn)) {
        switch (event.chKey) {
        case VK_PRIOR:
            vOn ? PageUp() : PageLeft();
            return;
        case VK_NEXT:
            vOn ? PageDown() : PageRight();
            return;
        case VK_END:
            vOn ? EndDown() : EndRight();
            return;
        case VK_HOME:
            vOn ? HomeUp() : HomeLeft();
            return;
        case VK_UP:
            if (vOn) {
                LineUp();
                return;
            }
            break;
        case VK_DOWN:
            if (vOn) {
                LineDown();
                return;
            }
            break;
        case VK_LEFT:
            if (!vOn) {
                LineLeft();
                return;
            }
            break;
        case VK_RIGHT:
            if (!vOn) {
                LineRight();
                return;
            }
            break;
        default:
            break;
        }
    }
    // A visible vertical bar takes the wheel even when disabled. wParam 0 scrolls up, or left; any
    // other value scrolls down, or right.
    if (event.kind == UiEv::ScrollWheel && (hOn || (m_Vbar && m_Vbar->IsVisible()))) {
        const bool horizontal = !(m_Vbar && m_Vbar->IsVisible());
        if (event.wParam == 0) {
            horizontal ? LineLeft() : LineUp();
        } else {
            horizontal ? LineRight() : LineDown();
        }
        return;
    }
    CControlUI::HandleEvent(event);
}

void CContainerUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"inset") {
        SetInset(UiValue::ReadRect(value));
    } else if (name == L"mousechild") {
        SetMouseChildEnabled(UiValue::ReadBool(value));
    } else if (name == L"vscrollbar") {
        // Toggling one bar keeps the other bar as it currently is.
        EnableScrollBar({.vertical = UiValue::ReadBool(value), .horizontal = m_Hbar != nullptr});
    } else if (name == L"hscrollbar") {
        EnableScrollBar({.vertical = m_Vbar != nullptr, .horizontal = UiValue::ReadBool(value)});
    } else if (name == L"vscrollbarstyle") {
        // The style attributes force the bar on, then apply the string to it.
        EnableScrollBar({.vertical = true, .horizontal = m_Hbar != nullptr});
        m_Vbar->ApplyAttributeString(value);
    } else if (name == L"hscrollbarstyle") {
        EnableScrollBar({.vertical = m_Vbar != nullptr, .horizontal = true});
        m_Hbar->ApplyAttributeString(value);
    } else if (name == L"childpadding") {
        SetChildPadding(UiValue::ReadInt(value));
    } else if (name == L"childalign") {
        // Unrecognised values leave the alignment unchanged.
        if (value == L"left") {
            SetChildAlign(0);
        } else if (value == L"center") {
            SetChildAlign(1);
        } else if (value == L"right") {
            SetChildAlign(2);
        }
    } else if (name == L"childvalign") {
        if (value == L"top") {
            SetChildVAlign(0);
        } else if (value == L"vcenter") {
            SetChildVAlign(4);
        } else if (value == L"bottom") {
            SetChildVAlign(8);
        }
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

bool CContainerUI::Render(HDC dc, const UiRect& dirty, CControlUI* stop)
{
    // Nothing to paint counts as success. A false result anywhere means the stop control was
    // reached, and it is passed straight up.
    const UiRect area = dirty.Intersect(m_Rect);
    if (area.IsEmpty()) {
        return true;
    }
    UiClip clip = CUIRender::ClipToRect(dc, area);
    CControlUI::Render(dc, dirty, stop);
    if (!m_Items.empty()) {
        const UiRect inner = InnerRect();
        // When the dirty area lies inside the inner rectangle, no extra clip is needed.
        if (inner.Contains(dirty)) {
            for (CControlUI* child : m_Items) {
                if (child == stop) {
                    return false;
                }
                if (!child->IsVisible() || !child->GetPos().Meets(dirty) || !child->GetPos().Meets(m_Rect)) {
                    continue;
                }
                if (!child->PaintClipped(dc, dirty, stop)) {
                    return false;
                }
            }
        } else {
            // Laid-out children stay inside the inner rectangle; floating ones
            // may draw over the inset, within the container.
            const UiRect innerArea = inner.Intersect(area);
            for (CControlUI* child : m_Items) {
                if (child == stop) {
                    return false;
                }
                if (!child->IsVisible() || !child->GetPos().Meets(dirty) || !child->GetPos().Meets(m_Rect)) {
                    continue;
                }
                if (child->IsFloat()) {
                    if (!child->PaintClipped(dc, dirty, stop)) {
                        return false;
                    }
                    continue;
                }
                if (!child->GetPos().Meets(innerArea)) {
                    continue;
                }
                // The clip is scoped to this iteration, so the next child starts from the
                // container's clip.
                UiClip innerClip = CUIRender::ClipToRect(dc, innerArea);
                if (!child->PaintClipped(dc, dirty, stop)) {
                    return false;
                }
            }
        }
    }
    if (m_Vbar && m_Vbar->IsVisible() && m_Vbar->GetPos().Meets(dirty)) {
        if (!m_Vbar->PaintClipped(dc, dirty, stop)) {
            return false;
        }
    }
    if (m_Hbar && m_Hbar->IsVisible() && m_Hbar->GetPos().Meets(dirty)) {
        if (!m_Hbar->PaintClipped(dc, dirty, stop)) {
            return false;
        }
    }
    return true;
}

// The layout pass receives the parameters and one description per child. It returns, per child,
// whether it placed it and where, plus the total size needed. Visible floating children it did not
// place are positioned relative to the container. An empty container reports 0 needed, which hides
// its bars.
void CContainerUI::ArrangeChildren(int align, LayoutPass layout)
{
    const UiLayout::Params params = LayoutParams(align);
    if (m_Items.empty()) {
        UpdateScrollBars(params.inner, 0, 0);
        return;
    }
    std::vector<UiLayout::Child> children;
    children.reserve(m_Items.size());
    for (CControlUI* child : m_Items) {
        children.push_back(child->LayoutChild());
    }
    const UiLayout::Result r = layout(params, children);
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (r.placed[i]) {
            m_Items[i]->Arrange(r.rects[i], false);
        } else if (children[i].visible && children[i].floating) {
            PlaceFloating(static_cast<int>(i));
        }
    }
    UpdateScrollBars(params.inner, r.needed.cx, r.needed.cy);
}
