#include "toolkit/controls/ui_control_win32.h"

#include "toolkit/core/ui_layout.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

CControlUI::CControlUI() = default;

CControlUI::~CControlUI()
{
    if (overlay_) {
        overlay_->Destroy();
        overlay_ = nullptr;
    }
    if (manager_) {
        manager_->ForgetControl(this);
    }
}

void CControlUI::SetName(const std::wstring& name)
{
    if (name == name_) {
        return;
    }
    const std::wstring old = name_;
    name_ = name;
    if (manager_) {
        manager_->RenameControl(this, old, name);
    }
}

void* CControlUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Control" ? this : nullptr;
}

void CControlUI::Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize)
{
    if (overlay_) {
        overlay_->Attach(manager, this, initialize);
    }
    manager_ = manager;
    parent_ = parent;
    if (initialize && parent_) {
        Initialize();
    }
}

void CControlUI::SetOverlay(CControlUI* overlay)
{
    if (overlay_ == overlay) {
        return;
    }
    if (overlay_) {
        overlay_->Destroy();
    }
    overlay_ = overlay;
    if (overlay_) {
        overlay_->Attach(manager_, this, manager_ != nullptr);
        overlay_->SetShownByParent(IsVisible());
    }
    MarkDirty();
}

void CControlUI::SetText(const std::wstring& text)
{
    if (text_ == text) {
        return;
    }
    text_ = text;
    Repaint();
}

UiRect CControlUI::GetRelativePos() const
{
    if (!parent_) {
        return {};
    }
    const UiRect& p = parent_->GetPos();
    return rect_.Offset(-static_cast<int64_t>(p.left), -static_cast<int64_t>(p.top));
}

UiRect CControlUI::ClipByAncestors(UiRect rect) const
{
    for (CControlUI* p = parent_; p && !rect.IsEmpty(); p = p->GetParent()) {
        rect = rect.Intersect(p->GetPos());
    }
    return rect;
}

void CControlUI::Arrange(UiRect rect, bool invalidate)
{
    rect = rect.Normalized();
    UiRect invalid = rect_.IsEmpty() ? rect : rect_;
    if (!floating_ || !parent_) {
        rect_ = rect;
    } else {
        const UiRect& parentRect = parent_->GetPos();
        rect_ = rect.Offset(parentRect.left, parentRect.top);
        UiLayout::Float f;
        std::copy(std::begin(floatPercent_), std::end(floatPercent_), f.percent);
        UiLayout::FloatingFromRelative({parentRect.Width(), parentRect.Height()}, rect, f);
        fixedXY_ = f.fixedPos;
        fixedSize_ = f.fixedSize;
    }
    if (manager_) {
        if (!inSizeHook_) {
            inSizeHook_ = true;
            OnSize.Invoke(this);
            inSizeHook_ = false;
        }
        needsUpdate_ = false;
        if (invalidate && IsVisible()) {
            const UiRect area = ClipByAncestors(invalid.Union(rect_));
            if (!area.IsEmpty()) {
                manager_->Invalidate(area);
            }
        }
    }
    if (overlay_ && overlay_->IsVisible()) {
        UiRect o;
        if (!overlay_->IsFloat()) {
            const int w = std::clamp(rect_.Width(), overlay_->GetMinWidth(), overlay_->GetMaxWidth());
            const int h = std::clamp(rect_.Height(), overlay_->GetMinHeight(), overlay_->GetMaxHeight());
            o = {rect_.left, rect_.top, UiAdd(rect_.left, w), UiAdd(rect_.top, h)};
        } else {
            UiLayout::Float f;
            f.fixedPos = overlay_->GetFixedXY();
            f.fixedSize = {overlay_->GetFixedWidth(), overlay_->GetFixedHeight()};
            std::copy(overlay_->GetFloatPercent(), overlay_->GetFloatPercent() + 4, f.percent);
            o = UiLayout::FloatingRelative({rect_.Width(), rect_.Height()}, f);
        }
        overlay_->Arrange(o, false);
    }
}

void CControlUI::Offset(int dx, int dy, bool invalidate)
{
    const UiRect old = rect_;
    rect_ = rect_.Offset(dx, dy);
    if (manager_ && invalidate && IsVisible()) {
        const UiRect area = ClipByAncestors(old.Union(rect_));
        if (!area.IsEmpty()) {
            manager_->Invalidate(area);
        }
    }
    if (overlay_ && overlay_->IsVisible()) {
        overlay_->Offset(dx, dy, false);
    }
}

