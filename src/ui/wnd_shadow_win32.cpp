/*
 * Draws a drop shadow for an owner window in a separate layered popup window. It subclasses the
 * owner's window procedure and follows the owner's moves, sizes, shows and destruction. Initialize
 * must succeed first: it finds UpdateLayeredWindow in USER32 and registers the shadow class, and
 * Create does nothing until then. A process-wide list maps each owner to its shadow and to the
 * procedure it replaced, so OwnerProc can keep forwarding after a shadow detaches. Update renders
 * either a sliced image or the shadow computed from m_Params into a cached 32-bit surface and
 * pushes it with per-pixel alpha.
 */
#include "ui/wnd_shadow_win32.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/render/ui_gdi_win32.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

constexpr const wchar_t* kShadowClass = L"TesselShadowWnd";

// Process-wide: filled by Initialize.
bool g_Initialized = false;
HINSTANCE g_Instance = nullptr;
CWndShadow::UpdateLayeredWindowFn g_UpdateLayered = nullptr;

// One entry per subclassed owner. The owner's previous procedure lives here,
// not in the shadow, so an owner whose shadow went away still reaches it.
struct OwnerEntry {
    HWND owner;
    // Set to null when the shadow detached while a later subclass kept OwnerProc in the chain.
    // Messages then still reach previous.
    CWndShadow* shadow;
    // Filled in once the owner is subclassed. While it is null, OwnerProc falls back to
    // DefWindowProc.
    WNDPROC previous;
};
std::vector<OwnerEntry>& Owners()
{
    // One list for the whole process, built on the first call.
    static std::vector<OwnerEntry> owners;
    return owners;
}
// The pointer goes into the vector, so any push_back or erase can invalidate it; it must not be
// held across those calls.
OwnerEntry* FindOwner(HWND owner)
{
    for (OwnerEntry& entry : Owners()) {
        if (entry.owner == owner) {
            return &entry;
        }
    }
    return nullptr;
}
void RemoveOwner(HWND owner)
{
    auto& owners = Owners();
    owners.erase(
        std::remove_if(owners.begin(), owners.end(), [owner](const OwnerEntry& e) { return e.owner == owner; }),
        owners.end());
}

// The owner's line spans, probed with point-in-region tests. An owner
// without a window region gives an empty outline.
std::vector<ShadowSpan> OwnerSpans(HWND owner, int width, int height)
{
    // This empty region receives a copy of the owner's region. GetWindowRgn gives ERROR when the
    // owner has no window region.
    const UiGdiRegion region(::CreateRectRgn(0, 0, 0, 0));
    const bool hasRegion = region && ::GetWindowRgn(owner, region.get()) != ERROR;
    if (!hasRegion) {
        // One ShadowSpan{width, 0} for each row. A negative height gives no rows.
        return std::vector<ShadowSpan>(static_cast<size_t>(std::max(height, 0)), ShadowSpan{width, 0});
    }
    const HRGN rgn = region.get();
    return ScanOwnerSpans(width, height, [rgn](int x, int y) { return ::PtInRegion(rgn, x, y) != FALSE; });
}

}  // namespace

// The shadow's pixels (a 32-bit top-down DIB section) selected into a memory
// context; the context goes first and gives the bitmap back as it goes.
struct CWndShadow::ShadowSurface {
    UiBitmap bitmap;
    // Declared after bitmap so it is destroyed first and gives the bitmap back before the bitmap
    // is freed.
    UiMemoryDc dc;

    static std::unique_ptr<ShadowSurface> Create(int width, int height)
    {
        auto surface = std::make_unique<ShadowSurface>();
        surface->bitmap = UiBitmap::Create(width, height);
        // Either failure gives null, and Update then draws nothing.
        if (!surface->bitmap.bitmap) {
            return nullptr;
        }
        surface->dc = UiMemoryDc(nullptr, surface->bitmap.bitmap);
        if (!surface->dc) {
            return nullptr;
        }
        return surface;
    }
};

CWndShadow::CWndShadow() = default;

CWndShadow::~CWndShadow()
{
    // Detaching first means no later owner message reaches this object through OwnerProc.
    Detach();
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
    m_hWnd = nullptr;
    m_Image.reset();
}

