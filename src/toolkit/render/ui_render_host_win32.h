#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/core/ui_geometry.h"
#include "toolkit/core/ui_image.h"
#include "toolkit/render/ui_gdi_win32.h"

// A font made for a window, and its metrics once somebody asked for them.
struct UiMadeFont {
    explicit UiMadeFont(HFONT made) : handle(made) {}
    UiGdiFont handle;
    std::optional<TEXTMETRICW> metrics;
};

// A font of a window's table. Copies share the font, which is deleted when
// the last copy goes.
struct UiFontInfo {
    HFONT font = nullptr;
    std::shared_ptr<UiMadeFont> owner;
    std::wstring face;
    int size = 0;  // in pixels at 100 %
    bool bold = false;
    bool underline = false;
    bool italic = false;

    // The font's metrics, measured on the screen the first time they are
    // asked for: measuring makes the system load the font's file, which a
    // font nobody draws with until a later page need not cost at start-up.
    // Zeros for a font that could not be made.
    const TEXTMETRICW& Metrics() const;
};

// What drawing asks of the window it draws for: the window's display scale,
// its fonts and images, the colours of links and where the mouse is. The
// window host is one: it derives from this and says, once, where each answer
// comes from, so that drawing knows the window only through this.
class UiRenderHost {
public:
    UiRenderHost(const UiRenderHost&) = delete;
    UiRenderHost& operator=(const UiRenderHost&) = delete;

    // Display scale: the window's dots per inch (96 is 100 %).
    int GetDpi() const { return m_Dpi; }
    uint32_t GetLinkFontColor() const { return m_LinkFontColor; }
    uint32_t GetLinkHoverFontColor() const { return m_LinkHoverFontColor; }
    // The background of selected text.
    uint32_t GetSelectedColor() const { return m_SelectedColor; }
    // The mouse in client coordinates (x < 0 when it is outside the window).
    UiPoint GetMousePos() const { return m_RenderSource.mousePosition(); }

    // Fonts by id (an unknown id gives the default font), and the id of a
    // font made from a face and style, added when the table has none.
    HFONT GetFont(int id) const { return m_RenderSource.font(id).font; }
    const UiFontInfo& GetFontInfo(int id) const { return m_RenderSource.font(id); }
    int FindOrAddFont(const std::wstring& face, int size, bool bold, bool underline, bool italic)
    {
        return m_RenderSource.findOrAddFont(face, size, bold, underline, italic);
    }

    // An image by name, loaded as type with its mask, shift and turns the
    // first time it is asked for; null when it cannot be loaded.
    std::shared_ptr<const UiImage> GetImageEx(const std::wstring& name, const std::wstring& type, bool hasMask = false,
                                              uint32_t mask = 0, bool hsl = false, int turns = 0)
    {
        return m_RenderSource.image(name, type, hasMask, mask, hsl, turns);
    }

protected:
    UiRenderHost() = default;
    ~UiRenderHost() = default;

    // Where the answers above come from; the deriving window fills it in
    // before it draws anything.
    struct RenderSource {
        std::function<UiPoint()> mousePosition;
        std::function<const UiFontInfo&(int id)> font;
        std::function<int(const std::wstring& face, int size, bool bold, bool underline, bool italic)> findOrAddFont;
        std::function<std::shared_ptr<const UiImage>(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                     uint32_t mask, bool hsl, int turns)>
            image;
    };
    RenderSource m_RenderSource;
    int m_Dpi = 96;
    uint32_t m_LinkFontColor = 0;
    uint32_t m_LinkHoverFontColor = 0;
    uint32_t m_SelectedColor = 0;
};
