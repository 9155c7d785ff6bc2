#include "toolkit/host/host_fonts_win32.h"

#include "toolkit/core/ui_scale.h"
#include "toolkit/host/ui_window_host_win32.h"

namespace {

// A font of size pixels at 100 %, made for dpi (the info keeps the 100 %
// size); measured when its metrics are first asked for.
UiFontInfo MakeFont(const std::wstring& face, int size, bool bold, bool underline, bool italic,
                    int dpi = UiScale::kBaseDpi)
{
    UiFontInfo info;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -UiScale::Px(size, dpi);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfItalic = italic ? TRUE : FALSE;
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    info.owner = std::make_shared<UiMadeFont>(CreateFontIndirectW(&lf));
    info.font = info.owner->handle.get();
    info.face = face;
    info.size = size;
    info.bold = bold;
    info.underline = underline;
    info.italic = italic;
    return info;
}

// The shared default font, first built from the system's default GUI font.
UiFontInfo& SharedDefaultFont()
{
    static UiFontInfo font = [] {
        LOGFONTW lf{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        return MakeFont(lf.lfFaceName, -lf.lfHeight, lf.lfWeight > 699, lf.lfUnderline != 0, lf.lfItalic != 0);
    }();
    return font;
}

// Fonts declared shared: every window finds them by id (its own fonts first).
std::map<int, UiFontInfo>& SharedFonts()
{
    static std::map<int, UiFontInfo> fonts;
    return fonts;
}

}  // namespace

CHostFonts::CHostFonts(CWindowHostUI& host) : m_Host(host), m_Default(SharedDefaultFont()) {}

HFONT CHostFonts::Add(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic, bool shared)
{
    UiFontInfo info = MakeFont(face, size, bold, underline, italic, m_Host.GetDpi());
    if (!info.font) {
        return nullptr;
    }
    (shared ? SharedFonts() : m_Fonts)[id] = info;
    return info.font;
}

void CHostFonts::SetDefault(const std::wstring& face, int size, bool bold, bool underline, bool italic, bool shared)
{
    UiFontInfo info = MakeFont(face, size, bold, underline, italic, m_Host.GetDpi());
    if (!info.font) {
        return;
    }
    m_Default = info;
    m_OwnDefault = true;
    if (shared) {
        SharedDefaultFont() = info;  // for the windows made from now on
    }
}

void CHostFonts::Rescale()
{
    // Whoever still holds an old font keeps it until they let go.
    auto remake = [this](UiFontInfo& font) {
        UiFontInfo made = MakeFont(font.face, font.size, font.bold, font.underline, font.italic, m_Host.GetDpi());
        if (made.font) {
            font = made;
        }
    };
    for (auto& [id, font] : m_Fonts) {
        remake(font);
    }
    if (m_OwnDefault) {
        remake(m_Default);
    }
}

const UiFontInfo& CHostFonts::Get(int id) const
{
    auto it = m_Fonts.find(id);
    if (it != m_Fonts.end()) {
        return it->second;
    }
    auto shared = SharedFonts().find(id);
    return shared == SharedFonts().end() ? m_Default : shared->second;
}

int CHostFonts::FindOrAdd(const std::wstring& face, int size, bool bold, bool underline, bool italic)
{
    for (const auto& [id, f] : m_Fonts) {
        if (f.face == face && f.size == size && f.bold == bold && f.underline == underline && f.italic == italic) {
            return id;
        }
    }
    int id = 100000;
    while (m_Fonts.count(id)) {
        ++id;
    }
    return Add(id, face, size, bold, underline, italic, false) ? id : -1;
}
