/*
 * Implements text and button controls on top of the base control: a label that measures and draws
 * plain or markup text, with optional GDI+ effects; a text control whose markup links can be
 * clicked; a button with pushed, hot, focused and disabled states and a timer-driven hover fade;
 * options that select within groups kept by the host; a check box kind; and a progress bar. Skin
 * attributes reach ApplyAttribute, which handles its own names and passes the rest to the base
 * class. Mouse and key input goes through HandleEvent, which sets the state_ bits.
 * PaintStatusImage and PaintText then read those bits and textStyle_'s DT_* flags to choose images
 * and colours before drawing through CUIRender.
 */
#include "toolkit/controls/ui_controls_win32.h"

// GDI+'s headers expect min and max and the COM basics in scope.
#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
using std::max;
using std::min;
#include <gdiplus.h>

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

// Starts GDI+ at most once per process. std::call_once makes the first call safe to race from
// several threads. Every later call returns the first result, so a failed startup is not retried.
bool UiEnsureGdiplus()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}

namespace {

// DT_LEFT is zero in the DrawText flags, so clearing both of these bits means left alignment.
constexpr UINT kAlignBits = DT_CENTER | DT_RIGHT;
// Measuring never centres vertically: some text engines move the calculated
// rectangle down when asked to, which would spoil its height.
constexpr UINT kVerticalBits = DT_VCENTER | DT_BOTTOM;

// A substring test, so one attribute value can name several words, and "vcenter" also contains
// "center".
bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// The colour is passed on as 0xAARRGGBB with alpha in the top byte, so a colour whose top byte is
// zero draws fully transparent in the effect layers.
Gdiplus::Color GdipColor(uint32_t argb)
{
    return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb));
}

}  // namespace

// ---------------------------------------------------------------- CLabelUI

CLabelUI::CLabelUI() = default;

// Answers for "Label" and hands every other tag to the base class; each subclass below follows the
// same pattern.
void* CLabelUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Label" ? this : CControlUI::QueryFacet(tag);
}

void CLabelUI::SetText(const std::wstring& text)
{
    // Text changes the desired size, so the cached measurement is marked stale and the next
    // MeasureDesired computes it again.
    CControlUI::SetText(text);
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
    // The style flags control both measuring and drawing, so this both marks the measurement stale
    // and repaints.
    textStyle_ = style;
    MarkMeasureStale();
    Repaint();
}

void CLabelUI::SetTextColor(uint32_t color)
{
    textColor_ = color;
    Repaint();
}

void CLabelUI::SetDisabledTextColor(uint32_t color)
{
    disabledTextColor_ = color;
    Repaint();
}

void CLabelUI::SetFont(int font)
{
    font_ = font;
    MarkMeasureStale();
    Repaint();
}

void CLabelUI::SetTextPadding(UiRect padding)
{
    textPadding_ = padding;
    MarkMeasureStale();
    // The desired size includes the padding, so the parent is marked dirty, not just this control
    // repainted.
    MarkParentDirty();
}

void CLabelUI::SetShowHtml(bool show)
{
    // Returning when nothing changed avoids a needless remeasure and repaint.
    if (showHtml_ == show) {
        return;
    }
    showHtml_ = show;
    MarkMeasureStale();
    Repaint();
}

// Focus events stop here and never reach the base class's HandleEvent.
void CLabelUI::HandleEvent(UiEvent& event)
{
    // Focus only flips the flag; repainting is up to the subclasses.
    if (event.kind == UiEv::SetFocus) {
        focused_ = true;
        return;
    }
    if (event.kind == UiEv::KillFocus) {
        focused_ = false;
        return;
    }
    CControlUI::HandleEvent(event);
}

void CLabelUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    // The checks run in order and the last match wins. For "left center", left first clears both
    // bits, then center sets DT_CENTER, so the text ends up centred.
    if (name == L"align") {
        if (Contains(value, L"left")) {
            textStyle_ &= ~kAlignBits;
        }
        if (Contains(value, L"center")) {
            textStyle_ = (textStyle_ & ~DT_RIGHT) | DT_CENTER;
        }
        if (Contains(value, L"right")) {
            textStyle_ = (textStyle_ & ~DT_CENTER) | DT_RIGHT;
        }
    } else if (name == L"valign") {
        // "top" clears both vertical bits. "vcenter" and "bottom" each clear the other bit before
        // setting their own.
        if (Contains(value, L"top")) {
            textStyle_ &= ~(DT_VCENTER | DT_BOTTOM);
        }
        if (Contains(value, L"vcenter")) {
            textStyle_ = (textStyle_ & ~DT_BOTTOM) | DT_VCENTER;
        }
        if (Contains(value, L"bottom")) {
            textStyle_ = (textStyle_ & ~DT_VCENTER) | DT_BOTTOM;
        }
    } else if (name == L"endellipsis") {
        if (UiValue::ReadBool(value)) {
            textStyle_ |= DT_END_ELLIPSIS;
        } else {
            textStyle_ &= ~DT_END_ELLIPSIS;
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
        // Turning multiline on clears DT_SINGLELINE and sets DT_WORDBREAK. Turning it off only
        // sets DT_SINGLELINE and leaves DT_WORDBREAK as it was. Both paths mark the measurement
        // stale, because MeasureDesired measures single-line and wrapped text differently.
        if (UiValue::ReadBool(value)) {
            textStyle_ = (textStyle_ & ~DT_SINGLELINE) | DT_WORDBREAK;
        } else {
            textStyle_ |= DT_SINGLELINE;
        }
        MarkMeasureStale();
    } else if (name == L"showhtml") {
        SetShowHtml(UiValue::ReadBool(value));
    } else if (name == L"enabledeffect") {
        effects_.enabled = UiValue::ReadBool(value);
    } else if (name == L"enabledluminous") {
        effects_.luminous = UiValue::ReadBool(value);
    } else if (name == L"enabledstroke") {
        effects_.stroke = UiValue::ReadBool(value);
    } else if (name == L"enabledshadow") {
        effects_.shadow = UiValue::ReadBool(value);
    } else if (name == L"luminousfuzzy") {
        double fuzzy = 0;
        // Only the first number of the value is used, and it is narrowed to float.
        UiValue::ReadDoubleList(value, &fuzzy, 1);
        effects_.fuzzy = static_cast<float>(fuzzy);
    } else if (name == L"gradientangle") {
        effects_.gradientAngle = UiValue::ReadInt(value);
    } else if (name == L"gradientlength") {
        effects_.gradientLength = UiValue::ReadInt(value);
    } else if (name == L"shadowoffset") {
        // The value holds two integers, an offset length and an angle in degrees, for example
        // "4,90". The pair is applied only when the angle lies in -180..180; otherwise both
        // settings stay as they were.
        int32_t v[2];
        UiValue::ReadIntList(value, v, 2);
        if (v[1] >= -180 && v[1] <= 180) {
            effects_.shadowOffset = v[0];
            effects_.shadowAngle = v[1];
        }
    } else if (name == L"textcolor1") {
        effects_.textColor1 = UiValue::ReadColor(value);
    } else if (name == L"textshadowcolora") {
        effects_.shadowA = UiValue::ReadColor(value);
    } else if (name == L"textshadowcolorb") {
        effects_.shadowB = UiValue::ReadColor(value);
    } else if (name == L"strokecolor") {
        effects_.strokeColor = UiValue::ReadColor(value);
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

int CLabelUI::FontHeight() const
{
    // Returns the tmHeight of the host's font with index font_, or 0 when the label has no host.
    return manager_ ? manager_->GetFontInfo(font_).metrics.tmHeight : 0;
}

// Caches its result in desired_. A single-line measurement depends only on text, style, font and
// padding, so it is redone only after MarkMeasureStale. Wrapped text depends on the width, so it
// is redone whenever the available size differs from measuredFor_. Starting desired_ from
// fixedSize_ keeps any fixed dimension and measures only the zero ones.
UiSize CLabelUI::MeasureDesired(UiSize available)
{
    // When both fixed dimensions are set, there is nothing to measure.
    if (fixedSize_.cx > 0 && fixedSize_.cy > 0) {
        return fixedSize_;
    }
    const bool singleLine = (textStyle_ & DT_SINGLELINE) != 0;
    if (!singleLine && (available.cx != measuredFor_.cx || available.cy != measuredFor_.cy)) {
        needsMeasure_ = true;
    }
    if (needsMeasure_) {
        measuredFor_ = available;
        desired_ = fixedSize_;
        needsMeasure_ = false;
        HDC dc = manager_ ? manager_->GetPaintDC() : nullptr;
        // Strips the alignment and vertical bits and adds DT_CALCRECT, which asks for the bounding
        // rectangle of the text instead of drawing it.
        const UINT calc = (textStyle_ & ~(kAlignBits | kVerticalBits)) | DT_CALCRECT;
        // Returns rc as the render call left it, that is, the text's bounds. Measuring needs a DC,
        // which comes from the host; without a host nothing is measured.
        auto measure = [&](UiRect rc) {
            if (showHtml_) {
                int links = 0;
                CUIRender::PaintMarkupText(dc, manager_, rc, text_, 0, nullptr, nullptr, links, font_, calc);
            } else {
                CUIRender::PaintText(dc, manager_, rc, text_, 0, font_, calc);
            }
            return rc;
        };
        if (singleLine) {
            if (desired_.cy == 0) {
                // The height is top padding, bottom padding, font height and 8. With padding 2 and
                // 2 and a 16-pixel font, this is UiAdd(2, 2 + 16 + 8) = 28.
                desired_.cy = UiAdd(textPadding_.top, static_cast<int64_t>(textPadding_.bottom) + FontHeight() + 8);
            }
            if (desired_.cx == 0 && dc) {
                // A 9999-wide box lets one line take its natural width without being cut. The
                // width is then that width plus the left and right padding.
                const UiRect r = measure({0, 0, 9999, desired_.cy});
                desired_.cx = UiAdd(textPadding_.left, static_cast<int64_t>(textPadding_.right) + r.Width());
            }
        } else {
            if (desired_.cx == 0) {
                // Wrapped text takes the whole available width unless a fixed width was set. Its
                // height then comes from wrapping inside that width.
                desired_.cx = available.cx;
            }
            if (dc) {
                // Wraps between the left padding and the width minus the right padding. With width
                // 200 and padding 2 on each side the box is {2, 0, 198, 9999}. Text 40 high with
                // no top or bottom padding gives cy = 40.
                const UiRect r = measure({textPadding_.left, 0, UiSub(desired_.cx, textPadding_.right), 9999});
                desired_.cy = UiAdd(textPadding_.top, static_cast<int64_t>(textPadding_.bottom) + r.Height());
            }
        }
    }
    return desired_;
}

// A colour of 0 counts as unset and is replaced by the host's default, so a label cannot keep a
// text colour of exactly 0. Without a host the colours stay as they are.
void CLabelUI::ResolveTextColors()
{
    if (!manager_) {
        return;
    }
    if (textColor_ == 0) {
        textColor_ = manager_->GetDefaultFontColor();
    }
    if (disabledTextColor_ == 0) {
        disabledTextColor_ = manager_->GetDisabledFontColor();
    }
}

void CLabelUI::PaintText(HDC dc)
{
    ResolveTextColors();
    // The text area is the control rectangle with the text padding removed.
    UiRect rc = rect_.Deflate(textPadding_);
    // Each test asks for any flag besides the named one (not for that flag).
    if (textStyle_ & ~DT_SINGLELINE) {
        // Measures the text height at the wider of the fixed width and the text area's width, so
        // the vertical offset below can be worked out.
        UiRect m{textPadding_.left, 0, UiSub(std::max(fixedSize_.cx, rc.Width()), textPadding_.right), 9999};
        if (showHtml_) {
            int links = 0;
            CUIRender::PaintMarkupText(dc, manager_, m, text_, 0, nullptr, nullptr, links, font_,
                                       (textStyle_ & ~(kAlignBits | kVerticalBits)) | DT_CALCRECT);
        } else {
            CUIRender::PaintText(dc, manager_, m, text_, 0, font_, (textStyle_ & ~kVerticalBits) | DT_CALCRECT);
        }
        const int h = m.Height();
        int offset = 0;
        if (textStyle_ & ~DT_VCENTER) {
            // Centres the measured block in the text area. A 20-high block in a 50-high area moves
            // down (50 - 20) / 2 = 15. Text taller than the area gets offset 0 and stays at the
            // top.
            offset = std::max(0, (rc.Height() - h) / 2);
        } else if (textStyle_ & ~DT_BOTTOM) {
            offset = std::max(0, rc.Height() - h);
        }
        rc.top = UiAdd(rc.top, offset);
    }
    // When effects are on they replace plain drawing completely, and PaintTextEffects handles
    // empty text itself.
    if (effects_.enabled) {
        PaintTextEffects(dc, rc);
        return;
    }
    if (text_.empty()) {
        return;
    }
    // The enabled state chooses between the normal and the disabled text colour.
    const uint32_t color = IsEnabled() ? textColor_ : disabledTextColor_;
    if (showHtml_) {
        int links = 0;
        CUIRender::PaintMarkupText(dc, manager_, rc, text_, color, nullptr, nullptr, links, font_, textStyle_);
    } else {
        CUIRender::PaintText(dc, manager_, rc, text_, color, font_, textStyle_);
    }
}

// Draws the text in layers with GDI+: an optional glow, an optional outline, an optional shadow,
// and finally the text filled with a linear gradient. Later layers cover earlier ones, so the
// plain text always ends up on top.
void CLabelUI::PaintTextEffects(HDC dc, const UiRect& layout)
{
    if (text_.empty() || layout.IsEmpty() || !UiEnsureGdiplus()) {
        return;
    }
    const std::wstring text = UiStrings::ReplaceTokens(text_);
    // Uses the host's font with index font_ when there is a host, and otherwise whatever font is
    // selected into the DC.
    HFONT hfont = manager_ ? manager_->GetFont(font_) : static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    Gdiplus::Graphics g(dc);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::Font font(dc, hfont);
    if (font.GetLastStatus() != Gdiplus::Ok) {
        return;
    }
    // An explicit format everywhere: Wine's path-string code has no default.
    Gdiplus::StringFormat format;
    format.SetLineAlignment((textStyle_ & DT_VCENTER)  ? Gdiplus::StringAlignmentCenter
                            : (textStyle_ & DT_BOTTOM) ? Gdiplus::StringAlignmentFar
                                                       : Gdiplus::StringAlignmentNear);
    format.SetAlignment((textStyle_ & DT_CENTER)  ? Gdiplus::StringAlignmentCenter
                        : (textStyle_ & DT_RIGHT) ? Gdiplus::StringAlignmentFar
                                                  : Gdiplus::StringAlignmentNear);
    // Single-line text must not wrap in GDI+ either, to match the DT_SINGLELINE layout.
    if (textStyle_ & DT_SINGLELINE) {
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    }
    const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(layout.left), static_cast<Gdiplus::REAL>(layout.top),
                             static_cast<Gdiplus::REAL>(layout.Width()), static_cast<Gdiplus::REAL>(layout.Height()));
    // Turns the polar shadow setting into a pixel offset. Offset 4 at 90 degrees gives dx =
    // round(4 × cos 90°) = 0 and dy = 4, that is, 4 pixels down, because y grows downward. The
    // glow uses the same offset as the shadow.
    const double radians = effects_.shadowAngle * 3.14159265358979323846 / 180.0;
    const auto dx = static_cast<Gdiplus::REAL>(std::lround(effects_.shadowOffset * std::cos(radians)));
    const auto dy = static_cast<Gdiplus::REAL>(std::lround(effects_.shadowOffset * std::sin(radians)));
    const uint32_t color = IsEnabled() ? textColor_ : disabledTextColor_;
    // Sets the side of the square the gradients span; when no gradient length is set, the layout
    // height is used.
    const int length = effects_.gradientLength > 0 ? effects_.gradientLength : layout.Height();

    if (effects_.luminous) {
        // A glow: the text drawn small and enlarged again blurs it.
        const int w = layout.Width();
        const int h = layout.Height();
        Gdiplus::Bitmap glow(w, h, PixelFormat32bppPARGB);
        {
            Gdiplus::Graphics gg(&glow);
            gg.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            Gdiplus::SolidBrush brush(GdipColor(effects_.shadowA));
            gg.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                          Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h)), &format,
                          &brush);
        }
        // fuzzy is how much the glow is shrunk before being stretched back: a 200-wide glow with
        // fuzzy 4 is scaled to 50 pixels and then back to 200. A fuzzy of 0 or less counts as 1.
        // The width and height never drop below 1.
        const float fuzzy = effects_.fuzzy > 0 ? effects_.fuzzy : 1.0f;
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
        // The shrunk glow is stretched back over the full box, moved by the shadow offset. The
        // interpolation mode is restored afterwards so the later layers draw as before.
        g.DrawImage(&small, Gdiplus::RectF(box.X + dx, box.Y + dy, box.Width, box.Height), 0, 0,
                    static_cast<Gdiplus::REAL>(sw), static_cast<Gdiplus::REAL>(sh), Gdiplus::UnitPixel);
        g.SetInterpolationMode(old);
    }
    // A stroke colour of 0 turns the outline off even when the stroke flag is set.
    if (effects_.stroke && effects_.strokeColor != 0) {
        Gdiplus::FontFamily family;
        font.GetFamily(&family);
        Gdiplus::GraphicsPath path;
        // The em size in pixels, as the path works in device units.
        const Gdiplus::REAL em = font.GetSize() * (font.GetUnit() == Gdiplus::UnitPoint ? g.GetDpiY() / 72.0f : 1.0f);
        path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, font.GetStyle(), em, box, &format);
        Gdiplus::Pen pen(GdipColor(effects_.strokeColor), 2.0f);
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.DrawPath(&pen, &path);
        // Copies around the text fill the corners the outline leaves.
        Gdiplus::SolidBrush brush(GdipColor(effects_.strokeColor));
        // One-pixel offsets left, right, up and down.
        static const Gdiplus::REAL kAround[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& o : kAround) {
            g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                         Gdiplus::RectF(box.X + o[0], box.Y + o[1], box.Width, box.Height), &format, &brush);
        }
    }
    // The shadow is drawn only when at least one of its two colours is nonzero.
    if (effects_.shadow && (effects_.shadowA != 0 || effects_.shadowB != 0)) {
        // A second colour of 0xFFFFFFFF means "same as the first", so the shadow becomes a single
        // colour.
        const uint32_t b = effects_.shadowB == 0xFFFFFFFFu ? effects_.shadowA : effects_.shadowB;
        Gdiplus::LinearGradientBrush brush(Gdiplus::RectF(box.X + dx, box.Y + dy, static_cast<Gdiplus::REAL>(length),
                                                          static_cast<Gdiplus::REAL>(length)),
                                           GdipColor(effects_.shadowA), GdipColor(b),
                                           static_cast<Gdiplus::REAL>(effects_.gradientAngle));
        g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                     Gdiplus::RectF(box.X + dx, box.Y + dy, box.Width, box.Height), &format, &brush);
    }
    // A textColor1 of 0xFFFFFFFF means no second colour, so both ends of the gradient use the text
    // colour and the fill is solid.
    const uint32_t second = effects_.textColor1 == 0xFFFFFFFFu ? color : effects_.textColor1;
    // The gradient starts at the box origin, spans a square of side length, and runs at
    // gradientAngle degrees.
    Gdiplus::LinearGradientBrush brush(
        Gdiplus::RectF(box.X, box.Y, static_cast<Gdiplus::REAL>(length), static_cast<Gdiplus::REAL>(length)),
        GdipColor(color), GdipColor(second), static_cast<Gdiplus::REAL>(effects_.gradientAngle));
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, box, &format, &brush);
}