bool CWndShadow::Initialize(HINSTANCE instance)
{
    // A second call fails and changes nothing.
    if (g_Initialized) {
        return false;
    }
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    const auto updater = user32 ? reinterpret_cast<UpdateLayeredWindowFn>(
                                      reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")))
                                : nullptr;
    if (!updater) {
        return false;
    }
    g_Initialized = true;
    // An updater set earlier through SetLayeredUpdater is kept. The USER32 one is used only when
    // none was set.
    if (!g_UpdateLayered) {
        g_UpdateLayered = updater;
    }
    g_Instance = instance;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ShadowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kShadowClass;
    ::RegisterClassExW(&wc);
    return true;
}

CWndShadow::UpdateLayeredWindowFn CWndShadow::GetLayeredUpdater()
{
    return g_UpdateLayered;
}

// Replaces the function every Update calls. If it is set before Initialize, Initialize keeps it.
void CWndShadow::SetLayeredUpdater(UpdateLayeredWindowFn updater)
{
    g_UpdateLayered = updater;
}

LRESULT CALLBACK CWndShadow::ShadowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_MOUSEACTIVATE) {
        return MA_NOACTIVATE;  // a click on the shadow never activates it
    }
    return ::DefWindowProcW(window, msg, wParam, lParam);
}

void CWndShadow::Create(HWND owner)
{
    // One owner per shadow object. A second Create is ignored until Detach or the owner's
    // WM_NCDESTROY clears m_Owner.
    if (!g_Initialized || !g_UpdateLayered || !::IsWindow(owner) || m_Owner) {
        return;
    }
    m_Owner = owner;
    Owners().push_back(OwnerEntry{owner, this, nullptr});

    m_hWnd =
        ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr, WS_POPUP | WS_BORDER | WS_SYSMENU,
                          CW_USEDEFAULT, 0, 0, 0, owner, nullptr, g_Instance, nullptr);

    // The status follows the owner's style. A hidden owner leaves the shadow only enabled. A
    // minimised or maximised owner counts as visible while the shadow stays hidden. Otherwise the
    // shadow is shown and drawn at once.
    const LONG style = ::GetWindowLongW(owner, GWL_STYLE);
    if (!(style & WS_VISIBLE)) {
        m_Status = kEnabled;
    } else if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        m_Status = kEnabled | kOwnerVisible;
    } else {
        m_Status = kEnabled | kVisible | kOwnerVisible;
        if (m_hWnd) {
            ::ShowWindow(m_hWnd, SW_SHOWNA);
        }
        Update(owner);
    }

    OwnerEntry* entry = FindOwner(owner);
    // SetWindowLongPtrW returns the procedure it replaced, and that procedure is kept for
    // forwarding. The entry pushed above is found here.
    entry->previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::OwnerProc)));
}

void CWndShadow::Detach()
{
    if (!m_Owner) {
        return;
    }
    OwnerEntry* entry = FindOwner(m_Owner);
    // Only the shadow currently named by the entry may undo the subclass.
    if (entry && entry->shadow == this) {
        const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_Owner, GWLP_WNDPROC));
        // The previous procedure is put back only while OwnerProc is still on top. Otherwise the
        // later subclass would be cut out of the chain.
        if (::IsWindow(m_Owner) && current == &CWndShadow::OwnerProc && entry->previous) {
            ::SetWindowLongPtrW(m_Owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry->previous));
            RemoveOwner(m_Owner);
        } else if (!::IsWindow(m_Owner)) {
            RemoveOwner(m_Owner);
        } else {
            // Someone subclassed the owner after us: the chain must keep
            // passing through, but to nobody.
            entry->shadow = nullptr;
        }
    }
    m_Owner = nullptr;
}

LRESULT CALLBACK CWndShadow::OwnerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A window whose entry is gone gets DefWindowProc.
    OwnerEntry* entry = FindOwner(window);
    if (!entry) {
        return ::DefWindowProcW(window, msg, wParam, lParam);
    }
    // Copied before anything else runs, because WM_NCDESTROY erases the entry before the forward
    // below.
    const WNDPROC previous = entry->previous;
    if (entry->shadow) {
        entry->shadow->OnOwnerMessage(window, msg, wParam, lParam);
    }
    // WM_NCDESTROY is the owner's last message. Clearing m_Owner makes a later Detach of that
    // shadow do nothing.
    if (msg == WM_NCDESTROY) {
        if (OwnerEntry* gone = FindOwner(window); gone && gone->shadow) {
            gone->shadow->m_Owner = nullptr;
        }
        RemoveOwner(window);
    }
    return previous ? ::CallWindowProcW(previous, window, msg, wParam, lParam)
                    : ::DefWindowProcW(window, msg, wParam, lParam);
}

