/*
 * Tests the GDI ownership wrappers by reading device-context state back through plain GDI calls.
 * UiSavedDc must undo what was changed inside its scope, nested or not. UiWindowDc must pass a
 * window's context along when moved and release it only on reset. UiPaintDc must report the
 * invalid rectangle and leave the window validated when its scope ends. The window tests draw on a
 * PlainWindow, a visible popup whose class is registered only once per process.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "toolkit/render/ui_gdi_win32.h"

namespace {

// A plain visible window of its own class; nothing paints it.
class PlainWindow {
public:
    PlainWindow()
    {
        // A function-local static registers the class once, so the window tests can each build a
        // PlainWindow without registering it a second time; the result is kept only to run the
        // lambda.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"QuillonGdiOwnerTestWnd";
            return ::RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        // Visible, at the origin and 60 by 40, so it has a client area that can be invalidated,
        // painted and asked for a context.
        window = ::CreateWindowExW(0, L"QuillonGdiOwnerTestWnd", L"gdi", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~PlainWindow()
    {
        if (window) {
            ::DestroyWindow(window);
        }
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    HWND window = nullptr;
};

POINT WindowOrigin(HDC dc)
{
    POINT origin{};
    ::GetWindowOrgEx(dc, &origin);
    return origin;
}

// Each scope gives back exactly the state it found, however deep they nest.
TEST(UiGdiOwners, SavedStatesComeBackScopeByScope)
{
    UiMemoryDc dc(nullptr);
    ASSERT_TRUE(dc);
    // The brush selected before any scope, so the last check can compare against the context's own
    // default.
    HGDIOBJ ownBrush = ::GetCurrentObject(dc.get(), OBJ_BRUSH);
    {
        const UiSavedDc outer(dc.get());
        ::SetWindowOrgEx(dc.get(), 3, 4, nullptr);
        ::SelectObject(dc.get(), ::GetStockObject(BLACK_BRUSH));
        {
            const UiSavedDc inner(dc.get());
            ::SetWindowOrgEx(dc.get(), 7, 9, nullptr);
            ::SelectObject(dc.get(), ::GetStockObject(GRAY_BRUSH));
            ::SetMapMode(dc.get(), MM_TWIPS);
        }
        // The inner scope has ended, so its origin 7,9, the gray brush and MM_TWIPS are gone and
        // the outer scope's 3,4 and black brush remain; the map mode is back to MM_TEXT, which the
        // outer scope never changed.
        EXPECT_EQ(WindowOrigin(dc.get()).x, 3);
        EXPECT_EQ(WindowOrigin(dc.get()).y, 4);
        EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_BRUSH), ::GetStockObject(BLACK_BRUSH));
        EXPECT_EQ(::GetMapMode(dc.get()), MM_TEXT);
    }
    // With the outer scope ended too, the origin is back to 0,0 and the original brush is selected
    // again.
    EXPECT_EQ(WindowOrigin(dc.get()).x, 0);
    EXPECT_EQ(WindowOrigin(dc.get()).y, 0);
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_BRUSH), ownBrush);
    const UiSavedDc none(nullptr);  // no context: nothing to save or restore
}

// A window's context is the window's while held, goes with a move, and is
// given back when the owner lets go.
TEST(UiGdiOwners, AWindowContextIsHeldByOneOwnerAtATime)
{
    PlainWindow plain;
    ASSERT_NE(plain.window, nullptr);
    UiWindowDc first(plain.window);
    ASSERT_TRUE(first);
    const HDC dc = first.get();
    EXPECT_EQ(::WindowFromDC(dc), plain.window);

    // A move hands the handle over: the source then converts to false and the handle is unchanged.
    UiWindowDc second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), dc);
    UiWindowDc third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(third.get(), dc);
    // After two moves the context still reports the window, so no move released it.
    EXPECT_EQ(::WindowFromDC(dc), plain.window);

    third.reset();
    EXPECT_FALSE(third);
    // Only reset releases it, after which the handle no longer maps to the window.
    EXPECT_NE(::WindowFromDC(dc), plain.window) << "given back to the window";

    const UiWindowDc screen = UiWindowDc::Screen();
    ASSERT_TRUE(screen);
    // Screen() gives a context for the whole screen; a positive horizontal DPI shows it is usable.
    EXPECT_GT(::GetDeviceCaps(screen.get(), LOGPIXELSX), 0);
}

// A paint scope paints the part that was invalid, and that part is valid
// afterwards.
TEST(UiGdiOwners, APaintScopeCoversTheInvalidPartAndValidatesIt)
{
    PlainWindow plain;
    ASSERT_NE(plain.window, nullptr);
    ::ValidateRect(plain.window, nullptr);
    const RECT invalid{2, 3, 10, 12};
    ::InvalidateRect(plain.window, &invalid, FALSE);
    {
        const UiPaintDc paint(plain.window);
        ASSERT_NE(paint.get(), nullptr);
        // The paint area equals the invalidated rectangle 2,3 to 10,12.
        EXPECT_EQ(paint.Area().left, 2);
        EXPECT_EQ(paint.Area().top, 3);
        EXPECT_EQ(paint.Area().right, 10);
        EXPECT_EQ(paint.Area().bottom, 12);
        EXPECT_EQ(::WindowFromDC(paint.get()), plain.window);
    }
    // Once the paint scope has ended, the window has no update region, so ending the scope
    // validated what was painted.
    EXPECT_FALSE(::GetUpdateRect(plain.window, nullptr, FALSE));
}

}  // namespace
