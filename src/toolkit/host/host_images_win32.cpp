/*
 * Keeps a window host's images in a per-host map and in a process-wide map from SharedImages, and
 * looks names up in the host's map first. GetEx resolves a name through FindOrLoad, which at high
 * DPI tries the renderings in UiScale::ImageScaleOrder, loads the first one present and remembers
 * absent ones in m_MissingVariants. When the image takes part in the colour adjustment, FindOrLoad
 * also saves its unadjusted pixels in original. Turned copies are cached under their own keys.
 * SetHsl later recolours every cached image that has saved pixels, and Clear empties only the
 * per-host state, never the shared map.
 */
#include "toolkit/host/host_images_win32.h"

#include <algorithm>

#include "toolkit/core/ui_scale.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

// A function-local static, so the map is built on first use and the same one serves every host in
// the process.
std::map<std::wstring, std::shared_ptr<UiImage>>& SharedImages()
{
    static std::map<std::wstring, std::shared_ptr<UiImage>> images;
    return images;
}

}  // namespace

void CHostImages::SetHsl(bool enabled, int hue, int saturation, int lightness)
{
    m_HslEnabled = enabled;
    // Out-of-range values are pinned rather than rejected: a hue of 400 becomes 360 and a
    // saturation of -5 becomes 0.
    m_Hue = std::clamp(hue, 0, 360);
    m_Saturation = std::clamp(saturation, 0, 200);
    m_Lightness = std::clamp(lightness, 0, 200);
    // Only images with saved original pixels are recoloured. When disabled, 180/100/100 is passed:
    // the values the fields start with, which the header says restores the images' own colours.
    for (auto& [name, image] : m_Images) {
        if (!image->original.empty()) {
            CUIRender::AdjustImageHsl(*image, enabled ? m_Hue : 180, enabled ? m_Saturation : 100,
                                      enabled ? m_Lightness : 100);
        }
    }
}

uint32_t CHostImages::AdjustHsl(uint32_t color) const
{
    // While disabled, the colour comes back as it was, without calling the adjuster.
    return m_HslEnabled ? UiImageOps::AdjustColorHsl(color, m_Hue, m_Saturation, m_Lightness) : color;
}

std::shared_ptr<const UiImage> CHostImages::Get(const std::wstring& name) const
{
    auto it = m_Images.find(name);
    if (it != m_Images.end()) {
        return it->second;
    }
    // A shared image is reached only when this host has no entry under the same name, so a host
    // entry hides a shared one.
    auto shared = SharedImages().find(name);
    return shared == SharedImages().end() ? nullptr : shared->second;
}

std::shared_ptr<const UiImage> CHostImages::GetEx(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                  uint32_t mask, bool hsl, int turns)
{
    std::wstring file;
    std::shared_ptr<const UiImage> image = FindOrLoad(name, type, hasMask, mask, hsl, file);
    // Normalises any count, negative included, to 0..3: -1 gives (-1 + 4) % 4 = 3 quarter turns,
    // and 5 gives 1.
    turns = (turns % 4 + 4) % 4;
    // A failed load or no turn returns the loaded image itself, so turns that are multiples of 4
    // share it.
    if (!image || turns == 0) {
        return image;
    }
    // Kept under the file it came from and the turn.
    const std::wstring key = file + L"|turned " + std::to_wstring(turns);
    // The key is built from the rendering's file name, not the requested name, so the 100 % and
    // 200 % renderings get separate turned copies.
    if (auto found = Get(key)) {
        return found;
    }
    std::shared_ptr<UiImage> turned = CUIRender::TurnedImage(*image, turns);
    // A failed turn is not cached, so the next call tries again; null is returned.
    if (turned) {
        m_Images[key] = turned;
    }
    return turned;
}

std::shared_ptr<const UiImage> CHostImages::FindOrLoad(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                       uint32_t mask, bool hsl, std::wstring& file)
{
    // Files come in renderings per scale; resources and colours in one. At
    // 100 % only the image itself is looked for: a missing one does not send
    // the window into the other scales' archives.
    const int dpi = m_Host.GetDpi();
    // Only a file image (empty type) above the base DPI tries several renderings; at or below the
    // base DPI, or for a resource type, the list is just {100}.
    const std::vector<int> scales =
        type.empty() && dpi > UiScale::kBaseDpi ? UiScale::ImageScaleOrder(dpi) : std::vector<int>{100};
    for (const int scale : scales) {
        // file always holds the last name tried, so on success it is the key the image is kept
        // under.
        file = UiScale::ImageVariantName(name, scale);
        if (auto found = Get(file)) {
            return found;
        }
        // An empty name can still match a cached entry in the lookup above but is never loaded.
        if (name.empty()) {
            return nullptr;
        }
        // A rendering for another scale already found missing is skipped without a load attempt. A
        // missing 100 % file is never recorded, so it is attempted again on every call.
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
        // Records which rendering was found, so callers can size it against the host's scale.
        image->scale = scale;
        if (hsl) {
            // Multiplied as size_t so large dimensions don't overflow int. original keeps the
            // untouched pixels that SetHsl later recolours from.
            const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
            image->original.assign(image->pixels, image->pixels + count);
            // While the adjustment is off, the pixels stay as loaded; SetHsl recolours them from
            // original when it is switched on.
            if (m_HslEnabled) {
                CUIRender::AdjustImageHsl(*image, m_Hue, m_Saturation, m_Lightness);
            }
        }
        // Kept under the rendering's file name, so a later lookup of the same rendering finds it
        // at the Get above.
        m_Images[file] = image;
        return image;
    }
    return nullptr;
}

// Unlike FindOrLoad, it never saves original pixels, so SetHsl leaves images added here unchanged.
std::shared_ptr<const UiImage> CHostImages::Add(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                uint32_t mask, bool shared)
{
    if (name.empty()) {
        return nullptr;
    }
    // A failed load returns before either map is touched, so an existing entry under name stays.
    std::shared_ptr<UiImage> image = CUIRender::LoadUiImage(name, type, hasMask, mask);
    if (!image) {
        return nullptr;
    }
    // Whoever draws the previous image keeps it until they let go.
    (shared ? SharedImages() : m_Images)[name] = image;
    return image;
}

void CHostImages::Clear()
{
    // Shared images survive; only this host's entries, turned copies included, and the
    // missing-rendering memory go.
    m_Images.clear();
    m_MissingVariants.clear();
}

std::vector<std::pair<std::wstring, std::shared_ptr<const UiImage>>> CHostImages::Loaded() const
{
    // Includes turned copies under their "file|turned n" keys, and no shared images.
    return {m_Images.begin(), m_Images.end()};
}