void CWndShadow::OnOwnerMessage(HWND owner, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DESTROY:
        // The shadow window goes with the owner. WM_DESTROY arrives before WM_NCDESTROY, where the
        // entry is removed.
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
            m_hWnd = nullptr;
        }
        break;
    case WM_MOVE:
        // Only repositions the shadow: a move does not change its size, so nothing is redrawn.
        if (m_Status & kVisible) {
            RECT rect{};
            ::GetWindowRect(owner, &rect);
            const POINT origin = ShadowOrigin(rect);
            ::SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
        break;
    case WM_SIZE:
        if (m_Status & kEnabled) {
            // Client size from lParam. For example, growing from 400x300 to 500x300 defers the
            // redraw to WM_PAINT, while shrinking redraws at once.
            const WORD width = LOWORD(lParam);
            const WORD height = HIWORD(lParam);
            // Hides the shadow but keeps kOwnerVisible, so the WM_SIZE of a restore shows it
            // again.
            if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED) {
                Hide();
            } else if (m_Status & kOwnerVisible) {
                if (width > m_LastWidth || height > m_LastHeight) {
                    m_UpdatePending = true;  // the owner paints its new area first
                } else {
                    Update(owner);
                }
                if (!(m_Status & kVisible)) {
                    Show();
                }
            }
            // Recorded even while the shadow is hidden, so the next comparison uses the newest
            // size.
            m_LastWidth = width;
            m_LastHeight = height;
        }
        break;
    case WM_ACTIVATE:
    case WM_EXITSIZEMOVE:
        if (m_Status & kVisible) {
            Update(owner);
        }
        break;
    case WM_PAINT:
        // WM_PAINT reaches this handler before the owner's own procedure runs.
        if (m_UpdatePending) {
            Update(owner);
            m_UpdatePending = false;
        }
        break;
    case WM_SHOWWINDOW:
        if (m_Status & kEnabled) {
            // A false wParam means the owner is being hidden. Clearing kOwnerVisible lets the next
            // show be noticed.
            if (!wParam) {
                Hide();
                m_Status &= static_cast<uint8_t>(~kOwnerVisible);
            } else if (!(m_Status & kOwnerVisible)) {
                m_UpdatePending = true;
                Show();
                m_Status |= kOwnerVisible;
            }
        }
        break;
    default:
        break;
    }
}

void CWndShadow::Show()
{
    if (m_hWnd) {
        ::ShowWindow(m_hWnd, SW_SHOWNA);
    }
    // kVisible is set even without a shadow window, so the status records the intended state.
    m_Status |= kVisible;
}