// ---------------------------------------------------------------- CTextUI

CTextUI::CTextUI()
{
    // Text controls wrap by default (no DT_SINGLELINE) and keep 2 pixels clear on the left and
    // right.
    textStyle_ = DT_WORDBREAK;
    textPadding_ = {2, 0, 2, 0};
}

void* CTextUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Text" ? this : CLabelUI::QueryFacet(tag);
}

UINT CTextUI::GetControlFlags() const
{
    // Asks the host for cursor handling only when there are links to show the hand cursor over.
    return IsEnabled() && linkCount_ > 0 ? kUiFlagSetCursor : 0;
}

// Scans the first linkCount_ link rectangles, in order, and returns the index of the first one
// that holds the point, or -1. The rectangles come from the last PaintText, so before any paint no
// point hits a link.
int CTextUI::LinkAt(UiPoint pt) const
{
    for (int i = 0; i < linkCount_; ++i) {
        if (links_[i].Contains(pt)) {
            return i;
        }
    }
    return -1;
}

void CTextUI::HandleEvent(UiEvent& event)
{
    // With mouse input turned off, mouse events go to the parent, so the text lets clicks pass
    // through to what contains it. A control with no parent passes them to the label handler
    // instead.
    if (!IsMouseEnabled() && UiEv::IsMouse(event.kind)) {
        if (parent_) {
            parent_->HandleEvent(event);
        } else {
            CLabelUI::HandleEvent(event);
        }
        return;
    }
    switch (event.kind) {
    case UiEv::SetCursor:
        // Shows the hand only over a link. Elsewhere the event goes on to the label handler.
        if (LinkAt(event.ptMouse) >= 0) {
            ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return;
        }
        break;
    case UiEv::ButtonDown:
    case UiEv::DblClick:
        // Pressing on a link only repaints. The link's notification is sent on ButtonUp.
        if (IsEnabled() && LinkAt(event.ptMouse) >= 0) {
            Repaint();
            return;
        }
        break;
    case UiEv::ButtonUp:
        if (IsEnabled()) {
            const int link = LinkAt(event.ptMouse);
            if (link >= 0) {
                if (manager_) {
                    // Sends a "link" notification with the link's index as wParam.
                    manager_->SendNotification(this, L"link", static_cast<WPARAM>(link));
                }
                return;
            }
        }
        break;
    case UiEv::ContextMenu:
        // Context menu events are always swallowed here.
        return;
    case UiEv::MouseMove:
        if (IsEnabled() && linkCount_ > 0) {
            const int link = LinkAt(event.ptMouse);
            // Repaints only when the hovered link changes, not on every move within one link.
            if (link != hoverLink_) {
                hoverLink_ = link;
                Repaint();
                return;
            }
        }
        break;
    case UiEv::MouseLeave:
        if (IsEnabled() && linkCount_ > 0 && hoverLink_ >= 0) {
            // When the leave point still lies inside the hovered link, the host is asked for
            // another leave event later and the hover is kept. Otherwise the hover is cleared and
            // that request is withdrawn.
            if (links_[hoverLink_].Contains(event.ptMouse)) {
                if (manager_) {
                    manager_->AddMouseLeaveNeeded(this);
                }
                return;
            }
            hoverLink_ = -1;
            Repaint();
            if (manager_) {
                manager_->RemoveMouseLeaveNeeded(this);
            }
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

void CTextUI::PaintText(HDC dc)
{
    if (text_.empty()) {
        linkCount_ = 0;
        return;
    }
    ResolveTextColors();
    // linkCount_ is passed in holding the capacity of links_, and LinkAt later scans as many
    // entries as it holds after this call.
    linkCount_ = kMaxLinks;
    UiRect rc = rect_.Deflate(textPadding_);
    const uint32_t color = IsEnabled() ? textColor_ : disabledTextColor_;
    if (showHtml_) {
        CUIRender::PaintMarkupText(dc, manager_, rc, text_, color, links_, linkData_, linkCount_, font_, textStyle_);
    } else {
        // Plain text has no links, so link hit tests find nothing.
        linkCount_ = 0;
        CUIRender::PaintText(dc, manager_, rc, text_, color, font_, textStyle_);
    }
}

// ---------------------------------------------------------------- CButtonUI

CButtonUI::CButtonUI()
{
    // Buttons draw one line of text, centred both ways.
    textStyle_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

void* CButtonUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Button" ? this : CLabelUI::QueryFacet(tag);
}

UINT CButtonUI::GetControlFlags() const
{
    return (IsEnabled() ? kUiFlagSetCursor : 0) | (IsKeyboardEnabled() ? kUiFlagTabStop : 0);
}

bool CButtonUI::Trigger()
{
    // When the button is hidden or disabled, nothing is sent and false is returned, so
    // COptionUI::Trigger does not change the selection.
    if (!CLabelUI::Trigger()) {
        return false;
    }
    if (manager_) {
        manager_->SendNotification(this, L"click");
    }
    return true;
}

void CButtonUI::SetEnabled(bool enabled)
{
    CLabelUI::SetEnabled(enabled);
    // Disabling clears every state bit, so no pushed, captured or hot look stays behind.
    if (!IsEnabled()) {
        state_ = 0;
    }
}

void CButtonUI::HandleEvent(UiEvent& event)
{
    if (!IsMouseEnabled() && UiEv::IsMouse(event.kind)) {
        if (parent_) {
            parent_->HandleEvent(event);
        } else {
            CLabelUI::HandleEvent(event);
        }
        return;
    }
    // Whether the pointer is inside is worked out once, against the button's own rectangle.
    const bool inside = rect_.Contains(event.ptMouse);
    switch (event.kind) {
    case UiEv::SetFocus:
    case UiEv::KillFocus:
        Repaint();
        break;
    case UiEv::KeyDown:
        // Space or Enter presses the button, but only when it takes keyboard input and is enabled.
        if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == L' ' || event.chKey == L'\r')) {
            Trigger();
            return;
        }
        break;
    case UiEv::ButtonDown:
    case UiEv::DblClick:
        // A press inside sets pushed and captured. This case always returns, so a press outside
        // does nothing and never reaches the label handler.
        if (inside && IsEnabled()) {
            state_ |= kUiStatePushed | kUiStateCaptured;
            Repaint();
        }
        return;
    case UiEv::MouseMove:
        // While captured, the pushed look follows the pointer: dragging out clears it and coming
        // back sets it again.
        if (state_ & kUiStateCaptured) {
            if (inside) {
                state_ |= kUiStatePushed;
            } else {
                state_ &= ~kUiStatePushed;
            }
            Repaint();
        }
        return;
    case UiEv::ButtonUp:
        // Releasing clicks only when the pointer is still inside. Capture and the pushed look end
        // either way.
        if (state_ & kUiStateCaptured) {
            if (inside && IsEnabled()) {
                Trigger();
            }
            state_ &= ~(kUiStatePushed | kUiStateCaptured);
            Repaint();
        }
        return;
    case UiEv::ContextMenu:
        if (IsContextMenuUsed() && IsEnabled() && manager_) {
            manager_->SendNotification(this, L"menu", event.wParam, event.lParam);
        }
        return;
    case UiEv::MouseEnter:
        // The first enter into an enabled button sets hot, repaints and sends "mouseenter", then
        // returns. Only when that branch does not run is the fade timer started, with a fadedelta
        // step set.
        if (inside && IsEnabled() && !(state_ & kUiStateHot)) {
            state_ |= kUiStateHot;
            Repaint();
            if (manager_) {
                manager_->SendNotification(this, L"mouseenter", event.wParam, event.lParam);
            }
            return;
        }
        if (fadeStep_ != 0 && manager_) {
            manager_->SetTimer(this, kFadeTimer, 30);
        }
        break;
    case UiEv::MouseLeave:
        if (inside) {
            // The hover went to a control lying over this one.
            if (manager_) {
                manager_->AddMouseLeaveNeeded(this);
            }
            return;
        }
        // An enabled hot button loses hot and sends "mouseleave". Otherwise the leave request is
        // withdrawn and, with fading on, the fade timer is started.
        if (IsEnabled() && (state_ & kUiStateHot)) {
            state_ &= ~kUiStateHot;
            Repaint();
            if (manager_) {
                manager_->SendNotification(this, L"mouseleave", event.wParam, event.lParam);
            }
            return;
        }
        if (manager_) {
            manager_->RemoveMouseLeaveNeeded(this);
            if (fadeStep_ != 0) {
                manager_->SetTimer(this, kFadeTimer, 30);
            }
        }
        break;
    case UiEv::SetCursor:
        ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return;
    case UiEv::Timer:
        if (event.wParam == kFadeTimer) {
            // fadeAlpha_ is the opacity of the normal image. While hot it drops by fadeStep_
            // toward 0; otherwise it rises toward 255, and the timer stops at either end. With
            // step 50 from 255: 205, 155, 105, 55, 5, then 0 because 50 ≥ 5. Rising from 0: 50 …
            // 200, 250, then 255.
            if (state_ & kUiStateHot) {
                if (fadeStep_ >= fadeAlpha_) {
                    fadeAlpha_ = 0;
                    if (manager_) {
                        manager_->KillTimer(this, kFadeTimer);
                    }
                } else {
                    fadeAlpha_ = static_cast<uint8_t>(fadeAlpha_ - fadeStep_);
                }
            } else {
                if (fadeAlpha_ >= 255 - fadeStep_) {
                    fadeAlpha_ = 255;
                    if (manager_) {
                        manager_->KillTimer(this, kFadeTimer);
                    }
                } else {
                    fadeAlpha_ = static_cast<uint8_t>(fadeAlpha_ + fadeStep_);
                }
            }
            Repaint();
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

void CButtonUI::SetImage(UiDrawInfo& info, const std::wstring& description)
{
    // Skips reloading when the description is unchanged and its image is already loaded.
    if (info.description == description && info.image) {
        return;
    }
    info.SetDescription(description);
    Repaint();
}

// Loads one strip of five equal frames, in the order normal, pushed, hot, focused and disabled. A
// 500×40 strip gives 100-wide frames, so the hot frame's source is {200, 0, 300, 40}. A floating
// button with no fixed size takes the size of one frame.
void CButtonUI::SetFiveStatusImage(const std::wstring& description)
{
    UiDrawInfo* slots[] = {&normalImage_, &pushedImage_, &hotImage_, &focusedImage_, &disabledImage_};
    for (UiDrawInfo* slot : slots) {
        slot->SetDescription(description);
        CUIRender::PaintImageDesc(nullptr, manager_, rect_, rect_, *slot);  // loads without drawing
    }
    if (const UiImage* image = normalImage_.image.get()) {
        const int w = image->width / 5;
        const int h = image->height;
        for (int i = 0; i < 5; ++i) {
            slots[i]->source = {w * i, 0, w * (i + 1), h};
        }
        if (floating_ && fixedSize_.cx == 0 && fixedSize_.cy == 0) {
            SetFixedWidth(w);
            SetFixedHeight(h);
        }
    }
    Repaint();
}

void CButtonUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"normalimage") {
        SetNormalImage(value);
    } else if (name == L"hotimage") {
        SetHotImage(value);
    } else if (name == L"pushedimage") {
        SetPushedImage(value);
    } else if (name == L"focusedimage") {
        SetFocusedImage(value);
    } else if (name == L"disabledimage") {
        SetDisabledImage(value);
    } else if (name == L"foreimage") {
        SetForeImage(value);
    } else if (name == L"hotforeimage") {
        SetHotForeImage(value);
    } else if (name == L"fivestatusimage") {
        SetFiveStatusImage(value);
    } else if (name == L"fadedelta") {
        // The value is cut to 8 bits, so 300 becomes 44. A step of 0 turns fading off everywhere.
        fadeStep_ = static_cast<uint8_t>(UiValue::ReadInt(value));
    } else if (name == L"hotbkcolor") {
        hotBkColor_ = UiValue::ReadColor(value);
    } else if (name == L"pushedbkcolor") {
        pushedBkColor_ = UiValue::ReadColor(value);
    } else if (name == L"disabledbkcolor") {
        disabledBkColor_ = UiValue::ReadColor(value);
    } else if (name == L"hottextcolor") {
        hotTextColor_ = UiValue::ReadColor(value);
    } else if (name == L"pushedtextcolor") {
        pushedTextColor_ = UiValue::ReadColor(value);
    } else if (name == L"focusedtextcolor") {
        focusedTextColor_ = UiValue::ReadColor(value);
    } else {
        CLabelUI::ApplyAttribute(name, value);
    }
}

UiSize CButtonUI::MeasureDesired(UiSize available)
{
    // Without a fixed height, a button asks for its fixed width (0 when unset) and the font height
    // plus 8.
    if (fixedSize_.cy != 0) {
        return CControlUI::MeasureDesired(available);
    }
    return {fixedSize_.cx, FontHeight() + 8};
}

// Copies focus and enable state into state_ before painting, because PaintStatusImage and
// PaintButtonText choose images and colours from state_ alone.
void CButtonUI::SyncPaintFlags()
{
    if (IsFocused()) {
        state_ |= kUiStateFocused;
    } else {
        state_ &= ~kUiStateFocused;
    }
    if (!IsEnabled()) {
        state_ |= kUiStateDisabled;
    } else {
        state_ &= ~kUiStateDisabled;
    }
}

// Returns false for an empty description and parses it lazily. The fade value stays set in info
// after the call, which is why paintNormal draws the normal image through DrawFaded with 255
// whenever fading is on.
bool CButtonUI::DrawFaded(HDC dc, UiDrawInfo& info, uint8_t fade)
{
    if (info.description.empty()) {
        return false;
    }
    if (!info.parsed) {
        UiImageOps::ParseDescription(info);
    }
    info.fade = fade;
    return DrawImage(dc, info);
}

// Chooses in priority order: disabled, then pushed, then hot, then focused, then normal. A
// background colour of 0 means no fill. A status image that fails to draw falls back to the normal
// image.
void CButtonUI::PaintStatusImage(HDC dc)
{
    SyncPaintFlags();
    auto fill = [&](uint32_t color) {
        if (color != 0) {
            CUIRender::PaintColor(dc, paintRect_, Hsl(color));
        }
    };
    auto paintNormal = [&] {
        // During a fade, the hot image is drawn at 255 - alpha under the normal image at alpha, so
        // the two cross-fade.
        if (fadeStep_ != 0 && fadeAlpha_ < 255) {
            DrawFaded(dc, hotImage_, static_cast<uint8_t>(255 - fadeAlpha_));
            DrawFaded(dc, normalImage_, fadeAlpha_);
        } else if (fadeStep_ != 0) {
            DrawFaded(dc, normalImage_, 255);
        } else {
            DrawImage(dc, normalImage_);
        }
    };
    if (state_ & kUiStateDisabled) {
        fill(disabledBkColor_);
        if (!DrawImage(dc, disabledImage_)) {
            paintNormal();
        }
    } else if (state_ & kUiStatePushed) {
        fill(pushedBkColor_);
        if (!DrawImage(dc, pushedImage_)) {
            DrawImage(dc, normalImage_);
        }
        DrawImage(dc, pushedForeImage_);
    } else if (state_ & kUiStateHot) {
        fill(hotBkColor_);
        if (fadeStep_ != 0) {
            if (fadeAlpha_ > 0) {
                DrawFaded(dc, normalImage_, fadeAlpha_);
                DrawFaded(dc, hotImage_, static_cast<uint8_t>(255 - fadeAlpha_));
            } else {
                DrawFaded(dc, hotImage_, 255);
            }
        } else if (!DrawImage(dc, hotImage_)) {
            DrawImage(dc, normalImage_);
        }
        // A hot fore image, when one draws, takes the place of the ordinary fore image.
        if (DrawImage(dc, hotForeImage_)) {
            return;
        }
    } else if (!((state_ & kUiStateFocused) && DrawImage(dc, focusedImage_))) {
        paintNormal();
    }
    DrawImage(dc, foreImage_);
}

void CButtonUI::PaintButtonText(HDC dc)
{
    SyncPaintFlags();
    ResolveTextColors();
    if (text_.empty()) {
        return;
    }
    UiRect rc = rect_.Deflate(textPadding_);
    uint32_t color;
    // The text colour follows the same order: pushed, then hot, then focused, each only when set
    // to a nonzero colour, and otherwise the enabled or disabled colour.
    if ((state_ & kUiStatePushed) && pushedTextColor_ != 0) {
        color = pushedTextColor_;
    } else if ((state_ & kUiStateHot) && hotTextColor_ != 0) {
        color = hotTextColor_;
    } else if ((state_ & kUiStateFocused) && focusedTextColor_ != 0) {
        color = focusedTextColor_;
    } else {
        color = IsEnabled() ? textColor_ : disabledTextColor_;
    }
    if (showHtml_) {
        int links = 0;
        CUIRender::PaintMarkupText(dc, manager_, rc, text_, color, nullptr, nullptr, links, font_, textStyle_);
    } else {
        CUIRender::PaintText(dc, manager_, rc, text_, color, font_, textStyle_);
    }
}

void CButtonUI::PaintText(HDC dc)
{
    // PaintText only calls PaintButtonText, so COptionUI can reuse the button's text drawing while
    // masking its own state.
    PaintButtonText(dc);
}

// ---------------------------------------------------------------- COptionUI

COptionUI::~COptionUI()
{
    // Leaves the host's option group so the group list keeps no pointer to a destroyed option.
    if (!group_.empty() && manager_) {
        manager_->RemoveOptionGroup(group_, this);
    }
}

void* COptionUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Option" ? this : CButtonUI::QueryFacet(tag);
}

bool COptionUI::Trigger()
{
    if (!CButtonUI::Trigger()) {
        return false;
    }
    // A grouped option stays selected when clicked again; a lone one toggles.
    Select(!group_.empty() ? true : !selected_, true);
    return true;
}

void COptionUI::Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize)
{
    CButtonUI::Attach(manager, parent, initialize);
    // Joins the group only on an initializing attach with a host present.
    if (initialize && !group_.empty() && manager_) {
        manager_->AddOptionGroup(group_, this);
    }
}

void COptionUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        // A disabled option keeps only its selected bit.
        state_ = selected_ ? kUiStateSelected : 0;
    }
}

void COptionUI::SetGroup(const std::wstring& group)
{
    if (group == group_) {
        return;
    }
    // Moves the option from its old host group to the new one; an empty name means no group.
    if (manager_ && !group_.empty()) {
        manager_->RemoveOptionGroup(group_, this);
    }
    group_ = group;
    if (manager_ && !group_.empty()) {
        manager_->AddOptionGroup(group_, this);
    }
    Select(selected_, true);
}

void COptionUI::Select(bool selected, bool notify)
{
    // Returning when nothing changes also ends the recursion when other members of the group are
    // deselected.
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    if (selected_) {
        state_ |= kUiStateSelected;
    } else {
        state_ &= ~kUiStateSelected;
    }
    if (manager_) {
        if (!group_.empty()) {
            // A grouped option that becomes deselected only repaints and sends no notification, so
            // in a group only the newly selected option reports "selectchanged".
            if (!selected_) {
                Repaint();
                return;
            }
            // Deselects every other member of the group, passing on the notify argument.
            if (auto* list = manager_->GetOptionGroup(group_)) {
                const std::vector<CControlUI*> others = *list;  // deselecting may edit the list
                for (CControlUI* other : others) {
                    if (other == this) {
                        continue;
                    }
                    if (auto* option = static_cast<COptionUI*>(other->QueryFacet(L"Option"))) {
                        option->Select(false, notify);
                    }
                }
            }
        }
        if (notify) {
            manager_->SendNotification(this, L"selectchanged");
        }
    }
    Repaint();
}

void COptionUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"group") {
        SetGroup(value);
    } else if (name == L"selected") {
        Select(UiValue::ReadBool(value), true);
    } else if (name == L"selectedimage") {
        SetImage(selectedImage_, value);
    } else if (name == L"selectedhotimage") {
        SetImage(selectedHotImage_, value);
    } else if (name == L"foreimage") {
        SetImage(optionForeImage_, value);
    } else if (name == L"selectedbkcolor") {
        selectedBkColor_ = UiValue::ReadColor(value);
    } else if (name == L"selectedtextcolor") {
        selectedTextColor_ = UiValue::ReadColor(value);
    } else {
        CButtonUI::ApplyAttribute(name, value);
    }
}

// A selected option draws its selected-hot image while hot, else its selected image, else its
// selected background colour. When none of these applies it paints as a button, with the pushed
// bit hidden so an option never shows a pushed look. The bit is put back afterwards so input
// handling still sees it.
void COptionUI::PaintStatusImage(HDC dc)
{
    bool done = false;
    if (selected_) {
        if (((state_ & kUiStateHot) && DrawImage(dc, selectedHotImage_)) || DrawImage(dc, selectedImage_)) {
            done = true;
        } else if (selectedBkColor_ != 0) {
            CUIRender::PaintColor(dc, paintRect_, Hsl(selectedBkColor_));
            done = true;
        }
    }
    if (!done) {
        const int pushed = state_ & kUiStatePushed;
        state_ &= ~kUiStatePushed;
        CButtonUI::PaintStatusImage(dc);
        state_ |= pushed;
    }
    DrawImage(dc, optionForeImage_);
}

