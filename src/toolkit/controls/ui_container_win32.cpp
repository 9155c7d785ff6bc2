#include "toolkit/controls/ui_container_win32.h"

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"
#include "toolkit/window/skin_builder_win32.h"
#include "utils/log.h"

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI()
{
    scrollProcess_ = true;
    for (CControlUI* child : items_) {
        if (autoDestroy_) {
            child->Destroy();
        }
    }
    items_.clear();
    if (vbar_) {
        vbar_->Destroy();
    }
    if (hbar_) {
        hbar_->Destroy();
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
    return items_[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == control) {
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
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + index, control);
    MarkDirty();
    return true;
}

bool CContainerUI::SetMultiItemIndex(CControlUI* start, int count, int newStart)
{
    const int from = GetItemIndex(start);
    if (from < 0 || count <= 0 || from + count > GetCount() || newStart < 0 || newStart + count > GetCount()) {
        return false;
    }
    std::vector<CControlUI*> run(items_.begin() + from, items_.begin() + from + count);
    items_.erase(items_.begin() + from, items_.begin() + from + count);
    items_.insert(items_.begin() + newStart, run.begin(), run.end());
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
    if (manager_) {
        manager_->InitControls(control, this);
    }
    if (IsVisible()) {
        MarkDirty();
    } else {
        control->SetShownByParent(false);
    }
    items_.insert(items_.begin() + index, control);
    return true;
}

void CContainerUI::DestroyChild(CControlUI* child)
{
    if (delayedDestroy_ && manager_) {
        manager_->AddDelayedCleanup(child);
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
    items_.erase(items_.begin() + index);
    MarkDirty();
    if (!keepAlive && autoDestroy_) {
        DestroyChild(child);
    }
    return true;
}

void CContainerUI::RemoveAll()
{
    std::vector<CControlUI*> old;
    old.swap(items_);
    for (CControlUI* child : old) {
        if (autoDestroy_) {
            DestroyChild(child);
        }
    }
    MarkDirty();
}

void CContainerUI::SetInset(UiRect inset)
{
    inset_ = inset;
    MarkDirty();
}

void CContainerUI::SetChildPadding(int padding)
{
    childPadding_ = padding;
    MarkDirty();
}

void CContainerUI::SetChildAlign(UINT align)
{
    childAlign_ = align;
    MarkDirty();
}

void CContainerUI::SetChildVAlign(UINT align)
{
    childVAlign_ = align;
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
        CControlUI* c = items_[static_cast<size_t>(i)];
        if (c->IsVisible() && c->IsEnabled()) {
            return i;
        }
    }
    return -1;
}

UiSize CContainerUI::GetScrollPos() const
{
    return {hbar_ && hbar_->IsVisible() ? hbar_->GetScrollPos() : 0,
            vbar_ && vbar_->IsVisible() ? vbar_->GetScrollPos() : 0};
}

UiSize CContainerUI::GetScrollRange() const
{
    return {hbar_ && hbar_->IsVisible() ? hbar_->GetScrollRange() : 0,
            vbar_ && vbar_->IsVisible() ? vbar_->GetScrollRange() : 0};
}

void CContainerUI::SetScrollPos(UiSize pos)
{
    const UiSize old = GetScrollPos();
    if (vbar_ && vbar_->IsVisible()) {
        vbar_->SetScrollPos(pos.cy);
    }
    if (hbar_ && hbar_->IsVisible()) {
        hbar_->SetScrollPos(pos.cx);
    }
    const UiSize now = GetScrollPos();
    const int dx = now.cx - old.cx;
    const int dy = now.cy - old.cy;
    if (dx == 0 && dy == 0) {
        return;
    }
    for (CControlUI* child : items_) {
        if (child->IsVisible() && !child->IsFloat()) {
            child->Offset(-dx, -dy, false);
        }
    }
    Repaint();
}

void CContainerUI::LineUp()
{
    SetScrollPos({GetScrollPos().cx, GetScrollPos().cy - (vbar_ ? vbar_->GetLineSize() : 8)});
}
void CContainerUI::LineDown()
{
    SetScrollPos({GetScrollPos().cx, GetScrollPos().cy + (vbar_ ? vbar_->GetLineSize() : 8)});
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
    SetScrollPos({GetScrollPos().cx - (hbar_ ? hbar_->GetLineSize() : 8), GetScrollPos().cy});
}
void CContainerUI::LineRight()
{
    SetScrollPos({GetScrollPos().cx + (hbar_ ? hbar_->GetLineSize() : 8), GetScrollPos().cy});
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
    if (vertical && !vbar_) {
        vbar_ = new CScrollBarUI;
        vbar_->SetOwner(this);
        vbar_->Attach(manager_, this, manager_ != nullptr);
        vbar_->SetVisible(false);  // shown when the content overflows
    } else if (!vertical && vbar_) {
        vbar_->Destroy();
        vbar_ = nullptr;
    }
    if (horizontal && !hbar_) {
        hbar_ = new CScrollBarUI;
        hbar_->SetHorizontal(true);
        hbar_->SetOwner(this);
        hbar_->Attach(manager_, this, manager_ != nullptr);
        hbar_->SetVisible(false);
    } else if (!horizontal && hbar_) {
        hbar_->Destroy();
        hbar_ = nullptr;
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
    child->Arrange(UiLayout::FloatingRelative({rect_.Width(), rect_.Height()}, f), false);
}

void CContainerUI::UpdateScrollBars(const UiRect& inner, int neededWidth, int neededHeight)
{
    if (scrollProcess_) {
        return;
    }
    bool changed = false;
    if (vbar_) {
        const bool overflow = neededHeight > inner.Height();
        if (overflow) {
            vbar_->SetScrollRange(std::max(0, neededHeight - inner.Height()));
            if (!vbar_->IsVisible()) {
                vbar_->SetVisible(true);
                changed = true;
            }
        } else if (vbar_->IsVisible()) {
            vbar_->SetScrollPos(0);
            vbar_->SetVisible(false);
            changed = true;
        }
    }
    if (hbar_) {
        const bool overflow = neededWidth > inner.Width();
        if (overflow) {
            hbar_->SetScrollRange(std::max(0, neededWidth - inner.Width()));
            if (!hbar_->IsVisible()) {
                hbar_->SetVisible(true);
                changed = true;
            }
        } else if (hbar_->IsVisible()) {
            hbar_->SetScrollPos(0);
            hbar_->SetVisible(false);
            changed = true;
        }
    }
    if (changed) {
        // A bar appeared or vanished: the inner rectangle changed, lay out once more.
        scrollProcess_ = true;
        Arrange(rect_, false);
        scrollProcess_ = false;
    }
    // Place the bars along the edges of the (possibly changed) inner rectangle.
    const UiRect placed = InnerRect();
    if (vbar_ && vbar_->IsVisible()) {
        vbar_->Arrange({placed.right, placed.top, UiAdd(placed.right, vbar_->GetFixedWidth()), placed.bottom}, false);
    }
    if (hbar_ && hbar_->IsVisible()) {
        hbar_->Arrange({placed.left, placed.bottom, placed.right, UiAdd(placed.bottom, hbar_->GetFixedHeight())},
                       false);
    }
}

UiRect CContainerUI::InnerRect() const
{
    UiRect inner = rect_.Deflate(inset_);
    if (vbar_ && vbar_->IsVisible()) {
        inner.right = UiSub(inner.right, vbar_->GetFixedWidth());
    }
    if (hbar_ && hbar_->IsVisible()) {
        inner.bottom = UiSub(inner.bottom, hbar_->GetFixedHeight());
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
    p.childPadding = childPadding_;
    p.align = align;
    return p;
}

void CContainerUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    if (items_.empty()) {
        return;
    }
    const UiRect inner = InnerRect();
    for (size_t i = 0; i < items_.size(); ++i) {
        CControlUI* child = items_[i];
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
    for (CControlUI* child : items_) {
        if (child->IsVisible()) {
            child->Offset(dx, dy, false);
        }
    }
    if (vbar_) {
        vbar_->Offset(dx, dy, false);
    }
    if (hbar_) {
        hbar_->Offset(dx, dy, false);
    }
}

void CContainerUI::SetVisible(bool visible)
{
    if (visible_ == visible) {
        return;
    }
    CControlUI::SetVisible(visible);
    for (CControlUI* child : items_) {
        child->SetShownByParent(IsVisible());
    }
}

void CContainerUI::SetShownByParent(bool shown)
{
    CControlUI::SetShownByParent(shown);
    for (CControlUI* child : items_) {
        child->SetShownByParent(IsVisible());
    }
}

void CContainerUI::Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize)
{
    for (CControlUI* child : items_) {
        child->Attach(manager, this, initialize);
    }
    if (vbar_) {
        vbar_->Attach(manager, this, initialize);
    }
    if (hbar_) {
        hbar_->Attach(manager, this, initialize);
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
    if (hit && !rect_.Contains(*static_cast<UiPoint*>(data))) {
        return nullptr;
    }
    if ((flags & kUiFindUpdateTest) && predicate(this, data) != nullptr) {
        return nullptr;
    }
    CControlUI* result = nullptr;
    if (flags & kUiFindMeFirst) {
        if (!hit || mouseEnabled_) {
            result = predicate(this, data);
        }
        if (result) {
            return result;
        }
    }
    if (overlay_ && (!hit || mouseChild_)) {
        if ((result = overlay_->SearchTree(predicate, data, flags)) != nullptr) {
            return result;
        }
    }
    if (vbar_ && (!hit || mouseEnabled_)) {
        if ((result = vbar_->SearchTree(predicate, data, flags)) != nullptr) {
            return result;
        }
    }
    if (hbar_ && (!hit || mouseEnabled_)) {
        if ((result = hbar_->SearchTree(predicate, data, flags)) != nullptr) {
            return result;
        }
    }
    if (!hit || mouseChild_) {
        const UiRect inner = InnerRect();
        const bool topFirst = (flags & kUiFindTopFirst) != 0;
        const int count = GetCount();
        for (int k = 0; k < count; ++k) {
            CControlUI* child = items_[static_cast<size_t>(topFirst ? count - 1 - k : k)];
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
        if (hit && !mouseEnabled_) {
            return nullptr;
        }
        return predicate(this, data);
    }
    return nullptr;
}

void CContainerUI::HandleEvent(UiEvent& event)
{
    if (!mouseEnabled_ && UiEv::IsMouse(event.kind)) {
        if (parent_) {
            parent_->HandleEvent(event);
        } else {
            CControlUI::HandleEvent(event);
        }
        return;
    }
    if (event.kind == UiEv::SetFocus || event.kind == UiEv::KillFocus) {
        focused_ = event.kind == UiEv::SetFocus;
        return;
    }
    const bool vOn = vbar_ && vbar_->IsVisible() && vbar_->IsEnabled();
    const bool hOn = hbar_ && hbar_->IsVisible() && hbar_->IsEnabled();
    if (event.kind == UiEv::KeyDown && keyboardEnabled_ && enabled_ && (vOn || hOn)) {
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
    if (event.kind == UiEv::ScrollWheel && (hOn || (vbar_ && vbar_->IsVisible()))) {
        const bool horizontal = !(vbar_ && vbar_->IsVisible());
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
        EnableScrollBar(UiValue::ReadBool(value), hbar_ != nullptr);
    } else if (name == L"hscrollbar") {
        EnableScrollBar(vbar_ != nullptr, UiValue::ReadBool(value));
    } else if (name == L"vscrollbarstyle") {
        EnableScrollBar(true, hbar_ != nullptr);
        vbar_->ApplyAttributeString(value);
    } else if (name == L"hscrollbarstyle") {
        EnableScrollBar(vbar_ != nullptr, true);
        hbar_->ApplyAttributeString(value);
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
    const UiRect area = dirty.Intersect(rect_);
    if (area.IsEmpty()) {
        return true;
    }
    UiClip clip = CUIRender::ClipToRect(dc, area);
    CControlUI::Render(dc, dirty, stop);
    if (!items_.empty()) {
        const UiRect inner = InnerRect();
        if (inner.Contains(dirty)) {
            for (CControlUI* child : items_) {
                if (child == stop) {
                    return false;
                }
                if (!child->IsVisible() || !child->GetPos().Meets(dirty) || !child->GetPos().Meets(rect_)) {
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
            for (CControlUI* child : items_) {
                if (child == stop) {
                    return false;
                }
                if (!child->IsVisible() || !child->GetPos().Meets(dirty) || !child->GetPos().Meets(rect_)) {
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
    if (vbar_ && vbar_->IsVisible() && vbar_->GetPos().Meets(dirty)) {
        if (!vbar_->PaintClipped(dc, dirty, stop)) {
            return false;
        }
    }
    if (hbar_ && hbar_->IsVisible() && hbar_->GetPos().Meets(dirty)) {
        if (!hbar_->PaintClipped(dc, dirty, stop)) {
            return false;
        }
    }
    return true;
}

// Scroll bar.

CScrollBarUI::CScrollBarUI()
{
    fixedSize_ = {16, 16};
}

void* CScrollBarUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"ScrollBar" ? this : CControlUI::QueryFacet(tag);
}

void CScrollBarUI::SetHorizontal(bool horizontal)
{
    horizontal_ = horizontal;
}

void CScrollBarUI::SetScrollRange(int range)
{
    range_ = std::max(0, range);
    pos_ = std::clamp(pos_, 0, range_);
    Repaint();
}

void CScrollBarUI::SetScrollPos(int pos)
{
    pos_ = std::clamp(pos, 0, range_);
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
        thumbColor_ = UiValue::ReadColor(value);
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

UiRect CScrollBarUI::ThumbRect() const
{
    const int64_t track = horizontal_ ? rect_.Width() : rect_.Height();
    const int64_t page = track;
    if (track <= 0) {
        return {};
    }
    const int64_t length = std::max<int64_t>(8, track * page / (page + range_));
    const int64_t offset = range_ > 0 ? (track - length) * pos_ / range_ : 0;
    UiRect thumb = rect_;
    if (horizontal_) {
        thumb.left = UiSaturate(rect_.left + offset);
        thumb.right = UiSaturate(thumb.left + length);
    } else {
        thumb.top = UiSaturate(rect_.top + offset);
        thumb.bottom = UiSaturate(thumb.top + length);
    }
    return thumb;
}

void CScrollBarUI::PaintStatusImage(HDC dc)
{
    const UiRect thumb = ThumbRect();
    if (!thumb.IsEmpty()) {
        CUIRender::PaintColor(dc, thumb.Intersect(paintRect_), thumbColor_);
    }
}

void CScrollBarUI::ScrollTo(int64_t pos)
{
    const int clamped = static_cast<int>(std::clamp<int64_t>(pos, 0, range_));
    if (owner_) {
        const UiSize now = owner_->GetScrollPos();
        owner_->SetScrollPos(horizontal_ ? UiSize{clamped, now.cy} : UiSize{now.cx, clamped});
    } else {
        SetScrollPos(clamped);
    }
}

void CScrollBarUI::HandleEvent(UiEvent& event)
{
    if (!IsMouseEnabled() && UiEv::IsMouse(event.kind)) {
        if (owner_) {
            owner_->HandleEvent(event);
        } else {
            CControlUI::HandleEvent(event);
        }
        return;
    }
    const auto along = [this](UiPoint p) { return horizontal_ ? p.x : p.y; };
    switch (event.kind) {
    case UiEv::ButtonDown:
    case UiEv::DblClick: {
        if (!IsEnabled()) {
            return;
        }
        const UiRect thumb = ThumbRect();
        if (thumb.Contains(event.ptMouse)) {
            dragging_ = true;
            grab_ = UiSaturate(int64_t{along(event.ptMouse)} - (horizontal_ ? thumb.left : thumb.top));
        } else if (rect_.Contains(event.ptMouse)) {
            const int64_t page = horizontal_ ? rect_.Width() : rect_.Height();
            const bool before = along(event.ptMouse) < (horizontal_ ? thumb.left : thumb.top);
            ScrollTo(before ? int64_t{pos_} - page : int64_t{pos_} + page);
        }
        return;
    }
    case UiEv::MouseMove:
        if (dragging_) {
            const UiRect thumb = ThumbRect();
            const int64_t track = horizontal_ ? rect_.Width() : rect_.Height();
            const int64_t length = horizontal_ ? thumb.Width() : thumb.Height();
            if (track > length) {
                const int64_t start = int64_t{along(event.ptMouse)} - grab_ - (horizontal_ ? rect_.left : rect_.top);
                ScrollTo(start * range_ / (track - length));
            }
        }
        return;
    case UiEv::ButtonUp:
        dragging_ = false;
        return;
    default:
        break;
    }
    CControlUI::HandleEvent(event);
}

void CContainerUI::ArrangeChildren(int align, LayoutPass layout)
{
    const UiLayout::Params params = LayoutParams(align);
    if (items_.empty()) {
        UpdateScrollBars(params.inner, 0, 0);
        return;
    }
    std::vector<UiLayout::Child> children;
    children.reserve(items_.size());
    for (CControlUI* child : items_) {
        children.push_back(child->LayoutChild());
    }
    const UiLayout::Result r = layout(params, children);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (r.placed[i]) {
            items_[i]->Arrange(r.rects[i], false);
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
    return IsEnabled() && sepHeight_ != 0 ? kUiFlagSetCursor : 0;
}

void CVerticalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    ArrangeChildren(static_cast<int>(childAlign_), UiLayout::Vertical);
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
    if (dragging_ && !dragOutline_.IsEmpty()) {
        PaintDragOutline(dc, dragOutline_);
    }
}

UiRect CVerticalLayoutUI::SeparatorRect() const
{
    if (sepHeight_ >= 0) {
        return {rect_.left, UiSub(rect_.bottom, sepHeight_), rect_.right, rect_.bottom};
    }
    return {rect_.left, rect_.top, rect_.right, UiSub(rect_.top, sepHeight_)};
}

void CVerticalLayoutUI::HandleEvent(UiEvent& event)
{
    if (sepHeight_ != 0 && enabled_) {
        if ((event.kind == UiEv::ButtonDown || event.kind == UiEv::DblClick) &&
            SeparatorRect().Contains(event.ptMouse)) {
            dragging_ = true;
            lastDrag_ = event.ptMouse;
            if (!sepImmediate_) {
                MoveDragOutline(manager_, this, dragOutline_, rect_);
            }
            return;
        }
        if (event.kind == UiEv::MouseMove && dragging_) {
            const int dy = event.ptMouse.y - lastDrag_.y;
            lastDrag_ = event.ptMouse;
            if (sepImmediate_) {
                // A layout without a fixed height grows from the height it has.
                const int current = GetFixedHeight() > 0 ? GetFixedHeight() : rect_.Height();
                SetFixedHeight(std::max(0, UiAdd(current, sepHeight_ >= 0 ? dy : -dy)));
            } else {
                MoveDragOutline(manager_, this, dragOutline_, DragOutline(rect_, true, sepHeight_ >= 0, event.ptMouse));
            }
            return;
        }
        if (event.kind == UiEv::ButtonUp && dragging_) {
            dragging_ = false;
            MoveDragOutline(manager_, this, dragOutline_, {});
            if (!sepImmediate_) {
                const int dy = event.ptMouse.y - (sepHeight_ >= 0 ? rect_.bottom : rect_.top);
                SetFixedHeight(std::max(0, rect_.Height() + (sepHeight_ >= 0 ? dy : -dy)));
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
    return IsEnabled() && sepWidth_ != 0 ? kUiFlagSetCursor : 0;
}

void CHorizontalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    ArrangeChildren(static_cast<int>(childVAlign_), UiLayout::Horizontal);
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
    if (dragging_ && !dragOutline_.IsEmpty()) {
        PaintDragOutline(dc, dragOutline_);
    }
}

UiRect CHorizontalLayoutUI::SeparatorRect() const
{
    if (sepWidth_ >= 0) {
        return {UiSub(rect_.right, sepWidth_), rect_.top, rect_.right, rect_.bottom};
    }
    return {rect_.left, rect_.top, UiSub(rect_.left, sepWidth_), rect_.bottom};
}

void CHorizontalLayoutUI::HandleEvent(UiEvent& event)
{
    if (sepWidth_ != 0 && enabled_) {
        if ((event.kind == UiEv::ButtonDown || event.kind == UiEv::DblClick) &&
            SeparatorRect().Contains(event.ptMouse)) {
            dragging_ = true;
            lastDrag_ = event.ptMouse;
            if (!sepImmediate_) {
                MoveDragOutline(manager_, this, dragOutline_, rect_);
            }
            return;
        }
        if (event.kind == UiEv::MouseMove && dragging_) {
            const int dx = event.ptMouse.x - lastDrag_.x;
            lastDrag_ = event.ptMouse;
            if (sepImmediate_) {
                const int current = GetFixedWidth() > 0 ? GetFixedWidth() : rect_.Width();
                SetFixedWidth(std::max(0, UiAdd(current, sepWidth_ >= 0 ? dx : -dx)));
            } else {
                MoveDragOutline(manager_, this, dragOutline_, DragOutline(rect_, false, sepWidth_ >= 0, event.ptMouse));
            }
            return;
        }
        if (event.kind == UiEv::ButtonUp && dragging_) {
            dragging_ = false;
            MoveDragOutline(manager_, this, dragOutline_, {});
            if (!sepImmediate_) {
                const int dx = event.ptMouse.x - (sepWidth_ >= 0 ? rect_.right : rect_.left);
                SetFixedWidth(std::max(0, rect_.Width() + (sepWidth_ >= 0 ? dx : -dx)));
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
    if (selected_ == -1 && control->IsVisible()) {
        selected_ = GetItemIndex(control);
    } else {
        if (selected_ != -1 && index <= selected_) {
            ++selected_;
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
    if (index == selected_) {
        if (GetCount() > 0) {
            selected_ = 0;
            GetItemAt(0)->SetVisible(true);
        } else {
            selected_ = -1;
        }
        MarkParentDirty();
    } else if (index < selected_) {
        --selected_;
    }
    return true;
}

void CTabLayoutUI::RemoveAll()
{
    selected_ = -1;
    CContainerUI::RemoveAll();
    MarkParentDirty();
}

bool CTabLayoutUI::SelectTab(int index, bool notify)
{
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    if (index == selected_) {
        return true;
    }
    const int old = selected_;
    selected_ = index;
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
    if (manager_) {
        manager_->SetNextTabControl();
        if (notify) {
            manager_->SendNotification(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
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
        if (i != selected_) {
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
    params.itemSize = itemSize_;
    params.columns = columns_;
    params.childPadding = childPadding_;
    params.childVPadding = childVPadding_;
    std::vector<UiLayout::Child> children;
    children.reserve(items_.size());
    for (CControlUI* child : items_) {
        children.push_back(child->LayoutChild());
    }
    const UiLayout::Result r = UiLayout::Tiles(params, children);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (r.placed[i]) {
            items_[i]->Arrange(r.rects[i].Deflate(items_[i]->GetPadding()), false);
        } else if (children[i].visible && children[i].floating) {
            PlaceFloating(static_cast<int>(i));
        }
    }
}

void CTileLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"itemsize") {
        itemSize_ = UiValue::ReadSize(value);
        MarkDirty();
    } else if (name == L"columns") {
        columns_ = std::max(1, UiValue::ReadInt(value));
        MarkDirty();
    } else if (name == L"childvpadding") {
        childVPadding_ = UiValue::ReadInt(value);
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
        xmlFile_ = value;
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
    if (xmlFile_.empty() || !manager_ || GetCount() > 0) {
        return;
    }
    if (g_ChildLayoutDepth == 0) {
        g_ChildLayoutBuilds = 0;
    }
    if (g_ChildLayoutDepth >= CSkinBuilder::kMaxIncludeDepth ||
        g_ChildLayoutBuilds >= CSkinBuilder::kMaxIncludedBuilds) {
        QLOG(L"Child layout %s skipped: depth %d, %d builds\r\n", xmlFile_, g_ChildLayoutDepth, g_ChildLayoutBuilds);
        return;
    }
    ++g_ChildLayoutDepth;
    ++g_ChildLayoutBuilds;
    // Built apart, with every attribute in place, then moved in: joining this
    // layout attaches and initialises each control (and so builds the child
    // layouts it holds) the way joining the window does.
    auto* built = new CContainerUI;
    CSkinBuilder builder;
    if (!builder.BuildTree(xmlFile_, L"", nullptr, manager_, built)) {
        QLOG(L"Child layout %s not built: %s\r\n", xmlFile_, builder.GetLastErrorMessage());
    }
    while (built->GetCount() > 0) {
        CControlUI* control = built->GetItemAt(0);
        built->RemoveAt(0, true);
        Add(control);
    }
    built->Destroy();
    --g_ChildLayoutDepth;
}