void CWndShadow::Hide()
{
    if (m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    m_Status &= static_cast<uint8_t>(~kVisible);
}

POINT CWndShadow::ShadowOrigin(const RECT& ownerRect) const
{
    if (m_Image) {
        // With an image, the shadow starts at the owner's corner minus the image margins.
        // Otherwise, for example, owner left 100, size 5 and xOffset 2 give 97.
        return POINT{ownerRect.left - m_ImageMargins.left, ownerRect.top - m_ImageMargins.top};
    }
    return POINT{ownerRect.left + m_Params.xOffset - m_Params.size, ownerRect.top + m_Params.yOffset - m_Params.size};
}

void CWndShadow::Update(HWND owner)
{
    if (!m_hWnd || !g_UpdateLayered) {
        return;
    }
    RECT rect{};
    ::GetWindowRect(owner, &rect);
    const int wp = rect.right - rect.left;
    const int hp = rect.bottom - rect.top;
    // For example, an owner of 400x300 with size 5 gives 410x310, and image margins of 10 on each
    // side give 420x320. A negative size can shrink either side to 0 or below, and then nothing is
    // drawn.
    int ws = wp + 2 * m_Params.size;
    int hs = hp + 2 * m_Params.size;
    if (m_Image) {
        ws = wp + m_ImageMargins.left + m_ImageMargins.right;
        hs = hp + m_ImageMargins.top + m_ImageMargins.bottom;
    }
    if (ws <= 0 || hs <= 0) {
        return;
    }

    // The bitmap and its context are kept while the size stays, so a redraw
    // costs the pixels, not the allocations.
    if (!m_Surface || m_Surface->bitmap.width != ws || m_Surface->bitmap.height != hs) {
        m_Surface = ShadowSurface::Create(ws, hs);
        if (!m_Surface) {
            return;
        }
    }
    uint32_t* pixels = m_Surface->bitmap.pixels;
    // All-zero pixels have zero alpha, so every area left undrawn stays fully transparent.
    std::fill(pixels, pixels + static_cast<size_t>(ws) * hs, 0u);

    if (m_Image) {
        const UiRect whole{0, 0, ws, hs};
        const UiRect source{0, 0, m_Image->width, m_Image->height};
        // Each side's border in the image is its margin plus its corner width; for example, margin
        // 8 and corner 8 give 16.
        const UiRect borders{m_ImageMargins.left + m_ImageCorners.left, m_ImageMargins.top + m_ImageCorners.top,
                             m_ImageMargins.right + m_ImageCorners.right,
                             m_ImageMargins.bottom + m_ImageCorners.bottom};
        CUIRender::PaintImagePart(m_Surface->dc.get(), *m_Image, whole, whole, source, borders, {.hasAlpha = true},
                                  {.hole = true});
    } else {
        // The stride equals the width in pixels.
        const ShadowCanvas canvas{pixels, static_cast<ptrdiff_t>(ws), ws, hs};
        DrawShadow(m_Params, wp, hp, OwnerSpans(owner, wp, hp), canvas);
    }

    POINT origin = ShadowOrigin(rect);
    ::MoveWindow(m_hWnd, origin.x, origin.y, ws, hs, FALSE);
    SIZE size{ws, hs};
    POINT sourcePoint{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The surface is pushed with per-pixel alpha and a constant alpha of 255, so only the drawn
    // pixels' own alpha decides what shows.
    g_UpdateLayered(m_hWnd, nullptr, &origin, &size, m_Surface->dc.get(), &sourcePoint, 0, &blend, ULW_ALPHA);
}

void CWndShadow::AfterChange()
{
    if ((m_Status & kVisible) && m_hWnd) {
        // The owner is read back from the shadow window, and nothing is redrawn while the shadow
        // is hidden.
        Update(::GetWindow(m_hWnd, GW_OWNER));
    }
}

bool CWndShadow::SetSize(int size)
{
    // Each setter refuses an out-of-range value without changing anything. An accepted value is
    // redrawn at once while the shadow is visible.
    if (size < -20 || size > 20) {
        return false;
    }
    m_Params.size = size;
    AfterChange();
    return true;
}

bool CWndShadow::SetSharpness(unsigned sharpness)
{
    if (sharpness > 20) {
        return false;
    }
    m_Params.sharpness = sharpness;
    AfterChange();
    return true;
}

bool CWndShadow::SetDarkness(unsigned darkness)
{
    if (darkness > 255) {
        return false;
    }
    m_Params.darkness = darkness;
    AfterChange();
    return true;
}

bool CWndShadow::SetPosition(int x, int y)
{
    if (x < -20 || x > 20 || y < -20 || y > 20) {
        return false;
    }
    m_Params.xOffset = x;
    m_Params.yOffset = y;
    AfterChange();
    return true;
}

bool CWndShadow::SetColor(uint32_t color)
{
    m_Params.color = color;
    AfterChange();
    return true;
}

bool CWndShadow::SetImage(const std::wstring& name, const UiRect& margins, const UiRect& corners)
{
    // The new image is loaded before the old one is dropped, so a failed load keeps the earlier
    // image, margins and corners.
    std::unique_ptr<UiImage> image = CUIRender::LoadUiImage(name, L"", false, 0);
    if (!image) {
        return false;
    }
    m_Image.reset();
    m_Image = std::move(image);
    m_ImageMargins = margins;
    m_ImageCorners = corners;
    AfterChange();
    return true;
}