void COptionUI::PaintText(HDC dc)
{
    // An unselected option draws its text as a button, again with the pushed bit hidden for the
    // call and then put back.
    if (!selected_) {
        const int pushed = state_ & kUiStatePushed;
        state_ &= ~kUiStatePushed;
        PaintButtonText(dc);
        state_ |= pushed;
        return;
    }
    ResolveTextColors();
    if (text_.empty()) {
        return;
    }
    // The disabled colour wins, then the selected colour when it is nonzero, then the normal text
    // colour.
    const uint32_t color = !IsEnabled()              ? disabledTextColor_
                           : selectedTextColor_ != 0 ? selectedTextColor_
                                                     : textColor_;
    UiRect rc = rect_.Deflate(textPadding_);
    if (showHtml_) {
        int links = 0;
        CUIRender::PaintMarkupText(dc, manager_, rc, text_, color, nullptr, nullptr, links, font_, textStyle_);
    } else {
        CUIRender::PaintText(dc, manager_, rc, text_, color, font_, textStyle_);
    }
}

void* CCheckBoxUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"CheckBox" ? this : COptionUI::QueryFacet(tag);
}

// ---------------------------------------------------------------- CProgressUI

CProgressUI::CProgressUI()
{
    // A progress bar is 12 pixels high by default, with one line of centred text.
    textStyle_ = DT_CENTER | DT_SINGLELINE;
    fixedSize_.cy = 12;
}

void* CProgressUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Progress" ? this : CLabelUI::QueryFacet(tag);
}

void CProgressUI::SetHorizontal(bool horizontal)
{
    if (horizontal_ == horizontal) {
        return;
    }
    horizontal_ = horizontal;
    Repaint();
}

void CProgressUI::SetMinValue(int value)
{
    min_ = value;
    Repaint();
}

void CProgressUI::SetMaxValue(int value)
{
    max_ = value;
    Repaint();
}

void CProgressUI::SetValue(int value)
{
    // The maximum is applied before the minimum, so when min exceeds max the minimum wins: min 10,
    // max 5 and value 7 give min(7, 5) = 5, then 10.
    value_ = std::min(value, max_);
    if (value_ < min_) {
        value_ = min_;
    }
    Repaint();
}

void CProgressUI::SetForeImage(const std::wstring& description)
{
    if (foreImage_.description == description && foreImage_.image) {
        return;
    }
    foreImage_.SetDescription(description);
    Repaint();
}

void CProgressUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"foreimage") {
        SetForeImage(value);
    } else if (name == L"hor") {
        SetHorizontal(UiValue::ReadBool(value));
    } else if (name == L"min") {
        SetMinValue(UiValue::ReadInt(value));
    } else if (name == L"max") {
        SetMaxValue(UiValue::ReadInt(value));
    } else if (name == L"value") {
        SetValue(UiValue::ReadInt(value));
    } else {
        CLabelUI::ApplyAttribute(name, value);
    }
}

