/*
 * Implements the base control: geometry (rectangle, fixed position and size, limits, padding,
 * float percentages), appearance (background colors and image, border) and state, plus an optional
 * overlay control laid out and painted over it. Layout-affecting setters mark the parent dirty so
 * the host re-lays out; Arrange stores the rectangle, fires OnSize, invalidates old and new area
 * clipped by ancestors, then places the overlay. Events go DispatchEvent, OnEvent hook,
 * HandleEvent, then bubble to the parent. Painting goes PaintClipped, OnPaint hook, Render,
 * overlay. Skin attributes pass through ApplySkinAttribute, which remembers length values so
 * ApplyScale can redo them at a new DPI.
 */
#include "toolkit/controls/ui_control_win32.h"

#include <algorithm>

#include "toolkit/core/ui_layout.h"
#include "toolkit/core/ui_scale.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

CControlUI::CControlUI() = default;

// The overlay is destroyed with the control, and the host is told to forget this control so it
// keeps no pointer to it.
CControlUI::~CControlUI()
{
    if (m_Overlay) {
        m_Overlay->Destroy();
        m_Overlay = nullptr;
    }
    if (m_Manager) {
        m_Manager->ForgetControl(this);
    }
}

void CControlUI::SetName(const std::wstring& name)
{
    if (name == m_Name) {
        return;
    }
    // The old name is copied before overwriting so the host can move its entry from the old key to
    // the new one.
    const std::wstring old = m_Name;
    m_Name = name;
    if (m_Manager) {
        m_Manager->RenameControl(this, old, name);
    }
}

void* CControlUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Control" ? this : nullptr;
}

// The overlay is attached first with this control as its parent; Initialize runs only when asked
// and a parent exists, so a parentless root is not initialized here.
void CControlUI::Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize)
{
    if (m_Overlay) {
        m_Overlay->Attach(manager, this, initialize);
    }
    m_Manager = manager;
    m_Parent = parent;
    if (initialize && m_Parent) {
        Initialize();
    }
}

// Setting the current overlay again does nothing; otherwise the previous one is destroyed, the new
// one is initialized only when a host is present, and its shown-by-parent flag follows this
// control's visibility.
void CControlUI::SetOverlay(CControlUI* overlay)
{
    if (m_Overlay == overlay) {
        return;
    }
    if (m_Overlay) {
        m_Overlay->Destroy();
    }
    m_Overlay = overlay;
    if (m_Overlay) {
        m_Overlay->Attach(m_Manager, this, m_Manager != nullptr);
        m_Overlay->SetShownByParent(IsVisible());
    }
    MarkDirty();
}

void CControlUI::SetText(const std::wstring& text)
{
    if (m_Text == text) {
        return;
    }
    m_Text = text;
    Repaint();
}

// Negation is done in 64 bits so a coordinate of INT_MIN cannot overflow. Example: rectangle left
// 110, top 220 under a parent at 100, 200 gives left 10, top 20; with no parent the result is
// empty.
UiRect CControlUI::GetRelativePos() const
{
    if (!m_Parent) {
        return {};
    }
    const UiRect& p = m_Parent->GetPos();
    return m_Rect.Offset(-static_cast<int64_t>(p.left), -static_cast<int64_t>(p.top));
}

// Stops as soon as the rectangle becomes empty, since further intersections cannot bring it back.
UiRect CControlUI::ClipByAncestors(UiRect rect) const
{
    for (CControlUI* p = m_Parent; p && !rect.IsEmpty(); p = p->GetParent()) {
        rect = rect.Intersect(p->GetPos());
    }
    return rect;
}

