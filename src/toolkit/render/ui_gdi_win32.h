#pragma once

#include <windows.h>

#include <utility>

// Owners of GDI objects and device contexts: each gives its object back to
// the system when it ends, so toolkit code never deletes or releases one by
// hand.

// A pen, brush, bitmap, font or region, deleted when the owner ends. Move
// only; release() hands the object over to whoever takes it next.
template <typename Handle>
class UiGdiObject {
public:
    UiGdiObject() = default;
    explicit UiGdiObject(Handle handle) : m_Handle(handle) {}
    UiGdiObject(const UiGdiObject&) = delete;
    UiGdiObject& operator=(const UiGdiObject&) = delete;
    UiGdiObject(UiGdiObject&& other) noexcept : m_Handle(std::exchange(other.m_Handle, nullptr)) {}
    UiGdiObject& operator=(UiGdiObject&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.m_Handle, nullptr));
        }
        return *this;
    }
    ~UiGdiObject() { reset(); }

    Handle get() const { return m_Handle; }
    explicit operator bool() const { return m_Handle != nullptr; }
    // Deletes the object held (if any) and holds handle instead.
    void reset(Handle handle = nullptr)
    {
        if (m_Handle && m_Handle != handle) {
            ::DeleteObject(m_Handle);
        }
        m_Handle = handle;
    }
    Handle release() { return std::exchange(m_Handle, nullptr); }

private:
    Handle m_Handle = nullptr;
};

using UiGdiBitmap = UiGdiObject<HBITMAP>;
using UiGdiFont = UiGdiObject<HFONT>;
using UiGdiRegion = UiGdiObject<HRGN>;
using UiGdiPen = UiGdiObject<HPEN>;
using UiGdiBrush = UiGdiObject<HBRUSH>;

// An icon of its own (loaded without LR_SHARED, or created), destroyed when the
// owner ends or holds another. Move only.
class UiIcon {
public:
    UiIcon() = default;
    explicit UiIcon(HICON icon) : m_Icon(icon) {}
    UiIcon(const UiIcon&) = delete;
    UiIcon& operator=(const UiIcon&) = delete;
    UiIcon(UiIcon&& other) noexcept : m_Icon(std::exchange(other.m_Icon, nullptr)) {}
    UiIcon& operator=(UiIcon&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.m_Icon, nullptr));
        }
        return *this;
    }
    ~UiIcon() { reset(); }

    HICON get() const { return m_Icon; }
    explicit operator bool() const { return m_Icon != nullptr; }
    void reset(HICON icon = nullptr)
    {
        if (m_Icon && m_Icon != icon) {
            ::DestroyIcon(m_Icon);
        }
        m_Icon = icon;
    }

private:
    HICON m_Icon = nullptr;
};

// Selects an object into a device context for a scope and puts the previous
// one back when the scope ends.
class UiSelection {
public:
    UiSelection(HDC dc, HGDIOBJ object) : m_Dc(dc), m_Previous(dc && object ? ::SelectObject(dc, object) : nullptr) {}
    UiSelection(const UiSelection&) = delete;
    UiSelection& operator=(const UiSelection&) = delete;
    ~UiSelection()
    {
        if (m_Dc && m_Previous) {
            ::SelectObject(m_Dc, m_Previous);
        }
    }

private:
    HDC m_Dc;
    HGDIOBJ m_Previous;
};

// The device context of a window's client area (GetDC), or of the screen,
// given back to the window (ReleaseDC) when the owner ends. Move only.
class UiWindowDc {
public:
    UiWindowDc() = default;
    // The client area's context of window; null on failure.
    explicit UiWindowDc(HWND window) : m_Window(window), m_Dc(::GetDC(window)) {}
    // The whole screen's context.
    static UiWindowDc Screen() { return UiWindowDc(nullptr); }
    UiWindowDc(const UiWindowDc&) = delete;
    UiWindowDc& operator=(const UiWindowDc&) = delete;
    UiWindowDc(UiWindowDc&& other) noexcept
        : m_Window(std::exchange(other.m_Window, nullptr)), m_Dc(std::exchange(other.m_Dc, nullptr))
    {
    }
    UiWindowDc& operator=(UiWindowDc&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_Window = std::exchange(other.m_Window, nullptr);
            m_Dc = std::exchange(other.m_Dc, nullptr);
        }
        return *this;
    }
    ~UiWindowDc() { reset(); }

    HDC get() const { return m_Dc; }
    explicit operator bool() const { return m_Dc != nullptr; }
    // Gives the context back now; the owner holds none after.
    void reset()
    {
        if (m_Dc) {
            ::ReleaseDC(m_Window, m_Dc);
        }
        m_Window = nullptr;
        m_Dc = nullptr;
    }