void CControlUI::SetPadding(UiRect padding)
{
    padding_ = padding;
    MarkParentDirty();
}

void CControlUI::SetFixedXY(UiPoint xy)
{
    fixedXY_ = xy;
    MarkParentDirty();
}

void CControlUI::SetFloatPercent(const double percent[4])
{
    std::copy(percent, percent + 4, floatPercent_);
    MarkParentDirty();
}

void CControlUI::SetFixedWidth(int width)
{
    if (width < 0) {
        return;
    }
    fixedSize_.cx = width;
    MarkParentDirty();
}

void CControlUI::SetFixedHeight(int height)
{
    if (height < 0) {
        return;
    }
    fixedSize_.cy = height;
    MarkParentDirty();
}

void CControlUI::SetMinWidth(int width)
{
    if (width < 0 || width == minSize_.cx) {
        return;
    }
    minSize_.cx = width;
    MarkParentDirty();
}

void CControlUI::SetMaxWidth(int width)
{
    if (width < 0 || width == maxSize_.cx) {
        return;
    }
    maxSize_.cx = width;
    MarkParentDirty();
}

void CControlUI::SetMinHeight(int height)
{
    if (height < 0 || height == minSize_.cy) {
        return;
    }
    minSize_.cy = height;
    MarkParentDirty();
}

void CControlUI::SetMaxHeight(int height)
{
    if (height < 0 || height == maxSize_.cy) {
        return;
    }
    maxSize_.cy = height;
    MarkParentDirty();
}

void CControlUI::SetToolTip(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, L"<n>") == 0) {
            out += L"\r\n";
            i += 2;
        } else {
            out += text[i];
        }
    }
    tooltip_ = out;
}

void CControlUI::SetVisible(bool visible)
{
    if (visible_ == visible) {
        return;
    }
    const bool was = IsVisible();
    visible_ = visible;
    if (focused_) {
        focused_ = false;
    }
    if (!visible && manager_ && manager_->GetFocus() == this) {
        manager_->SetFocus(nullptr);
    }
    if (IsVisible() != was) {
        MarkParentDirty();
    }
    if (overlay_) {
        overlay_->SetShownByParent(IsVisible());
    }
}

void CControlUI::SetShownByParent(bool shown)
{
    shownByParent_ = shown;
    if (!IsVisible() && manager_ && manager_->GetFocus() == this) {
        manager_->SetFocus(nullptr);
    }
    if (overlay_) {
        overlay_->SetShownByParent(IsVisible());
    }
}

void CControlUI::SetEnabled(bool enabled)
{
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    Repaint();
}

void CControlUI::SetFocus()
{
    if (manager_) {
        manager_->SetFocus(this, false);
    }
}

void CControlUI::SetFloat(bool floating)
{
    if (floating_ == floating) {
        return;
    }
    floating_ = floating;
    MarkParentDirty();
}

CControlUI* CControlUI::SearchTree(UiFindFn predicate, void* data, UINT flags)
{
    if ((flags & kUiFindVisible) && !IsVisible()) {
        return nullptr;
    }
    if ((flags & kUiFindEnabled) && !IsEnabled()) {
        return nullptr;
    }
    if ((flags & kUiFindHitTest) && !rect_.Contains(*static_cast<UiPoint*>(data))) {
        return nullptr;
    }
    if ((flags & kUiFindUpdateTest) && predicate(this, data) != nullptr) {
        return nullptr;
    }
    CControlUI* result = nullptr;
    if (flags & kUiFindMeFirst) {
        if (!(flags & kUiFindHitTest) || mouseEnabled_) {
            result = predicate(this, data);
        }
    }
    if (!result && overlay_) {
        result = overlay_->SearchTree(predicate, data, flags);
    }
    if (!result && !(flags & kUiFindMeFirst)) {
        if ((flags & kUiFindHitTest) && !mouseEnabled_) {
            return nullptr;
        }
        result = predicate(this, data);
    }
    return result;
}

void CControlUI::Initialize()
{
    if (initialized_) {
        return;
    }
    initialized_ = true;
    OnInitialize();
    OnInit.Invoke(this);
}

void CControlUI::DispatchEvent(UiEvent& event)
{
    if (OnEvent.IsSet() && !OnEvent.Invoke(&event)) {
        return;
    }
    HandleEvent(event);
}

