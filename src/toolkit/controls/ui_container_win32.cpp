#include "toolkit/controls/ui_container_win32.h"

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"
#include "toolkit/window/skin_builder_win32.h"
#include "utils/log.h"

CContainerUI::CContainerUI() = default;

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
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_Items[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const
{
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i] == control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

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
        control->SetShownByParent(false);
    }
    m_Items.insert(m_Items.begin() + index, control);
    return true;
}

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

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal)
{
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
    if (m_Vbar && m_Vbar->IsVisible()) {
        m_Vbar->Arrange({placed.right, placed.top, UiAdd(placed.right, m_Vbar->GetFixedWidth()), placed.bottom}, false);
    }
    if (m_Hbar && m_Hbar->IsVisible()) {
        m_Hbar->Arrange({placed.left, placed.bottom, placed.right, UiAdd(placed.bottom, m_Hbar->GetFixedHeight())},
                        false);
    }
}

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
    if (!m_MouseEnabled && UiEv::IsMouse(event.kind)) {
        if (m_Parent) {
            m_Parent->HandleEvent(event);
        } else {
            CControlUI::HandleEvent(event);
        }
        return;
    }
    if (event.kind == UiEv::SetFocus || event.kind == UiEv::KillFocus) {
        m_Focused = event.kind == UiEv::SetFocus;
        return;
    }
    const bool vOn = m_Vbar && m_Vbar->IsVisible() && m_Vbar->IsEnabled();
    const bool hOn = m_Hbar && m_Hbar->IsVisible() && m_Hbar->IsEnabled();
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
        EnableScrollBar(UiValue::ReadBool(value), m_Hbar != nullptr);
    } else if (name == L"hscrollbar") {
        EnableScrollBar(m_Vbar != nullptr, UiValue::ReadBool(value));
    } else if (name == L"vscrollbarstyle") {
        EnableScrollBar(true, m_Hbar != nullptr);
        m_Vbar->ApplyAttributeString(value);
    } else if (name == L"hscrollbarstyle") {
        EnableScrollBar(m_Vbar != nullptr, true);
        m_Hbar->ApplyAttributeString(value);
    } else if (name == L"childpadding") {
        SetChildPadding(UiValue::ReadInt(value));
    } else if (name == L"childalign") {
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
    const UiRect area = dirty.Intersect(m_Rect);
    if (area.IsEmpty()) {
        return true;
    }
    UiClip clip = CUIRender::ClipToRect(dc, area);
    CControlUI::Render(dc, dirty, stop);
    if (!m_Items.empty()) {
        const UiRect inner = InnerRect();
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

// Scroll bar.

CScrollBarUI::CScrollBarUI()
{
    m_FixedSize = {16, 16};
}

void* CScrollBarUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"ScrollBar" ? this : CControlUI::QueryFacet(tag);
}

void CScrollBarUI::SetHorizontal(bool horizontal)
{
    m_Horizontal = horizontal;
}

void CScrollBarUI::SetScrollRange(int range)
{
    m_Range = std::max(0, range);
    m_Pos = std::clamp(m_Pos, 0, m_Range);
    Repaint();
}

void CScrollBarUI::SetScrollPos(int pos)
{
    m_Pos = std::clamp(pos, 0, m_Range);
    Repaint();
}

void CScrollBarUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"linesize") {
        SetLineSize(UiValue::ReadInt(value));
    } else if (name == L"range") {
        SetScrollRange(UiValue::ReadInt(value));
    } else if (name == L"value") {
        SetScrollPos(UiValue::ReadInt(value));
    } else if (name == L"hor") {
        SetHorizontal(UiValue::ReadBool(value));
    } else if (name == L"thumbcolor") {
        m_ThumbColor = UiValue::ReadColor(value);
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

UiRect CScrollBarUI::ThumbRect() const
{
    const int64_t track = m_Horizontal ? m_Rect.Width() : m_Rect.Height();
    const int64_t page = track;
    if (track <= 0) {
        return {};
    }
    const int64_t length = std::max<int64_t>(8, track * page / (page + m_Range));
    const int64_t offset = m_Range > 0 ? (track - length) * m_Pos / m_Range : 0;
    UiRect thumb = m_Rect;
    if (m_Horizontal) {
        thumb.left = UiSaturate(m_Rect.left + offset);
        thumb.right = UiSaturate(thumb.left + length);
    } else {
        thumb.top = UiSaturate(m_Rect.top + offset);
        thumb.bottom = UiSaturate(thumb.top + length);
    }
    return thumb;
}

void CScrollBarUI::PaintStatusImage(HDC dc)
{
    const UiRect thumb = ThumbRect();
    if (!thumb.IsEmpty()) {
        CUIRender::PaintColor(dc, thumb.Intersect(m_PaintRect), m_ThumbColor);
    }
}

void CScrollBarUI::ScrollTo(int64_t pos)
{
    const int clamped = static_cast<int>(std::clamp<int64_t>(pos, 0, m_Range));
    if (m_Owner) {
        const UiSize now = m_Owner->GetScrollPos();
        m_Owner->SetScrollPos(m_Horizontal ? UiSize{clamped, now.cy} : UiSize{now.cx, clamped});
    } else {
        SetScrollPos(clamped);
    }
}

void CScrollBarUI::HandleEvent(UiEvent& event)
{
    if (!IsMouseEnabled() && UiEv::IsMouse(event.kind)) {
        if (m_Owner) {
            m_Owner->HandleEvent(event);
        } else {
            CControlUI::HandleEvent(event);
        }
        return;
    }
    const auto along = [this](UiPoint p) { return m_Horizontal ? p.x : p.y; };
    switch (event.kind) {
    case UiEv::ButtonDown:
    case UiEv::DblClick: {
        if (!IsEnabled()) {
            return;
        }
        const UiRect thumb = ThumbRect();
        if (thumb.Contains(event.ptMouse)) {
            m_Dragging = true;
            m_Grab = UiSaturate(int64_t{along(event.ptMouse)} - (m_Horizontal ? thumb.left : thumb.top));
        } else if (m_Rect.Contains(event.ptMouse)) {
            const int64_t page = m_Horizontal ? m_Rect.Width() : m_Rect.Height();
            const bool before = along(event.ptMouse) < (m_Horizontal ? thumb.left : thumb.top);
            ScrollTo(before ? int64_t{m_Pos} - page : int64_t{m_Pos} + page);
        }
        return;
    }
    case UiEv::MouseMove:
        if (m_Dragging) {
            const UiRect thumb = ThumbRect();
            const int64_t track = m_Horizontal ? m_Rect.Width() : m_Rect.Height();
            const int64_t length = m_Horizontal ? thumb.Width() : thumb.Height();
            if (track > length) {
                const int64_t start =
                    int64_t{along(event.ptMouse)} - m_Grab - (m_Horizontal ? m_Rect.left : m_Rect.top);
                ScrollTo(start * m_Range / (track - length));
            }
        }
        return;
    case UiEv::ButtonUp:
        m_Dragging = false;
        return;
    default:
        break;
    }
    CControlUI::HandleEvent(event);
}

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

namespace {

// The outline of a separator drag: the layout's rectangle with the dragged
// edge at the mouse (never past the opposite edge).
UiRect DragOutline(const UiRect& rect, bool vertical, bool farEdge, UiPoint mouse)
{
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
    if (!host) {
        outline = next;
        return;
    }
    if (outline.IsEmpty() && !next.IsEmpty()) {
        host->AddPostPaint(layout);
    } else if (!outline.IsEmpty() && next.IsEmpty()) {
        host->RemovePostPaint(layout);
    }
    host->Invalidate(outline.Union(next));
    outline = next;
}

}  // namespace

// Vertical layout.

void* CVerticalLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"VerticalLayout" ? this : CContainerUI::QueryFacet(tag);
}

