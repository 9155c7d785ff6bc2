// The window host's font and image tables (its own and the shared ones) and
// the colour adjustment applied to its images.
#include "toolkit/host/ui_window_host_win32.h"

#include <algorithm>

#include "toolkit/core/ui_scale.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/host_shared_win32.h"

namespace {

// A font of size pixels at 100 %, made for dpi (the info keeps the 100 % size).
UiFontInfo MakeFont(HDC dc, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                    int dpi = UiScale::kBaseDpi)
{
    // info.size keeps the 100 % size while lfHeight is scaled to dpi, so RescaleFonts can remake
    // the font at a new dpi. A negative lfHeight asks for the character height.
    UiFontInfo info;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -UiScale::Px(size, dpi);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfItalic = italic ? TRUE : FALSE;
    // At most LF_FACESIZE characters are copied, terminator included, so a longer face name is cut
    // short.
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    // The shared owner keeps the handle alive while any copy of the info exists.
    info.owner = std::make_shared<UiGdiFont>(CreateFontIndirectW(&lf));
    info.font = info.owner->get();
    info.face = face;
    info.size = size;
    info.bold = bold;
    info.underline = underline;
    info.italic = italic;
    // On failure font is null and the metrics stay zeroed. Measuring uses dc, or the screen DC,
    // which is released again afterwards.
    if (info.font) {
        HDC measure = dc ? dc : GetDC(nullptr);
        {
            // Scoped, so the font is deselected before a screen DC is released.
            UiSelection selected(measure, info.font);
            GetTextMetricsW(measure, &info.metrics);
        }
        if (!dc) {
            ReleaseDC(nullptr, measure);
        }
    }
    return info;
}

}  // namespace

// The shared default font, built from the system's default GUI font.
UiFontInfo& UiHostShared::SharedDefaultFont()
{
    static UiFontInfo font = [] {
        LOGFONTW lf{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        // -lfHeight makes the stock height a positive size, and a weight above 699 counts as bold
        // (FW_BOLD is 700).
        return MakeFont(nullptr, lf.lfFaceName, -lf.lfHeight, lf.lfWeight > 699, lf.lfUnderline != 0, lf.lfItalic != 0);
    }();
    return font;
}

namespace {

// Fonts declared shared: every window finds them by id (its own fonts first).
std::map<int, UiFontInfo>& SharedFonts()
{
    // Function-local statics, made on first use and shared by every host in the process.
    static std::map<int, UiFontInfo> fonts;
    return fonts;
}

std::map<std::wstring, std::shared_ptr<UiImage>>& SharedImages()
{
    static std::map<std::wstring, std::shared_ptr<UiImage>> images;
    return images;
}

}  // namespace

using UiHostShared::SharedDefaultFont;

void CWindowHostUI::SetHsl(bool enabled, int hue, int saturation, int lightness)
{
    m_HslEnabled = enabled;
    // Hue is clamped to 0..360, saturation and lightness to 0..200. Only images with stored
    // originals are recoloured, with 180, 100, 100 when disabled. Shared images are untouched.
    m_Hue = std::clamp(hue, 0, 360);
    m_Saturation = std::clamp(saturation, 0, 200);
    m_Lightness = std::clamp(lightness, 0, 200);
    for (auto& [name, image] : m_Images) {
        if (!image->original.empty() || enabled) {
            if (!image->original.empty()) {
                CUIRender::AdjustImageHsl(*image, enabled ? m_Hue : 180, enabled ? m_Saturation : 100,
                                          enabled ? m_Lightness : 100);
            }
        }
    }
    if (m_Root) {
        m_Root->Repaint();
    }
}

uint32_t CWindowHostUI::AdjustHsl(uint32_t color) const
{
    return m_HslEnabled ? UiImageOps::AdjustColorHsl(color, m_Hue, m_Saturation, m_Lightness) : color;
}

// Fonts.

HFONT CWindowHostUI::AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                             bool shared)
{
    // Made at the window's dpi. A failure leaves the tables unchanged and returns null.
    UiFontInfo info = MakeFont(m_WindowDc, face, size, bold, underline, italic, m_Dpi);
    if (!info.font) {
        return nullptr;
    }
    // A replaced font goes when nothing holds it any more.
    (shared ? SharedFonts() : m_Fonts)[id] = info;
    return info.font;
}

void CWindowHostUI::SetDefaultFont(const std::wstring& face, int size, bool bold, bool underline, bool italic,
                                   bool shared)
{
    UiFontInfo info = MakeFont(m_WindowDc, face, size, bold, underline, italic, m_Dpi);
    if (!info.font) {
        return;
    }
    // m_OwnDefaultFont makes RescaleFonts remake this font. A shared default only changes later
    // windows; existing hosts keep their copies.
    m_DefaultFont = info;
    m_OwnDefaultFont = true;
    if (shared) {
        SharedDefaultFont() = info;  // for the windows made from now on
    }
}

void CWindowHostUI::RescaleFonts()
{
    // Whoever still holds an old font keeps it until they let go.
    auto remake = [this](UiFontInfo& font) {
        // Remade from the 100 % size at the current m_Dpi; a failure keeps the old font. Shared
        // fonts are not rescaled here.
        UiFontInfo made = MakeFont(m_WindowDc, font.face, font.size, font.bold, font.underline, font.italic, m_Dpi);
        if (made.font) {
            font = made;
        }
    };
    for (auto& [id, font] : m_Fonts) {
        remake(font);
    }
    if (m_OwnDefaultFont) {
        remake(m_DefaultFont);
    }
}