void CControlUI::HandleEvent(UiEvent& event)
{
    switch (event.kind) {
    case UiEv::SetCursor:
        ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return;
    case UiEv::SetFocus:
        focused_ = true;
        Repaint();
        return;
    case UiEv::KillFocus:
        focused_ = false;
        Repaint();
        return;
    case UiEv::Timer:
        if (manager_) {
            manager_->SendNotification(this, L"timer", event.wParam, event.lParam);
        }
        return;
    case UiEv::ContextMenu:
        if (contextMenu_ && manager_) {
            manager_->SendNotification(this, L"menu", event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    if (parent_) {
        parent_->HandleEvent(event);
    }
}

std::wstring CControlUI::GetAttribute(const std::wstring&) const
{
    return {};
}

std::wstring CControlUI::GetCustomAttribute(const std::wstring& name) const
{
    auto it = custom_.find(name);
    return it == custom_.end() ? std::wstring() : it->second;
}

namespace {

// "bkcolor" skips leading characters up to U+0020 as well as one "#".
uint32_t ReadBkColor(const std::wstring& value)
{
    return UiValue::ReadColor(value);
}

}  // namespace

void CControlUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"pos") {
        const UiRect r = UiValue::ReadRect(value);
        fixedXY_ = {r.left, r.top};
        SetFixedWidth(UiSaturate(static_cast<int64_t>(r.right) - r.left));
        SetFixedHeight(UiSaturate(static_cast<int64_t>(r.bottom) - r.top));
    } else if (name == L"padding") {
        SetPadding(UiValue::ReadRect(value));
    } else if (name == L"bkcolor" || name == L"bkcolor1") {
        SetBkColor(ReadBkColor(value));
    } else if (name == L"bkcolor2") {
        SetBkColor2(ReadBkColor(value));
    } else if (name == L"bkcolor3") {
        SetBkColor3(ReadBkColor(value));
    } else if (name == L"bordercolor") {
        SetBorderColor(UiValue::ReadColor(value));
    } else if (name == L"focusbordercolor") {
        SetFocusBorderColor(UiValue::ReadColor(value));
    } else if (name == L"colorhsl") {
        SetColorHsl(UiValue::ReadBool(value));
    } else if (name == L"bordersize") {
        if (value.find(L',') == std::wstring::npos) {
            const int32_t n = UiValue::ReadInt(value);
            SetBorderSize({n, n, n, n});
        } else {
            SetBorderSize(UiValue::ReadRect(value));
        }
    } else if (name == L"borderstyle") {
        SetBorderStyle(UiValue::ReadInt(value));
    } else if (name == L"borderround") {
        SetBorderRound(UiValue::ReadSize(value));
    } else if (name == L"bkimage") {
        SetBkImage(value);
    } else if (name == L"width") {
        SetFixedWidth(UiValue::ReadInt(value));
    } else if (name == L"height") {
        SetFixedHeight(UiValue::ReadInt(value));
    } else if (name == L"minwidth") {
        SetMinWidth(UiValue::ReadInt(value));
    } else if (name == L"minheight") {
        SetMinHeight(UiValue::ReadInt(value));
    } else if (name == L"maxwidth") {
        SetMaxWidth(UiValue::ReadInt(value));
    } else if (name == L"maxheight") {
        SetMaxHeight(UiValue::ReadInt(value));
    } else if (name == L"name") {
        SetName(value);
    } else if (name == L"text") {
        SetText(value);
    } else if (name == L"tooltip") {
        SetToolTip(value);
    } else if (name == L"userdata") {
        SetUserData(value);
    } else if (name == L"tag") {
        SetTag(static_cast<UINT_PTR>(static_cast<intptr_t>(UiValue::ReadInt(value))));
    } else if (name == L"enabled") {
        SetEnabled(UiValue::ReadBool(value));
    } else if (name == L"mouse") {
        SetMouseEnabled(UiValue::ReadBool(value));
    } else if (name == L"keyboard") {
        SetKeyboardEnabled(UiValue::ReadBool(value));
    } else if (name == L"visible") {
        SetVisible(UiValue::ReadBool(value));
    } else if (name == L"float") {
        if (value.find(L',') == std::wstring::npos) {
            SetFloat(UiValue::ReadBool(value));
        } else {
            double percent[4];
            UiValue::ReadDoubleList(value, percent, 4);
            SetFloatPercent(percent);
            SetFloat(true);
        }
    } else if (name == L"shortcut") {
        SetShortcut(value.empty() ? 0 : value[0]);
    } else if (name == L"menu") {
        SetContextMenuUsed(UiValue::ReadBool(value));
    } else if (name == L"virtualwnd") {
        SetVirtualWnd(value);
    } else if (!name.empty() && !value.empty()) {
        custom_.emplace(name, value);  // the first value for a name is kept
    }
}

void CControlUI::ApplyAttributeString(const std::wstring& list)
{
    size_t p = 0;
    const size_t n = list.size();
    while (p < n) {
        const size_t nameStart = p;
        while (p < n && list[p] != L'=') {
            ++p;
        }
        if (p >= n) {
            return;
        }
        const std::wstring name = list.substr(nameStart, p - nameStart);
        ++p;
        if (p >= n || list[p] != L'"') {
            return;
        }
        ++p;
        const size_t valueStart = p;
        while (p < n && list[p] != L'"') {
            ++p;
        }
        if (p >= n) {
            return;
        }
        const std::wstring value = list.substr(valueStart, p - valueStart);
        ++p;
        ApplyAttribute(name, value);
        if (p >= n || list[p] != L' ') {
            return;
        }
        ++p;
    }
}

UiSize CControlUI::MeasureDesired(UiSize)
{
    return fixedSize_;
}

bool CControlUI::PaintClipped(HDC dc, const UiRect& dirty, CControlUI* stop)
{
    if (this == stop) {
        return false;
    }
    paintRect_ = dirty.Intersect(rect_);
    if (paintRect_.IsEmpty()) {
        return true;
    }
    if (OnPaint.IsSet() && !OnPaint.Invoke(this)) {
        return true;
    }
    if (!Render(dc, dirty, stop)) {
        return false;
    }
    if (overlay_) {
        overlay_->PaintClipped(dc, dirty, nullptr);
    }
    return true;
}

bool CControlUI::Render(HDC dc, const UiRect& dirty, CControlUI*)
{
    paintRect_ = dirty.Intersect(rect_);
    if (paintRect_.IsEmpty()) {
        return true;
    }
    if (borderRound_.cx >= 1 || borderRound_.cy >= 1) {
        UiClip clip = CUIRender::ClipToRoundRect(dc, paintRect_, rect_, borderRound_.cx, borderRound_.cy);
        PaintBkColor(dc);
        PaintBkImage(dc);
        PaintStatusImage(dc);
        PaintText(dc);
        PaintBorder(dc);
    } else {
        PaintBkColor(dc);
        PaintBkImage(dc);
        PaintStatusImage(dc);
        PaintText(dc);
        PaintBorder(dc);
    }
    return true;
}

uint32_t CControlUI::Hsl(uint32_t color) const
{
    return colorHsl_ && manager_ ? manager_->AdjustHsl(color) : color;
}

void CControlUI::PaintBkColor(HDC dc)
{
    if (bkColor_[0] == 0) {
        return;
    }
    if (bkColor_[1] != 0) {
        if (bkColor_[2] != 0) {
            UiRect upper = rect_;
            upper.bottom = static_cast<int32_t>((static_cast<int64_t>(rect_.top) + rect_.bottom) / 2);
            CUIRender::PaintGradient(dc, upper, Hsl(bkColor_[0]), Hsl(bkColor_[1]), true, 8);
            UiRect lower = rect_;
            lower.top = upper.bottom;
            CUIRender::PaintGradient(dc, lower, Hsl(bkColor_[1]), Hsl(bkColor_[2]), true, 8);
        } else {
            CUIRender::PaintGradient(dc, rect_, Hsl(bkColor_[0]), Hsl(bkColor_[1]), true, 16);
        }
    } else if ((bkColor_[0] >> 24) == 0xFF) {
        CUIRender::PaintColor(dc, paintRect_, Hsl(bkColor_[0]));
    } else {
        CUIRender::PaintColor(dc, rect_, Hsl(bkColor_[0]));
    }
}

bool CControlUI::DrawImage(HDC dc, UiDrawInfo& info)
{
    return CUIRender::PaintImageDesc(dc, manager_, rect_, paintRect_, info);
}

void CControlUI::PaintBkImage(HDC dc)
{
    if (!bkImage_.description.empty()) {
        DrawImage(dc, bkImage_);
    }
}

void CControlUI::PaintBorder(HDC dc)
{
    const bool anySize = borderSize_.left > 0 || borderSize_.top > 0 || borderSize_.right > 0 || borderSize_.bottom > 0;
    if (!anySize || (borderColor_ == 0 && focusBorderColor_ == 0)) {
        return;
    }
    const uint32_t color = Hsl(focused_ && focusBorderColor_ != 0 ? focusBorderColor_ : borderColor_);
    if (borderRound_.cx >= 1 || borderRound_.cy >= 1) {
        CUIRender::PaintRoundRect(dc, rect_, borderSize_.left, borderRound_.cx, borderRound_.cy, color, borderStyle_);
        return;
    }
    const UiRect& b = borderSize_;
    if (b.left == b.top && b.left == b.right && b.left == b.bottom) {
        CUIRender::PaintRect(dc, rect_, b.left, color);
        return;
    }
    // Each side as a line of its width along the edge.
    for (const UiLayout::BorderLine& line : UiLayout::BorderLines(rect_, b)) {
        CUIRender::PaintLine(dc, line.line, line.width, color);
    }
}

void CControlUI::RenderOverlay(HDC dc)
{
    OnPostPaint.Invoke(dc);
}

void CControlUI::Repaint()
{
    if (!manager_ || !IsVisible()) {
        return;
    }
    const UiRect area = ClipByAncestors(rect_);
    if (!area.IsEmpty()) {
        manager_->Invalidate(area);
    }
}

void CControlUI::MarkDirty()
{
    if (!IsVisible()) {
        return;
    }
    needsUpdate_ = true;
    Repaint();
    if (manager_) {
        manager_->NeedUpdate();
    }
}

void CControlUI::MarkParentDirty()
{
    if (parent_) {
        parent_->MarkDirty();
        parent_->Repaint();
    } else {
        MarkDirty();
    }
    if (manager_) {
        manager_->NeedUpdate();
    }
}

std::wstring CControlUI::GetVirtualWnd() const
{
    if (!virtualWnd_.empty()) {
        return virtualWnd_;
    }
    return parent_ ? parent_->GetVirtualWnd() : std::wstring();
}

void CControlUI::SetVirtualWnd(const std::wstring& name)
{
    virtualWnd_ = name;
    if (manager_) {
        manager_->SetVirtualWindowsUsed();
    }
}

UiLayout::Child CControlUI::LayoutChild()
{
    UiLayout::Child c;
    c.visible = IsVisible();
    c.floating = IsFloat();
    c.padding = GetPadding();
    c.fixedWidth = GetFixedWidth();
    c.fixedHeight = GetFixedHeight();
    c.minWidth = GetMinWidth();
    c.minHeight = GetMinHeight();
    c.maxWidth = GetMaxWidth();
    c.maxHeight = GetMaxHeight();
    c.measure = [this](int32_t w, int32_t h) { return MeasureDesired({w, h}); };
    return c;
}

void CControlUI::SetBkColor(uint32_t color)
{
    if (bkColor_[0] == color) {
        return;
    }
    bkColor_[0] = color;
    Repaint();
}

void CControlUI::SetBkColor2(uint32_t color)
{
    bkColor_[1] = color;
    Repaint();
}

void CControlUI::SetBkColor3(uint32_t color)
{
    bkColor_[2] = color;
    Repaint();
}

void CControlUI::SetBorderColor(uint32_t color)
{
    borderColor_ = color;
    Repaint();
}

void CControlUI::SetFocusBorderColor(uint32_t color)
{
    focusBorderColor_ = color;
    Repaint();
}

void CControlUI::SetBorderSize(UiRect size)
{
    borderSize_ = size;
    Repaint();
}

void CControlUI::SetBorderRound(UiSize round)
{
    borderRound_ = round;
    Repaint();
}

void CControlUI::SetBkImage(const std::wstring& description)
{
    if (description == bkImage_.description && bkImage_.image) {
        return;
    }
    bkImage_.SetDescription(description);
    if (floating_ && fixedSize_.cx == 0 && fixedSize_.cy == 0 && manager_) {
        CUIRender::PaintImageDesc(nullptr, manager_, rect_, rect_, bkImage_);
        if (bkImage_.image) {
            fixedSize_ = {bkImage_.image->width, bkImage_.image->height};
        }
    }
    Repaint();
}