// The area to invalidate starts as the old rectangle, or the new one when the control had none
// yet.
void CControlUI::Arrange(UiRect rect, bool invalidate)
{
    rect = rect.Normalized();
    UiRect invalid = m_Rect.IsEmpty() ? rect : m_Rect;
    if (!m_Floating || !m_Parent) {
        m_Rect = rect;
    } else {
        const UiRect& parentRect = m_Parent->GetPos();
        m_Rect = rect.Offset(parentRect.left, parentRect.top);
        UiLayout::Float f;
        std::copy(std::begin(m_FloatPercent), std::end(m_FloatPercent), f.percent);
        UiLayout::FloatingFromRelative({parentRect.Width(), parentRect.Height()}, rect, f);
        m_FixedXY = f.fixedPos;
        m_FixedSize = f.fixedSize;
    }
    if (m_Manager) {
        // The flag stops an OnSize handler that arranges this control again from firing OnSize
        // recursively.
        if (!m_InSizeHook) {
            m_InSizeHook = true;
            OnSize.Invoke(this);
            m_InSizeHook = false;
        }
        m_NeedsUpdate = false;
        if (invalidate && IsVisible()) {
            // The union covers both the place the control left and the place it moved to.
            const UiRect area = ClipByAncestors(invalid.Union(m_Rect));
            if (!area.IsEmpty()) {
                m_Manager->Invalidate(area);
            }
        }
    }
    if (m_Overlay && m_Overlay->IsVisible()) {
        UiRect o;
        // A non-floating overlay sits at this control's top-left with this size clamped to its own
        // limits: a 200x100 control with an overlay max width of 150 gives 150x100.
        if (!m_Overlay->IsFloat()) {
            const int w = std::clamp(m_Rect.Width(), m_Overlay->GetMinWidth(), m_Overlay->GetMaxWidth());
            const int h = std::clamp(m_Rect.Height(), m_Overlay->GetMinHeight(), m_Overlay->GetMaxHeight());
            o = {m_Rect.left, m_Rect.top, UiAdd(m_Rect.left, w), UiAdd(m_Rect.top, h)};
        } else {
            UiLayout::Float f;
            f.fixedPos = m_Overlay->GetFixedXY();
            f.fixedSize = {m_Overlay->GetFixedWidth(), m_Overlay->GetFixedHeight()};
            std::copy(m_Overlay->GetFloatPercent(), m_Overlay->GetFloatPercent() + 4, f.percent);
            // This rectangle is relative to the control; the overlay's own Arrange adds this
            // control's origin because it is the overlay's parent and floats.
            o = UiLayout::FloatingRelative({m_Rect.Width(), m_Rect.Height()}, f);
        }
        // The overlay does not invalidate by itself; its area lies within what this control
        // invalidated.
        m_Overlay->Arrange(o, false);
    }
}

// The overlay is moved by the same delta without invalidating, as its area is inside the old and
// new union.
void CControlUI::Offset(int dx, int dy, bool invalidate)
{
    const UiRect old = m_Rect;
    m_Rect = m_Rect.Offset(dx, dy);
    if (m_Manager && invalidate && IsVisible()) {
        const UiRect area = ClipByAncestors(old.Union(m_Rect));
        if (!area.IsEmpty()) {
            m_Manager->Invalidate(area);
        }
    }
    if (m_Overlay && m_Overlay->IsVisible()) {
        m_Overlay->Offset(dx, dy, false);
    }
}

// Padding, fixed position, float percentages and size limits change how the parent lays out, so
// the parent is marked dirty rather than this control.
void CControlUI::SetPadding(UiRect padding)
{
    m_Padding = padding;
    MarkParentDirty();
}

void CControlUI::SetFixedXY(UiPoint xy)
{
    m_FixedXY = xy;
    MarkParentDirty();
}

void CControlUI::SetFloatPercent(const double percent[4])
{
    std::copy(percent, percent + 4, m_FloatPercent);
    MarkParentDirty();
}

void CControlUI::SetFixedWidth(int width)
{
    // Negative sizes are ignored; an equal fixed size is not checked and still marks the parent
    // dirty.
    if (width < 0) {
        return;
    }
    m_FixedSize.cx = width;
    MarkParentDirty();
}

void CControlUI::SetFixedHeight(int height)
{
    if (height < 0) {
        return;
    }
    m_FixedSize.cy = height;
    MarkParentDirty();
}

void CControlUI::SetMinWidth(int width)
{
    // Negative or unchanged limits are ignored, so repeating a value does not trigger a re-layout.
    if (width < 0 || width == m_MinSize.cx) {
        return;
    }
    m_MinSize.cx = width;
    MarkParentDirty();
}

void CControlUI::SetMaxWidth(int width)
{
    if (width < 0 || width == m_MaxSize.cx) {
        return;
    }
    m_MaxSize.cx = width;
    MarkParentDirty();
}