HFONT CWindowHostUI::GetFont(int id)
{
    return GetFontInfo(id).font;
}

const UiFontInfo& CWindowHostUI::GetFontInfo(int id)
{
    // Own fonts come first, then shared ones, then the default, so an unknown id still gets a
    // font.
    auto it = m_Fonts.find(id);
    if (it != m_Fonts.end()) {
        return it->second;
    }
    auto shared = SharedFonts().find(id);
    return shared == SharedFonts().end() ? m_DefaultFont : shared->second;
}

int CWindowHostUI::FindOrAddFont(const std::wstring& face, int size, bool bold, bool underline, bool italic)
{
    // Only this window's fonts are searched. New ids start at 100000 and take the first free one,
    // so 100002 when 100000 and 100001 are taken. The result is -1 when the font cannot be made.
    for (const auto& [id, f] : m_Fonts) {
        if (f.face == face && f.size == size && f.bold == bold && f.underline == underline && f.italic == italic) {
            return id;
        }
    }
    int id = 100000;
    while (m_Fonts.count(id)) {
        ++id;
    }
    return AddFont(id, face, size, bold, underline, italic) ? id : -1;
}

// Images.

std::shared_ptr<const UiImage> CWindowHostUI::GetImage(const std::wstring& name)
{
    auto it = m_Images.find(name);
    if (it != m_Images.end()) {
        return it->second;
    }
    auto shared = SharedImages().find(name);
    return shared == SharedImages().end() ? nullptr : shared->second;
}

std::shared_ptr<const UiImage> CWindowHostUI::GetImageEx(const std::wstring& name, const std::wstring& type,
                                                         bool hasMask, uint32_t mask, bool hsl, int turns)
{
    std::wstring file;
    std::shared_ptr<const UiImage> image = FindOrLoadImage(name, type, hasMask, mask, hsl, file);
    // Normalised to 0..3, negatives included: -1 becomes 3 and 5 becomes 1.
    turns = (turns % 4 + 4) % 4;
    if (!image || turns == 0) {
        return image;
    }
    // Kept under the file it came from and the turn.
    const std::wstring key = file + L"|turned " + std::to_wstring(turns);
    // The turned image is cached in this window's table under the file actually found plus the
    // turn count.
    if (auto found = GetImage(key)) {
        return found;
    }
    // A failed turn returns null and caches nothing.
    std::shared_ptr<UiImage> turned = CUIRender::TurnedImage(*image, turns);
    if (turned) {
        m_Images[key] = turned;
    }
    return turned;
}

std::shared_ptr<const UiImage> CWindowHostUI::FindOrLoadImage(const std::wstring& name, const std::wstring& type,
                                                              bool hasMask, uint32_t mask, bool hsl, std::wstring& file)
{
    // Files come in renderings per scale; resources and colours in one. At
    // 100 % only the image itself is looked for: a missing one does not send
    // the window into the other scales' archives.
    const std::vector<int> scales =
        type.empty() && m_Dpi > UiScale::kBaseDpi ? UiScale::ImageScaleOrder(m_Dpi) : std::vector<int>{100};
    for (const int scale : scales) {
        // file ends as the last name tried, and callers key on it.
        file = UiScale::ImageVariantName(name, scale);
        if (auto found = GetImage(file)) {
            return found;
        }
        // An empty name gets no load attempt.
        if (name.empty()) {
            return nullptr;
        }
        // Missing variants are remembered and skipped later. The 100 % name is never recorded, so
        // it is always retried.
        if (scale != 100 && m_MissingVariants.count(file)) {
            continue;
        }
        std::shared_ptr<UiImage> image = CUIRender::LoadUiImage(file, type, hasMask, mask);
        if (!image) {
            if (scale != 100) {
                m_MissingVariants.insert(file);
            }
            continue;
        }
        image->scale = scale;
        if (hsl) {
            // With hsl, the unadjusted pixels are kept in original for SetHsl. The count is
            // computed in size_t so the multiplication cannot overflow int.
            const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
            image->original.assign(image->pixels, image->pixels + count);
            if (m_HslEnabled) {
                CUIRender::AdjustImageHsl(*image, m_Hue, m_Saturation, m_Lightness);
            }
        }
        // Cached under the variant's file name, so GetImage(file) finds it first next time.
        m_Images[file] = image;
        return image;
    }
    return nullptr;
}

std::shared_ptr<const UiImage> CWindowHostUI::AddImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                       uint32_t mask, bool shared)
{
    if (name.empty()) {
        return nullptr;
    }
    // Loaded under name itself, with no scale variants.
    std::shared_ptr<UiImage> image = CUIRender::LoadUiImage(name, type, hasMask, mask);
    if (!image) {
        return nullptr;
    }
    // Whoever draws the previous image keeps it until they let go.
    (shared ? SharedImages() : m_Images)[name] = image;
    return image;
}

void CWindowHostUI::RemoveAllImages()
{
    // Missing variants are forgotten too, so they are tried again. Shared images stay.
    m_Images.clear();
    m_MissingVariants.clear();
}

std::vector<std::pair<std::wstring, std::shared_ptr<const UiImage>>> CWindowHostUI::LoadedImages() const
{
    // A snapshot of this window's own images only; the pointers share ownership with the table.
    return {m_Images.begin(), m_Images.end()};
}
