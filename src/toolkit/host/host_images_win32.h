#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/ui_image.h"

class CWindowHostUI;

// The image table of one window host, and the colour adjustment (hue,
// saturation, lightness) applied to the images registered for it. Images
// are loaded once per name (per process when shared). Callers share an
// image with the table: adding a name again replaces the entry, and the old
// image lives on while anyone still holds it. Above 100 % a file image comes
// from its rendering for the host's scale ("name@2x.png", see
// UiScale::ImageScaleOrder) when the skin has one; UiImage::scale tells.
class CHostImages {
public:
    // Part of host, which owns it and outlives it.
    explicit CHostImages(CWindowHostUI& host) : m_Host(host) {}
    CHostImages(const CHostImages&) = delete;
    CHostImages& operator=(const CHostImages&) = delete;

    // The image kept under name (this host's, else a shared one); null when
    // none is.
    std::shared_ptr<const UiImage> Get(const std::wstring& name) const;
    // The image name stands for at the host's scale, loaded when missing
    // (registered for the colour adjustment when hsl), turned turns quarter
    // turns clockwise (kept apart from the image as loaded); null when it
    // cannot be loaded.
    std::shared_ptr<const UiImage> GetEx(const std::wstring& name, const std::wstring& type, bool hasMask,
                                         uint32_t mask, bool hsl, int turns);
    // Loads name as it is (no rendering for the scale) and keeps it, in the
    // shared table when shared; null, and nothing replaced, when it cannot
    // be loaded.
    std::shared_ptr<const UiImage> Add(const std::wstring& name, const std::wstring& type, bool hasMask, uint32_t mask,
                                       bool shared);
    // Forgets this host's images and the renderings found missing.
    void Clear();
    // This host's images loaded so far, by the file they came from.
    std::vector<std::pair<std::wstring, std::shared_ptr<const UiImage>>> Loaded() const;

    // Sets the colour adjustment (clamped to hue 0..360, saturation and
    // lightness 0..200) and applies it to the registered images; disabled,
    // they get their own colours back.
    void SetHsl(bool enabled, int hue, int saturation, int lightness);
    // True while the colour adjustment applies.
    bool IsHslEnabled() const { return m_HslEnabled; }
    // color adjusted as the images are (unchanged while disabled).
    uint32_t AdjustHsl(uint32_t color) const;

private:
    // The image name stands for at the host's scale, found or loaded; file
    // receives the name it is kept under.
    std::shared_ptr<const UiImage> FindOrLoad(const std::wstring& name, const std::wstring& type, bool hasMask,
                                              uint32_t mask, bool hsl, std::wstring& file);

    CWindowHostUI& m_Host;
    std::map<std::wstring, std::shared_ptr<UiImage>> m_Images;
    // Renderings for other scales found missing, so they are not looked for again.
    std::set<std::wstring> m_MissingVariants;
    bool m_HslEnabled = false;
    int m_Hue = 180;
    int m_Saturation = 100;
    int m_Lightness = 100;
};