private:
    HWND m_Window = nullptr;
    HDC m_Dc = nullptr;
};

// One WM_PAINT of a window: BeginPaint when made, EndPaint when it ends.
class UiPaintDc {
public:
    explicit UiPaintDc(HWND window) : m_Window(window), m_Dc(::BeginPaint(window, &m_Paint)) {}
    UiPaintDc(const UiPaintDc&) = delete;
    UiPaintDc& operator=(const UiPaintDc&) = delete;
    ~UiPaintDc() { ::EndPaint(m_Window, &m_Paint); }

    // The context to paint with (null when BeginPaint failed).
    HDC get() const { return m_Dc; }
    // The part of the client area to paint.
    const RECT& Area() const { return m_Paint.rcPaint; }

private:
    HWND m_Window;
    PAINTSTRUCT m_Paint{};
    HDC m_Dc;
};

// The state of a device context (selected objects, clip, origins, modes)
// saved for a scope (SaveDC) and restored when it ends (RestoreDC).
class UiSavedDc {
public:
    explicit UiSavedDc(HDC dc) : m_Dc(dc), m_Saved(dc ? ::SaveDC(dc) : 0) {}
    UiSavedDc(const UiSavedDc&) = delete;
    UiSavedDc& operator=(const UiSavedDc&) = delete;
    ~UiSavedDc()
    {
        if (m_Saved != 0) {
            ::RestoreDC(m_Dc, m_Saved);
        }
    }

private:
    HDC m_Dc;
    int m_Saved;
};

// A memory device context compatible with a reference one (the screen when
// none). The first object selected into it goes back out before the context
// is deleted, so a bitmap it drew into can be deleted after it.
class UiMemoryDc {
public:
    UiMemoryDc() = default;
    explicit UiMemoryDc(HDC reference) : m_Dc(::CreateCompatibleDC(reference)) {}
    UiMemoryDc(HDC reference, HGDIOBJ object) : UiMemoryDc(reference) { Select(object); }
    UiMemoryDc(const UiMemoryDc&) = delete;
    UiMemoryDc& operator=(const UiMemoryDc&) = delete;
    UiMemoryDc(UiMemoryDc&& other) noexcept
        : m_Dc(std::exchange(other.m_Dc, nullptr)), m_Original(std::exchange(other.m_Original, nullptr))
    {
    }
    UiMemoryDc& operator=(UiMemoryDc&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_Dc = std::exchange(other.m_Dc, nullptr);
            m_Original = std::exchange(other.m_Original, nullptr);
        }
        return *this;
    }
    ~UiMemoryDc() { reset(); }

    HDC get() const { return m_Dc; }
    explicit operator bool() const { return m_Dc != nullptr; }
    // Selects object; the context's own first object is kept to restore.
    void Select(HGDIOBJ object)
    {
        if (!m_Dc || !object) {
            return;
        }
        HGDIOBJ previous = ::SelectObject(m_Dc, object);
        if (!m_Original) {
            m_Original = previous;
        }
    }
    // Puts the context's own first object back in; the next Select takes
    // it out again.
    void Deselect()
    {
        if (m_Dc && m_Original) {
            ::SelectObject(m_Dc, m_Original);
        }
    }
    void reset()
    {
        if (m_Dc) {
            if (m_Original) {
                ::SelectObject(m_Dc, m_Original);
            }
            ::DeleteDC(m_Dc);
        }
        m_Dc = nullptr;
        m_Original = nullptr;
    }

private:
    HDC m_Dc = nullptr;
    HGDIOBJ m_Original = nullptr;
};