UINT CVerticalLayoutUI::GetControlFlags() const
{
    return IsEnabled() && m_SepHeight != 0 ? kUiFlagSetCursor : 0;
}

void CVerticalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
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
    if (m_Dragging && !m_DragOutline.IsEmpty()) {
        PaintDragOutline(dc, m_DragOutline);
    }
}

UiRect CVerticalLayoutUI::SeparatorRect() const
{
    if (m_SepHeight >= 0) {
        return {m_Rect.left, UiSub(m_Rect.bottom, m_SepHeight), m_Rect.right, m_Rect.bottom};
    }
    return {m_Rect.left, m_Rect.top, m_Rect.right, UiSub(m_Rect.top, m_SepHeight)};
}

void CVerticalLayoutUI::HandleEvent(UiEvent& event)
{
    if (m_SepHeight != 0 && m_Enabled) {
        if ((event.kind == UiEv::ButtonDown || event.kind == UiEv::DblClick) &&
            SeparatorRect().Contains(event.ptMouse)) {
            m_Dragging = true;
            m_LastDrag = event.ptMouse;
            if (!m_SepImmediate) {
                MoveDragOutline(m_Manager, this, m_DragOutline, m_Rect);
            }
            return;
        }
        if (event.kind == UiEv::MouseMove && m_Dragging) {
            const int dy = event.ptMouse.y - m_LastDrag.y;
            m_LastDrag = event.ptMouse;
            if (m_SepImmediate) {
                // A layout without a fixed height grows from the height it has.
                const int current = GetFixedHeight() > 0 ? GetFixedHeight() : m_Rect.Height();
                SetFixedHeight(std::max(0, UiAdd(current, m_SepHeight >= 0 ? dy : -dy)));
            } else {
                MoveDragOutline(m_Manager, this, m_DragOutline,
                                DragOutline(m_Rect, true, m_SepHeight >= 0, event.ptMouse));
            }
            return;
        }
        if (event.kind == UiEv::ButtonUp && m_Dragging) {
            m_Dragging = false;
            MoveDragOutline(m_Manager, this, m_DragOutline, {});
            if (!m_SepImmediate) {
                const int dy = event.ptMouse.y - (m_SepHeight >= 0 ? m_Rect.bottom : m_Rect.top);
                SetFixedHeight(std::max(0, m_Rect.Height() + (m_SepHeight >= 0 ? dy : -dy)));
            }
            return;
        }
        if (event.kind == UiEv::SetCursor && SeparatorRect().Contains(event.ptMouse)) {
            ::SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
            return;
        }
    }
    CContainerUI::HandleEvent(event);
}