void CControlUI::SetMinHeight(int height)
{
    if (height < 0 || height == m_MinSize.cy) {
        return;
    }
    m_MinSize.cy = height;
    MarkParentDirty();
}

void CControlUI::SetMaxHeight(int height)
{
    if (height < 0 || height == m_MaxSize.cy) {
        return;
    }
    m_MaxSize.cy = height;
    MarkParentDirty();
}

// Each "<n>" becomes CR LF: "a<n>b" gives "a", CR, LF, "b". The i += 2 plus the loop step skip all
// three characters; near the end compare sees a shorter tail, which never matches.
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
    m_Tooltip = out;
}

void CControlUI::SetVisible(bool visible)
{
    if (m_Visible == visible) {
        return;
    }
    const bool was = IsVisible();
    m_Visible = visible;
    // The control's own focus flag is cleared on any visibility change, showing as well as hiding.
    if (m_Focused) {
        m_Focused = false;
    }
    if (!visible && m_Manager && m_Manager->GetFocus() == this) {
        m_Manager->SetFocus(nullptr);
    }
    // The parent re-lays out only when the effective visibility reported by IsVisible changes, not
    // when only the own flag flips under a hidden parent.
    if (IsVisible() != was) {
        MarkParentDirty();
    }
    if (m_Overlay) {
        m_Overlay->SetShownByParent(IsVisible());
    }
}

// No early return: the host focus check and overlay update run even when the flag is unchanged.
void CControlUI::SetShownByParent(bool shown)
{
    m_ShownByParent = shown;
    if (!IsVisible() && m_Manager && m_Manager->GetFocus() == this) {
        m_Manager->SetFocus(nullptr);
    }
    if (m_Overlay) {
        m_Overlay->SetShownByParent(IsVisible());
    }
}

void CControlUI::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled) {
        return;
    }
    m_Enabled = enabled;
    Repaint();
}

void CControlUI::SetFocus()
{
    if (m_Manager) {
        m_Manager->SetFocus(this, false);
    }
}

void CControlUI::SetFloat(bool floating)
{
    if (m_Floating == floating) {
        return;
    }
    m_Floating = floating;
    MarkParentDirty();
}

// Filters run first: visible, enabled, point containment (data is then read as a UiPoint*), and
// for the update test a control the predicate matches is itself skipped. With kUiFindMeFirst this
// control is tried before its overlay, otherwise after; in hit tests a control with mouse disabled
// is never returned.
CControlUI* CControlUI::SearchTree(UiFindFn predicate, void* data, UINT flags)
{
    if ((flags & kUiFindVisible) && !IsVisible()) {
        return nullptr;
    }
    if ((flags & kUiFindEnabled) && !IsEnabled()) {
        return nullptr;
    }
    if ((flags & kUiFindHitTest) && !m_Rect.Contains(*static_cast<UiPoint*>(data))) {
        return nullptr;
    }
    if ((flags & kUiFindUpdateTest) && predicate(this, data) != nullptr) {
        return nullptr;
    }
    CControlUI* result = nullptr;
    if (flags & kUiFindMeFirst) {
        if (!(flags & kUiFindHitTest) || m_MouseEnabled) {
            result = predicate(this, data);
        }
    }
    if (!result && m_Overlay) {
        result = m_Overlay->SearchTree(predicate, data, flags);
    }
    if (!result && !(flags & kUiFindMeFirst)) {
        if ((flags & kUiFindHitTest) && !m_MouseEnabled) {
            return nullptr;
        }
        result = predicate(this, data);
    }
    return result;
}

// Runs once per control: OnInitialize before the OnInit hook.
void CControlUI::Initialize()
{
    if (m_Initialized) {
        return;
    }
    m_Initialized = true;
    OnInitialize();
    OnInit.Invoke(this);
}

void CControlUI::DispatchEvent(UiEvent& event)
{
    // An OnEvent handler returning false consumes the event before HandleEvent.
    if (OnEvent.IsSet() && !OnEvent.Invoke(&event)) {
        return;
    }
    HandleEvent(event);
}

