// The label: plain, html-like and effect text.
#include "toolkit/controls/ui_label_win32.h"

// GDI+'s headers expect min and max and the COM basics in scope.
#include <objidl.h>

#include <algorithm>
#include <cmath>
using std::max;
using std::min;
#include <gdiplus.h>

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_gdiplus_win32.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

// Horizontal alignment bits; clearing both means left alignment.
constexpr UINT kAlignBits = DT_CENTER | DT_RIGHT;
// Measuring never centres vertically: some text engines move the calculated
// rectangle down when asked to, which would spoil its height.
constexpr UINT kVerticalBits = DT_VCENTER | DT_BOTTOM;

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// The 32-bit value is passed through as ARGB unchanged, so the top byte is the alpha.
Gdiplus::Color GdipColor(uint32_t argb)
{
    return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb));
}

}  // namespace

CLabelUI::CLabelUI() = default;

void* CLabelUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Label" ? this : CControlUI::QueryFacet(tag);
}

void CLabelUI::SetText(const std::wstring& text)
{
    CControlUI::SetText(text);
    // Changing the text marks the cached size stale, so the next MeasureDesired recomputes it.
    MarkMeasureStale();
}

void CLabelUI::SetFixedWidth(int width)
{
    CControlUI::SetFixedWidth(width);
    MarkMeasureStale();
}

void CLabelUI::SetFixedHeight(int height)
{
    CControlUI::SetFixedHeight(height);
    MarkMeasureStale();
}

void CLabelUI::SetTextStyle(UINT style)
{
    m_TextStyle = style;
    MarkMeasureStale();
    Repaint();
}

void CLabelUI::SetTextColor(uint32_t color)
{
    m_TextColor = color;
    Repaint();
}

void CLabelUI::SetDisabledTextColor(uint32_t color)
{
    m_DisabledTextColor = color;
    Repaint();
}

void CLabelUI::SetFont(int font)
{
    m_Font = font;
    MarkMeasureStale();
    Repaint();
}

void CLabelUI::SetTextPadding(UiRect padding)
{
    m_TextPadding = padding;
    MarkMeasureStale();
    // Padding changes the desired size, so the parent is marked dirty as well as the measure.
    MarkParentDirty();
}

void CLabelUI::SetShowHtml(bool show)
{
    // Setting the same value does nothing, which avoids a re-measure and repaint.
    if (m_ShowHtml == show) {
        return;
    }
    m_ShowHtml = show;
    MarkMeasureStale();
    Repaint();
}

bool CLabelUI::PassMouseOn(UiEvent& event)
{
    // A mouse-enabled label, or any non-mouse event, is left to the caller by returning false.
    if (IsMouseEnabled() || !UiEv::IsMouse(event.kind)) {
        return false;
    }
    // A label that ignores the mouse hands mouse events to its parent. With no parent it runs its
    // own handling, and in both cases reports the event as taken.
    if (m_Parent) {
        m_Parent->HandleEvent(event);
    } else {
        CLabelUI::HandleEvent(event);
    }
    return true;
}

void CLabelUI::HandleEvent(UiEvent& event)
{
    // Focus only flips the flag; repainting is up to the subclasses.
    if (event.kind == UiEv::SetFocus) {
        m_Focused = true;
        return;
    }
    if (event.kind == UiEv::KillFocus) {
        m_Focused = false;
        return;
    }
    CControlUI::HandleEvent(event);
}

void CLabelUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    // Each keyword is looked up as a substring, and later keywords win. "center right" ends
    // right-aligned, and "left" clears both bits.
    if (name == L"align") {
        if (Contains(value, L"left")) {
            m_TextStyle &= ~kAlignBits;
        }
        if (Contains(value, L"center")) {
            m_TextStyle = (m_TextStyle & ~DT_RIGHT) | DT_CENTER;
        }
        if (Contains(value, L"right")) {
            m_TextStyle = (m_TextStyle & ~DT_CENTER) | DT_RIGHT;
        }
    } else if (name == L"valign") {
        // The same rules apply vertically: "top" clears both bits, and "bottom" wins over
        // "vcenter".
        if (Contains(value, L"top")) {
            m_TextStyle &= ~(DT_VCENTER | DT_BOTTOM);
        }
        if (Contains(value, L"vcenter")) {
            m_TextStyle = (m_TextStyle & ~DT_BOTTOM) | DT_VCENTER;
        }
        if (Contains(value, L"bottom")) {
            m_TextStyle = (m_TextStyle & ~DT_VCENTER) | DT_BOTTOM;
        }
    } else if (name == L"endellipsis") {
        if (UiValue::ReadBool(value)) {
            m_TextStyle |= DT_END_ELLIPSIS;
        } else {
            m_TextStyle &= ~DT_END_ELLIPSIS;
        }
    } else if (name == L"font") {
        SetFont(UiValue::ReadInt(value));
    } else if (name == L"textcolor") {
        SetTextColor(UiValue::ReadColor(value));
    } else if (name == L"disabledtextcolor") {
        SetDisabledTextColor(UiValue::ReadColor(value));
    } else if (name == L"textpadding") {
        SetTextPadding(UiValue::ReadRect(value));
    } else if (name == L"multiline") {
        if (UiValue::ReadBool(value)) {
            // Turning multiline on swaps single-line for word wrap; turning it off only sets
            // single-line again.
            m_TextStyle = (m_TextStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
        } else {
            m_TextStyle |= DT_SINGLELINE;
        }
        MarkMeasureStale();
    } else if (name == L"showhtml") {
        SetShowHtml(UiValue::ReadBool(value));
    } else if (name == L"enabledeffect") {
        m_Effects.enabled = UiValue::ReadBool(value);
    } else if (name == L"enabledluminous") {
        m_Effects.luminous = UiValue::ReadBool(value);
    } else if (name == L"enabledstroke") {
        m_Effects.stroke = UiValue::ReadBool(value);
    } else if (name == L"enabledshadow") {
        m_Effects.shadow = UiValue::ReadBool(value);
    } else if (name == L"luminousfuzzy") {
        double fuzzy = 0;
        // Only the first number in the list is read.
        UiValue::ReadDoubleList(value, &fuzzy, 1);
        m_Effects.fuzzy = static_cast<float>(fuzzy);
    } else if (name == L"gradientangle") {
        m_Effects.gradientAngle = UiValue::ReadInt(value);
    } else if (name == L"gradientlength") {
        m_Effects.gradientLength = UiValue::ReadInt(value);
    } else if (name == L"shadowoffset") {
        int32_t v[2];
        UiValue::ReadIntList(value, v, 2);
        // An angle outside -180..180 discards the whole pair and keeps the previous offset and
        // angle.
        if (v[1] >= -180 && v[1] <= 180) {
            m_Effects.shadowOffset = v[0];
            m_Effects.shadowAngle = v[1];
        }
    } else if (name == L"textcolor1") {
        m_Effects.textColor1 = UiValue::ReadColor(value);
    } else if (name == L"textshadowcolora") {
        m_Effects.shadowA = UiValue::ReadColor(value);
    } else if (name == L"textshadowcolorb") {
        m_Effects.shadowB = UiValue::ReadColor(value);
    } else if (name == L"strokecolor") {
        m_Effects.strokeColor = UiValue::ReadColor(value);
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

int CLabelUI::FontHeight() const
{
    // Returns zero without a window host, so measuring then leaves the font out.
    return m_Manager ? m_Manager->GetFontInfo(m_Font).Metrics().tmHeight : 0;
}

UiSize CLabelUI::MeasureDesired(UiSize available)
{
    // With both dimensions fixed, measuring is skipped entirely.
    if (m_FixedSize.cx > 0 && m_FixedSize.cy > 0) {
        return m_FixedSize;
    }
    const bool singleLine = (m_TextStyle & DT_SINGLELINE) != 0;
    // Wrapped text depends on the space offered, so any change of the available size forces a new
    // measurement. Single-line text keeps its cached size.
    if (!singleLine && (available.cx != m_MeasuredFor.cx || available.cy != m_MeasuredFor.cy)) {
        m_NeedsMeasure = true;
    }
    if (m_NeedsMeasure) {
        m_MeasuredFor = available;
        // Starting from the fixed size leaves any fixed dimension as it is; only zero dimensions
        // are measured.
        m_Desired = m_FixedSize;
        m_NeedsMeasure = false;
        HDC dc = m_Manager ? m_Manager->GetPaintDC() : nullptr;
        // The alignment and vertical placement bits are stripped, so DT_CALCRECT returns the
        // text's own extent at the rectangle's origin.
        const UINT calc = (m_TextStyle & ~(kAlignBits | kVerticalBits)) | DT_CALCRECT;
        auto measure = [&](UiRect rc) {
            if (m_ShowHtml) {
                int links = 0;
                CUIRender::PaintMarkupText(dc, m_Manager, rc, m_Text, 0, nullptr, nullptr, links, m_Font, calc);
            } else {
                CUIRender::PaintText(dc, m_Manager, rc, m_Text, 0, m_Font, calc);
            }
            return rc;
        };
        if (singleLine) {
            if (m_Desired.cy == 0) {
                // For example, padding of 2 top and 2 bottom with a 16-pixel font gives 2 + 2 + 16
                // + 8 = 28.
                m_Desired.cy = UiAdd(m_TextPadding.top, static_cast<int64_t>(m_TextPadding.bottom) + FontHeight() + 8);
            }
            if (m_Desired.cx == 0 && dc) {
                // A 9999-wide rectangle lets single-line text report its full width.
                const UiRect r = measure({0, 0, 9999, m_Desired.cy});
                m_Desired.cx = UiAdd(m_TextPadding.left, static_cast<int64_t>(m_TextPadding.right) + r.Width());
            }
        } else {
            if (m_Desired.cx == 0) {
                m_Desired.cx = available.cx;
            }
            if (dc) {
                // Text wraps within the width minus the right padding. The height of 9999 leaves
                // it unbounded, so the returned height is that of the wrapped text.
                const UiRect r = measure({m_TextPadding.left, 0, UiSub(m_Desired.cx, m_TextPadding.right), 9999});
                m_Desired.cy = UiAdd(m_TextPadding.top, static_cast<int64_t>(m_TextPadding.bottom) + r.Height());
            }
        }
    }
    return m_Desired;
}

void CLabelUI::ResolveTextColors()
{
    if (!m_Manager) {
        return;
    }
    // Zero counts as unset, and the host's default colours fill in. This is checked again on each
    // paint until a colour is set.
    if (m_TextColor == 0) {
        m_TextColor = m_Manager->GetDefaultFontColor();
    }
    if (m_DisabledTextColor == 0) {
        m_DisabledTextColor = m_Manager->GetDisabledFontColor();
    }
}

void CLabelUI::PaintText(HDC dc)
{
    ResolveTextColors();
    UiRect rc = m_Rect.Deflate(m_TextPadding);
    // Each test asks for any flag besides the named one (not for that flag).
    if (m_TextStyle & ~DT_SINGLELINE) {
        // The text's height is measured first, so the text can be moved down inside the padded
        // rectangle.
        UiRect m{m_TextPadding.left, 0, UiSub(std::max(m_FixedSize.cx, rc.Width()), m_TextPadding.right), 9999};
        if (m_ShowHtml) {
            int links = 0;
            CUIRender::PaintMarkupText(dc, m_Manager, m, m_Text, 0, nullptr, nullptr, links, m_Font,
                                       (m_TextStyle & ~(kAlignBits | kVerticalBits)) | DT_CALCRECT);
        } else {
            CUIRender::PaintText(dc, m_Manager, m, m_Text, 0, m_Font, (m_TextStyle & ~kVerticalBits) | DT_CALCRECT);
        }
        const int h = m.Height();
        int offset = 0;
        if (m_TextStyle & ~DT_VCENTER) {
            // With a padded height of 40 and text 16 high, this branch gives an offset of 12 and
            // the other branch 24. The max keeps text taller than the area from moving up.
            offset = std::max(0, (rc.Height() - h) / 2);
        } else if (m_TextStyle & ~DT_BOTTOM) {
            offset = std::max(0, rc.Height() - h);
        }
        rc.top = UiAdd(rc.top, offset);
    }
    // Effects draw through GDI+ and deal with empty text themselves.
    if (m_Effects.enabled) {
        PaintTextEffects(dc, rc);
        return;
    }
    if (m_Text.empty()) {
        return;
    }
    // A disabled label paints in the disabled colour.
    const uint32_t color = IsEnabled() ? m_TextColor : m_DisabledTextColor;
    if (m_ShowHtml) {
        int links = 0;
        CUIRender::PaintMarkupText(dc, m_Manager, rc, m_Text, color, nullptr, nullptr, links, m_Font, m_TextStyle);
    } else {
        CUIRender::PaintText(dc, m_Manager, rc, m_Text, color, m_Font, m_TextStyle);
    }
}

void CLabelUI::PaintTextEffects(HDC dc, const UiRect& layout)
{
    if (m_Text.empty() || layout.IsEmpty() || !UiEnsureGdiplus()) {
        return;
    }
    // Tokens in the text are replaced for drawing only; the stored text stays unchanged.
    const std::wstring text = UiStrings::ReplaceTokens(m_Text);
    // Without a host, the font currently selected into the DC is used.
    HFONT hfont = m_Manager ? m_Manager->GetFont(m_Font) : static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    Gdiplus::Graphics g(dc);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::Font font(dc, hfont);
    if (font.GetLastStatus() != Gdiplus::Ok) {
        return;
    }
    // An explicit format everywhere: Wine's path-string code has no default.
    Gdiplus::StringFormat format;
    // DT_ flags map onto GDI+ alignment. Centre is checked before bottom or right, and anything
    // else is near (top or left).
    format.SetLineAlignment((m_TextStyle & DT_VCENTER)  ? Gdiplus::StringAlignmentCenter
                            : (m_TextStyle & DT_BOTTOM) ? Gdiplus::StringAlignmentFar
                                                        : Gdiplus::StringAlignmentNear);
    format.SetAlignment((m_TextStyle & DT_CENTER)  ? Gdiplus::StringAlignmentCenter
                        : (m_TextStyle & DT_RIGHT) ? Gdiplus::StringAlignmentFar
                                                   : Gdiplus::StringAlignmentNear);
    if (m_TextStyle & DT_SINGLELINE) {
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    }
    const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(layout.left), static_cast<Gdiplus::REAL>(layout.top),
                             static_cast<Gdiplus::REAL>(layout.Width()), static_cast<Gdiplus::REAL>(layout.Height()));
    // The shadow offset becomes a vector: offset 4 at 90 degrees gives dx 0 and dy 4, which is
    // down the screen because y grows downward.
    const double radians = m_Effects.shadowAngle * 3.14159265358979323846 / 180.0;
    const auto dx = static_cast<Gdiplus::REAL>(std::lround(m_Effects.shadowOffset * std::cos(radians)));
    const auto dy = static_cast<Gdiplus::REAL>(std::lround(m_Effects.shadowOffset * std::sin(radians)));
    const uint32_t color = IsEnabled() ? m_TextColor : m_DisabledTextColor;
    // Gradients span gradientLength pixels, or the layout's height when that value is not
    // positive.
    const int length = m_Effects.gradientLength > 0 ? m_Effects.gradientLength : layout.Height();

    // Layers are drawn in the order glow, stroke, shadow, text, so each later layer covers the
    // earlier ones.
    if (m_Effects.luminous) {
        // A glow: the text drawn small and enlarged again blurs it.
        const int w = layout.Width();
        const int h = layout.Height();
        Gdiplus::Bitmap glow(w, h, PixelFormat32bppPARGB);
        {
            Gdiplus::Graphics gg(&glow);
            gg.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            Gdiplus::SolidBrush brush(GdipColor(m_Effects.shadowA));
            gg.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                          Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h)), &format,
                          &brush);
        }
        const float fuzzy = m_Effects.fuzzy > 0 ? m_Effects.fuzzy : 1.0f;
        // Shrinking by fuzzy and stretching back produces the blur: 200x40 with fuzzy 4 passes
        // through a 50x10 bitmap. A non-positive fuzzy means 1, which gives no blur.
        const int sw = std::max(1, static_cast<int>(w / fuzzy));
        const int sh = std::max(1, static_cast<int>(h / fuzzy));
        Gdiplus::Bitmap small(sw, sh, PixelFormat32bppPARGB);
        {
            Gdiplus::Graphics sg(&small);
            sg.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            sg.DrawImage(&glow, 0, 0, sw, sh);
        }
        Gdiplus::InterpolationMode old = g.GetInterpolationMode();
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        // The glow is drawn at the shadow offset.
        g.DrawImage(&small, Gdiplus::RectF(box.X + dx, box.Y + dy, box.Width, box.Height), 0, 0,
                    static_cast<Gdiplus::REAL>(sw), static_cast<Gdiplus::REAL>(sh), Gdiplus::UnitPixel);
        g.SetInterpolationMode(old);
    }
    // A stroke colour of 0 turns the outline off even when stroking is enabled.
    if (m_Effects.stroke && m_Effects.strokeColor != 0) {
        Gdiplus::FontFamily family;
        font.GetFamily(&family);
        Gdiplus::GraphicsPath path;
        // The em size in pixels, as the path works in device units.
        const Gdiplus::REAL em = font.GetSize() * (font.GetUnit() == Gdiplus::UnitPoint ? g.GetDpiY() / 72.0f : 1.0f);
        // For example, 12 points at 96 dpi become 16 pixels in the path.
        path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, font.GetStyle(), em, box, &format);
        Gdiplus::Pen pen(GdipColor(m_Effects.strokeColor), 2.0f);
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.DrawPath(&pen, &path);
        // Copies around the text fill the corners the outline leaves.
        Gdiplus::SolidBrush brush(GdipColor(m_Effects.strokeColor));
        // Four one-pixel offsets: left, right, up and down.
        static const Gdiplus::REAL kAround[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& o : kAround) {
            g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                         Gdiplus::RectF(box.X + o[0], box.Y + o[1], box.Width, box.Height), &format, &brush);
        }
    }
    if (m_Effects.shadow && (m_Effects.shadowA != 0 || m_Effects.shadowB != 0)) {
        // A second shadow colour of 0xFFFFFFFF gives a flat shadow in the first colour.
        const uint32_t b = m_Effects.shadowB == 0xFFFFFFFFu ? m_Effects.shadowA : m_Effects.shadowB;
        // The gradient's square starts at the shadowed text's corner and repeats beyond
        // gradientLength.
        Gdiplus::LinearGradientBrush brush(Gdiplus::RectF(box.X + dx, box.Y + dy, static_cast<Gdiplus::REAL>(length),
                                                          static_cast<Gdiplus::REAL>(length)),
                                           GdipColor(m_Effects.shadowA), GdipColor(b),
                                           static_cast<Gdiplus::REAL>(m_Effects.gradientAngle));
        g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                     Gdiplus::RectF(box.X + dx, box.Y + dy, box.Width, box.Height), &format, &brush);
    }
    // With textColor1 unset (0xFFFFFFFF), both ends are the plain text colour, which gives a solid
    // fill.
    const uint32_t second = m_Effects.textColor1 == 0xFFFFFFFFu ? color : m_Effects.textColor1;
    Gdiplus::LinearGradientBrush brush(
        Gdiplus::RectF(box.X, box.Y, static_cast<Gdiplus::REAL>(length), static_cast<Gdiplus::REAL>(length)),
        GdipColor(color), GdipColor(second), static_cast<Gdiplus::REAL>(m_Effects.gradientAngle));
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, box, &format, &brush);
}