void CProgressUI::PaintStatusImage(HDC dc)
{
    // Makes the range at least one wide before clamping, since std::clamp needs min_ ≤ max_. The
    // fixed values are kept in the members.
    if (min_ >= max_) {
        max_ = UiAdd(min_, 1);
    }
    value_ = std::clamp(value_, min_, max_);
    if (foreImage_.description.empty()) {
        return;
    }
    if (!foreImage_.parsed) {
        UiImageOps::ParseDescription(foreImage_);  // a "dest" in the text is read once, here
    }
    const int64_t w = rect_.Width();
    const int64_t h = rect_.Height();
    // The range is computed in 64 bits so that max_ - min_ cannot overflow int.
    const int64_t range = static_cast<int64_t>(max_) - min_;
    if (range <= 0) {
        return;  // min_ is the largest int: nothing sensible to show
    }
    if (horizontal_) {
        // The bar width grows with the value. With width 200, min 0, max 100 and value 25, dest is
        // {0, 0, 50, h}.
        foreImage_.dest = {0, 0, UiSaturate(w * (static_cast<int64_t>(value_) - min_) / range), UiSaturate(h)};
    } else {
        // A vertical bar fills from the bottom. With height 100, max 100 and value 25, the top is
        // 100 × 75 / 100 = 75, so the lower quarter is filled.
        foreImage_.dest = {0, UiSaturate(h * (static_cast<int64_t>(max_) - value_) / range), UiSaturate(w),
                           UiSaturate(h)};
    }
    DrawImage(dc, foreImage_);
}