void CControlUI::HandleEvent(UiEvent& event)
{
    switch (event.kind) {
    // Only the arrow cursor is set; derived controls override to choose their own.
    case UiEv::SetCursor:
        ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return;
    case UiEv::SetFocus:
        m_Focused = true;
        Repaint();
        return;
    case UiEv::KillFocus:
        m_Focused = false;
        Repaint();
        return;
    case UiEv::Timer:
        if (m_Manager) {
            m_Manager->SendNotification(this, L"timer", event.wParam, event.lParam);
        }
        return;
    // The menu notification is sent only when the context menu is enabled; otherwise the event
    // bubbles.
    case UiEv::ContextMenu:
        if (m_ContextMenu && m_Manager) {
            m_Manager->SendNotification(this, L"menu", event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    // Unhandled events go straight to the parent's HandleEvent, so the parent's OnEvent hook is
    // not called for them.
    if (m_Parent) {
        m_Parent->HandleEvent(event);
    }
}

// The base control reports no attribute values.
std::wstring CControlUI::GetAttribute(const std::wstring&) const
{
    return {};
}

std::wstring CControlUI::GetCustomAttribute(const std::wstring& name) const
{
    auto it = m_Custom.find(name);
    return it == m_Custom.end() ? std::wstring() : it->second;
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
        // A rectangle of left 10, top 20, right 110, bottom 70 gives position 10,20 and size
        // 100x50; sizes are taken in 64 bits and saturated, and a negative result is dropped by
        // the setters.
        const UiRect r = UiValue::ReadRect(value);
        m_FixedXY = {r.left, r.top};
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
        // A single number applies to all four sides; a comma list is read as left, top, right,
        // bottom.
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
    } else if (name == L"enabled") {
        SetEnabled(UiValue::ReadBool(value));
    } else if (name == L"mouse") {
        SetMouseEnabled(UiValue::ReadBool(value));
    } else if (name == L"keyboard") {
        SetKeyboardEnabled(UiValue::ReadBool(value));
    } else if (name == L"visible") {
        SetVisible(UiValue::ReadBool(value));
    } else if (name == L"float") {
        // A plain value toggles floating; a comma list gives four percentages and turns floating
        // on.
        if (value.find(L',') == std::wstring::npos) {
            SetFloat(UiValue::ReadBool(value));
        } else {
            double percent[4];
            UiValue::ReadDoubleList(value, percent, 4);
            SetFloatPercent(percent);
            SetFloat(true);
        }
    } else if (name == L"shortcut") {
        // Only the first character is used; an empty value clears the shortcut to 0.
        SetShortcut(value.empty() ? 0 : value[0]);
    } else if (name == L"menu") {
        SetContextMenuUsed(UiValue::ReadBool(value));
    } else if (name == L"virtualwnd") {
        SetVirtualWnd(value);
    } else if (!name.empty() && !value.empty()) {
        m_Custom.emplace(name, value);  // the first value for a name is kept
    }
}

// Reads pairs of the form name="value" separated by one space, e.g. width="10" text="hi". Parsing
// stops silently at the first malformed part, leaving earlier pairs applied; a value cannot
// contain a double quote.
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
        ApplySkinAttribute(name, value);
        if (p >= n || list[p] != L' ') {
            return;
        }
        ++p;
    }
}

// Length attributes keep their unscaled value, one entry per name with the latest winning, and are
// applied scaled to the host's DPI, or the base DPI while detached; other attributes pass through
// unchanged.
void CControlUI::ApplySkinAttribute(const std::wstring& name, const std::wstring& value)
{
    if (!UiScale::IsLengthAttribute(name)) {
        ApplyAttribute(name, value);
        return;
    }
    auto kept = std::find_if(m_SkinLengths.begin(), m_SkinLengths.end(),
                             [&name](const auto& length) { return length.first == name; });
    if (kept == m_SkinLengths.end()) {
        m_SkinLengths.emplace_back(name, value);
    } else {
        kept->second = value;
    }
    ApplyAttribute(name, UiScale::ScaleAttribute(name, value, m_Manager ? m_Manager->GetDpi() : UiScale::kBaseDpi));
}

// Reapplies every remembered length at the current DPI, in the order the names were first set.
void CControlUI::ApplyScale()
{
    const int dpi = m_Manager ? m_Manager->GetDpi() : UiScale::kBaseDpi;
    for (const auto& [name, value] : m_SkinLengths) {
        ApplyAttribute(name, UiScale::ScaleAttribute(name, value, dpi));
    }
}