// Horizontal layout.

void* CHorizontalLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"HorizontalLayout" ? this : CContainerUI::QueryFacet(tag);
}

UINT CHorizontalLayoutUI::GetControlFlags() const
{
    return IsEnabled() && m_SepWidth != 0 ? kUiFlagSetCursor : 0;
}

void CHorizontalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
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
    if (m_Dragging && !m_DragOutline.IsEmpty()) {
        PaintDragOutline(dc, m_DragOutline);
    }
}

UiRect CHorizontalLayoutUI::SeparatorRect() const
{
    if (m_SepWidth >= 0) {
        return {UiSub(m_Rect.right, m_SepWidth), m_Rect.top, m_Rect.right, m_Rect.bottom};
    }
    return {m_Rect.left, m_Rect.top, UiSub(m_Rect.left, m_SepWidth), m_Rect.bottom};
}

void CHorizontalLayoutUI::HandleEvent(UiEvent& event)
{
    if (m_SepWidth != 0 && m_Enabled) {
        if ((event.kind == UiEv::ButtonDown || event.kind == UiEv::DblClick) &&
            SeparatorRect().Contains(event.ptMouse)) {
            m_Dragging = true;
            m_LastDrag = event.ptMouse;
            if (!m_SepImmediate) {
                MoveDragOutline(m_Manager, this, m_DragOutline, m_Rect);
            }
            return;
        }
        if (event.kind == UiEv::MouseMove && m_Dragging) {
            const int dx = event.ptMouse.x - m_LastDrag.x;
            m_LastDrag = event.ptMouse;
            if (m_SepImmediate) {
                const int current = GetFixedWidth() > 0 ? GetFixedWidth() : m_Rect.Width();
                SetFixedWidth(std::max(0, UiAdd(current, m_SepWidth >= 0 ? dx : -dx)));
            } else {
                MoveDragOutline(m_Manager, this, m_DragOutline,
                                DragOutline(m_Rect, false, m_SepWidth >= 0, event.ptMouse));
            }
            return;
        }
        if (event.kind == UiEv::ButtonUp && m_Dragging) {
            m_Dragging = false;
            MoveDragOutline(m_Manager, this, m_DragOutline, {});
            if (!m_SepImmediate) {
                const int dx = event.ptMouse.x - (m_SepWidth >= 0 ? m_Rect.right : m_Rect.left);
                SetFixedWidth(std::max(0, m_Rect.Width() + (m_SepWidth >= 0 ? dx : -dx)));
            }
            return;
        }
        if (event.kind == UiEv::SetCursor && SeparatorRect().Contains(event.ptMouse)) {
            ::SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
            return;
        }
    }
    CContainerUI::HandleEvent(event);
}

// Tab layout.

void* CTabLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"TabLayout" ? this : CContainerUI::QueryFacet(tag);
}

bool CTabLayoutUI::Add(CControlUI* control)
{
    return AddAt(control, GetCount());
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index)
{
    if (!CContainerUI::AddAt(control, index)) {
        return false;
    }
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
    const int index = GetItemIndex(control);
    if (index < 0 || !CContainerUI::Remove(control, keepAlive)) {
        return false;
    }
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
    m_Selected = -1;
    CContainerUI::RemoveAll();
    MarkParentDirty();
}

bool CTabLayoutUI::SelectTab(int index, bool notify)
{
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    if (index == m_Selected) {
        return true;
    }
    const int old = m_Selected;
    m_Selected = index;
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
            m_Manager->SendNotification(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
        }
    }
    return true;
}

void CTabLayoutUI::Arrange(UiRect rect, bool invalidate)
{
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
