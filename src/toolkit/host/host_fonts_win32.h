#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "toolkit/render/ui_gdi_win32.h"
#include "toolkit/render/ui_render_host_win32.h"

class CWindowHostUI;

// The font table of one window host: fonts kept by id and made at the
// host's display scale. An unknown id gives the default font. Fonts declared
// shared are found by every window (after its own), and a shared default
// font is the default of the windows made after it.
class CHostFonts {
public:
    // Part of host, which owns it and outlives it. Starts with the process's
    // shared default font.
    explicit CHostFonts(CWindowHostUI& host);
    CHostFonts(const CHostFonts&) = delete;
    CHostFonts& operator=(const CHostFonts&) = delete;

    // Makes a font and keeps it under id (in the shared table when shared),
    // replacing the one there; null, and nothing kept, when the system
    // cannot make it. Whoever holds the replaced font keeps it until they
    // let go.
    HFONT Add(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic, bool shared);
    // Makes the default font (for the windows made from now on too, when
    // shared); nothing changes when the system cannot make it.
    void SetDefault(const std::wstring& face, int size, bool bold, bool underline, bool italic, bool shared);
    // The font of id: this host's, else a shared one, else the default.
    const UiFontInfo& Get(int id) const;
    // The id of a font of this host with that description, added under a
    // new id (100000 and up) when missing; -1 when it cannot be made.
    int FindOrAdd(const std::wstring& face, int size, bool bold, bool underline, bool italic);
    // Makes this host's fonts again at the host's scale (the shared ones and
    // a default font it did not set itself stay as they are).
    void Rescale();
    // Forgets this host's own fonts (not its default font).
    void Clear() { m_Fonts.clear(); }

private:
    CWindowHostUI& m_Host;
    UiFontInfo m_Default;
    bool m_OwnDefault = false;
    std::map<int, UiFontInfo> m_Fonts;
};