// The base measure ignores the available size and asks for the fixed size, 0 meaning not fixed.
UiSize CControlUI::MeasureDesired(UiSize)
{
    return m_FixedSize;
}

bool CControlUI::PaintClipped(HDC dc, const UiRect& dirty, CControlUI* stop)
{
    // Reaching the stop control returns false, which callers pass up to end painting there.
    if (this == stop) {
        return false;
    }
    m_PaintRect = dirty.Intersect(m_Rect);
    if (m_PaintRect.IsEmpty()) {
        return true;
    }
    const UiPaintPass pass(dc);  // the outermost call's pass serves the tree
    // An OnPaint hook returning false replaces the control's own painting and its overlay but
    // still counts as painted.
    if (OnPaint.IsSet() && !OnPaint.Invoke(this)) {
        return true;
    }
    if (!Render(dc, dirty, stop)) {
        return false;
    }
    if (m_Overlay) {
        // The overlay is painted last, on top, with no stop control.
        m_Overlay->PaintClipped(dc, dirty, nullptr);
    }
    return true;
}

bool CControlUI::Render(HDC dc, const UiRect& dirty, CControlUI*)
{
    m_PaintRect = dirty.Intersect(m_Rect);
    if (m_PaintRect.IsEmpty()) {
        return true;
    }
    // With rounded corners the clip object lives across all five steps; later steps draw over
    // earlier ones.
    if (m_BorderRound.cx >= 1 || m_BorderRound.cy >= 1) {
        UiClip clip = CUIRender::ClipToRoundRect(dc, m_PaintRect, m_Rect, m_BorderRound.cx, m_BorderRound.cy);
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
    // Colors are adjusted only when colorhsl is on and a host is attached.
    return m_ColorHsl && m_Manager ? m_Manager->AdjustHsl(color) : color;
}

void CControlUI::PaintBkColor(HDC dc)
{
    // A color of 0 means no background. Two colors give one vertical gradient; three give two
    // gradients meeting in the middle color.
    if (m_BkColor[0] == 0) {
        return;
    }
    if (m_BkColor[1] != 0) {
        if (m_BkColor[2] != 0) {
            UiRect upper = m_Rect;
            // The midpoint is taken in 64 bits; top 0 and bottom 100 split at 50.
            upper.bottom = static_cast<int32_t>((static_cast<int64_t>(m_Rect.top) + m_Rect.bottom) / 2);
            CUIRender::PaintGradient(dc, upper, Hsl(m_BkColor[0]), Hsl(m_BkColor[1]), true, 8);
            UiRect lower = m_Rect;
            lower.top = upper.bottom;
            CUIRender::PaintGradient(dc, lower, Hsl(m_BkColor[1]), Hsl(m_BkColor[2]), true, 8);
        } else {
            CUIRender::PaintGradient(dc, m_Rect, Hsl(m_BkColor[0]), Hsl(m_BkColor[1]), true, 16);
        }
    } else if ((m_BkColor[0] >> 24) == 0xFF) {
        CUIRender::PaintColor(dc, m_PaintRect, Hsl(m_BkColor[0]));
    } else {
        CUIRender::PaintColor(dc, m_Rect, Hsl(m_BkColor[0]));
    }
}

bool CControlUI::DrawImage(HDC dc, UiDrawInfo& info)
{
    return CUIRender::PaintImageDesc(dc, m_Manager, m_Rect, m_PaintRect, info);
}

void CControlUI::PaintBkImage(HDC dc)
{
    if (!m_BkImage.description.empty()) {
        DrawImage(dc, m_BkImage);
    }
}

void CControlUI::PaintBorder(HDC dc)
{
    const bool anySize =
        m_BorderSize.left > 0 || m_BorderSize.top > 0 || m_BorderSize.right > 0 || m_BorderSize.bottom > 0;
    // Nothing is drawn when no side has width or both border colors are 0; while focused a set
    // focus color replaces the border color.
    if (!anySize || (m_BorderColor == 0 && m_FocusBorderColor == 0)) {
        return;
    }
    const uint32_t color = Hsl(m_Focused && m_FocusBorderColor != 0 ? m_FocusBorderColor : m_BorderColor);
    if (m_BorderRound.cx >= 1 || m_BorderRound.cy >= 1) {
        // Rounded borders use the left width for every side.
        CUIRender::PaintRoundRect(dc, m_Rect, m_BorderSize.left, m_BorderRound.cx, m_BorderRound.cy, color,
                                  m_BorderStyle);
        return;
    }
    const UiRect& b = m_BorderSize;
    if (b.left == b.top && b.left == b.right && b.left == b.bottom) {
        CUIRender::PaintRect(dc, m_Rect, b.left, color);
        return;
    }
    // Each side as a line of its width along the edge.
    for (const UiLayout::BorderLine& line : UiLayout::BorderLines(m_Rect, b)) {
        CUIRender::PaintLine(dc, line.line, line.width, color);
    }
}

void CControlUI::RenderOverlay(HDC dc)
{
    OnPostPaint.Invoke(dc);
}

// A detached or hidden control requests nothing; the area is clipped to what its ancestors show.
void CControlUI::Repaint()
{
    if (!m_Manager || !IsVisible()) {
        return;
    }
    const UiRect area = ClipByAncestors(m_Rect);
    if (!area.IsEmpty()) {
        m_Manager->Invalidate(area);
    }
}

void CControlUI::MarkDirty()
{
    // A hidden control is neither marked nor repainted.
    if (!IsVisible()) {
        return;
    }
    m_NeedsUpdate = true;
    Repaint();
    if (m_Manager) {
        m_Manager->NeedUpdate();
    }
}

// A root control marks itself; the host is asked to update even when the mark was skipped because
// the control is hidden.
void CControlUI::MarkParentDirty()
{
    if (m_Parent) {
        m_Parent->MarkDirty();
        m_Parent->Repaint();
    } else {
        MarkDirty();
    }
    if (m_Manager) {
        m_Manager->NeedUpdate();
    }
}

// An empty name is inherited from the nearest ancestor that has one, or empty at the root.
std::wstring CControlUI::GetVirtualWnd() const
{
    if (!m_VirtualWnd.empty()) {
        return m_VirtualWnd;
    }
    return m_Parent ? m_Parent->GetVirtualWnd() : std::wstring();
}

void CControlUI::SetVirtualWnd(const std::wstring& name)
{
    m_VirtualWnd = name;
    if (m_Manager) {
        m_Manager->SetVirtualWindowsUsed();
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
    // The measure function captures this, so the returned child must not outlive the control.
    c.measure = [this](int32_t w, int32_t h) { return MeasureDesired({w, h}); };
    return c;
}

void CControlUI::SetBkColor(uint32_t color)
{
    // Only the first background color skips an unchanged value; the other color setters always
    // repaint.
    if (m_BkColor[0] == color) {
        return;
    }
    m_BkColor[0] = color;
    Repaint();
}

void CControlUI::SetBkColor2(uint32_t color)
{
    m_BkColor[1] = color;
    Repaint();
}

void CControlUI::SetBkColor3(uint32_t color)
{
    m_BkColor[2] = color;
    Repaint();
}

void CControlUI::SetBorderColor(uint32_t color)
{
    m_BorderColor = color;
    Repaint();
}

void CControlUI::SetFocusBorderColor(uint32_t color)
{
    m_FocusBorderColor = color;
    Repaint();
}

void CControlUI::SetBorderSize(UiRect size)
{
    m_BorderSize = size;
    Repaint();
}

void CControlUI::SetBorderRound(UiSize round)
{
    m_BorderRound = round;
    Repaint();
}

void CControlUI::SetBkImage(const std::wstring& description)
{
    // An equal description with a loaded image is skipped; otherwise the image is set again.
    if (description == m_BkImage.description && m_BkImage.image) {
        return;
    }
    m_BkImage.SetDescription(description);
    // A floating control with no fixed size takes its size from the image: the image is resolved
    // with a null DC, and if that leaves an image its pixel width and height become the fixed
    // size.
    if (m_Floating && m_FixedSize.cx == 0 && m_FixedSize.cy == 0 && m_Manager) {
        CUIRender::PaintImageDesc(nullptr, m_Manager, m_Rect, m_Rect, m_BkImage);
        if (m_BkImage.image) {
            m_FixedSize = {m_BkImage.image->width, m_BkImage.image->height};
        }
    }
    Repaint();
}
