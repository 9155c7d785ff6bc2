/*
 * Tests the window base class, its skin loading and the helpers around it, mostly by driving real
 * windows through their message queues. TestWindow chooses its skin file, resource type, archive
 * and skin context per test. Its InitWindow arms a five-second watchdog and then runs the test's
 * onInit hook, so input posted or timed there is handled once RunModal's loop starts. Each test
 * sets its own skin source with SkinSourceScope, so the archive read for one test does not carry
 * over to the next. Other tests check the notification pump's tables, resource loading, archive
 * file checks and the lifetime of windows and icons apart from their objects.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/embedded_skin_win32.h"
#include "support/skin_source_scope.h"
#include "support/temp_dir.h"
#include "toolkit/markup/skin_source.h"
#include "toolkit/window/window_base_win32.h"
#include "utils/resource_bytes_win32.h"
#include "utils/system_handle.h"

namespace {

// A clickable control for the test skin's "TestButton" element.
class TestButton : public CControlUI {
public:
    // The skin class tag this control reports.
    std::wstring ClassTag() const override { return L"Button"; }
    // A button-up inside the control's rect sends "click" through the manager, and only if the
    // control is attached to one. Every other mouse event is swallowed. Non-mouse events go on to
    // the base handler.
    void HandleEvent(UiEvent& e) override
    {
        if (e.kind == UiEv::ButtonUp && m_Rect.Contains(e.ptMouse) && m_Manager) {
            m_Manager->SendNotification(this, L"click");
            return;
        }
        if (UiEv::IsMouse(e.kind)) {
            return;
        }
        CControlUI::HandleEvent(e);
    }
};

// The test skin from the executable's own archive resource, as the installer
// reads its skin (the skin context is the installer's while the window
// object lives), or from where type says.
class TestWindow : public WindowImplBase {
public:
    // By default the skin is TestWnd.xml from the executable's archive resource, read with the
    // embedded skin context. context_ is a scope member, so that context stays in force for as
    // long as the object lives.
    explicit TestWindow(std::wstring skin = L"TestWnd.xml", UiResourceType type = UiResourceType::ZipResource,
                        UiSkinContext context = QuillonTest::EmbeddedSkinContext(), std::wstring archiveFile = {})
        : skin_(std::move(skin)), type_(type), archiveFile_(std::move(archiveFile)), context_(context)
    {
    }

    // Runs from InitWindow after the watchdog is armed, before RunModal is entered; tests use it
    // to post input or set timers on the new window.
    std::function<void()> onInit;
    // Filled in by OnDestroy when owner is set; it records whether the owner was already enabled
    // again as the window was destroyed.
    bool ownerEnabledAtDestroy = false;
    HWND owner = nullptr;

protected:
    const wchar_t* GetWindowClassName() const override { return L"QuillonTestSkinWnd"; }
    // An empty folder, so the skin file name is used as given.
    std::wstring GetSkinFolder() override { return L""; }
    std::wstring GetSkinFile() override { return skin_; }
    UiResourceType GetResourceType() const override { return type_; }
    // Empty unless a test names an archive file, as the archive-file test does with
    // UiResourceType::Zip.
    std::wstring GetZIPFileName() const override { return archiveFile_; }
    // Only a "TestButton" element gets a TestButton; any other name returns null.
    CControlUI* CreateCustomControl(const wchar_t* name) override
    {
        return std::wstring(name) == L"TestButton" ? new TestButton : nullptr;
    }
    void InitWindow() override
    {
        // A test that goes wrong ends its modal loop instead of hanging.
        struct Watchdog {
            // The timer kills itself so it fires once, then posts WM_CLOSE to end a modal loop
            // that a failed test left running.
            static void CALLBACK Fire(HWND w, UINT, UINT_PTR id, DWORD)
            {
                ::KillTimer(w, id);
                ::PostMessageW(w, WM_CLOSE, 99, 0);
            }
        };
        ::SetTimer(GetHWND(), 99, 5000, &Watchdog::Fire);
        // The hook is optional; tests that need no input leave it empty.
        if (onInit) {
            onInit();
        }
    }
    // Samples the owner before the base OnDestroy runs, so the flag shows the owner's state while
    // this window is still being destroyed.
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        if (owner) {
            ownerEnabledAtDestroy = ::IsWindowEnabled(owner) != FALSE;
        }
        return WindowImplBase::OnDestroy(msg, wParam, lParam, handled);
    }

private:
    std::wstring skin_;
    UiResourceType type_;
    std::wstring archiveFile_;
    // Declared last, so it is also the last member initialised, after the skin settings.
    QuillonTest::SkinContextScope context_;
};

// A plain owner window.
HWND MakeOwner()
{
    // The function-local static runs the registration once per process. A second RegisterClassW
    // for the same class name would fail, and each later owner reuses the class.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuillonTestOwner";
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // A visible 400 x 300 top-level window that uses the default window procedure.
    return ::CreateWindowExW(0, L"QuillonTestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                             nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Packs screen coordinates into the LPARAM that WM_NCHITTEST takes; MAKELPARAM keeps the low 16
// bits of each.
LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

// The first Create reads the embedded archive. A second window in the same process must get back
// the very same archive pointer.
TEST(WindowBase, SkinFromTheEmbeddedArchiveOncePerProcess)
{
    const QuillonTest::SkinSourceScope source(L"");
    TestWindow first;
    ASSERT_NE(first.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
    const CSkinArchive* archive = CSkinSource::GetArchive();
    ASSERT_NE(archive, nullptr);
    // "included" only exists if the skin's Include was resolved inside the archive.
    EXPECT_NE(first.GetHost().FindControl(L"included"), nullptr) << "Include read from the archive";
    // The caption is the skin's top 40 pixels, and the popup keeps no system caption style.
    EXPECT_EQ(first.GetHost().GetCaptionRect(), (UiRect{0, 0, 0, 40}));
    EXPECT_EQ(::GetWindowLongW(first.GetHWND(), GWL_STYLE) & WS_CAPTION, 0);

    TestWindow second;
    ASSERT_NE(second.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
    EXPECT_EQ(CSkinSource::GetArchive(), archive) << "the archive is not read again";
    ::DestroyWindow(first.GetHWND());
    ::DestroyWindow(second.GetHWND());
}

// The click is delayed on a 20 ms timer so it arrives after layout and painting. The button must
// then end RunModal with 1 and destroy the window.
TEST(WindowBase, CloseButtonEndsRunModalWithOne)
{
    const QuillonTest::SkinSourceScope source(L"");
    TestWindow window;
    window.onInit = [&window] {
        // Press and release over "closebtn" (x 100..130, y 0..40) once the
        // window has been laid out and painted.
        struct Click {
            static void CALLBACK Fire(HWND w, UINT, UINT_PTR id, DWORD)
            {
                ::KillTimer(w, id);
                ::PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 20));
                ::PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(110, 20));
            }
        };
        ::SetTimer(window.GetHWND(), 1, 20, &Click::Fire);
    };
    ASSERT_NE(window.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
    EXPECT_EQ(window.RunModal(), 1u);
    EXPECT_FALSE(::IsWindow(window.GetHWND()));
}

TEST(WindowBase, EscapeClosesWithOne)
{
    const QuillonTest::SkinSourceScope source(L"");
    TestWindow window;
    // The key press is posted before RunModal starts, so the modal loop is the one that delivers
    // it.
    window.onInit = [&window] { ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0); };
    ASSERT_NE(window.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
    EXPECT_EQ(window.RunModal(), 1u);
}

// The window is shown and painted first, because hit testing depends on where the laid-out
// controls are. The label and the button both sit in the caption band.
TEST(WindowBase, HitTestingCaptionAndBorders)
{
    const QuillonTest::SkinSourceScope source(L"");
    TestWindow window;
    ASSERT_NE(window.Create(nullptr, L"Sorvane", WS_POPUP, 50, 50, 300, 200), nullptr);
    ::ShowWindow(window.GetHWND(), SW_SHOWNOACTIVATE);
    window.GetHost().Invalidate();
    ::UpdateWindow(window.GetHWND());
    RECT rect{};
    ::GetWindowRect(window.GetHWND(), &rect);
    // Offsets are taken from the window's top-left corner in screen coordinates.
    auto hit = [&](int x, int y) {
        return ::SendMessageW(window.GetHWND(), WM_NCHITTEST, 0, At(rect.left + x, rect.top + y));
    };
    // In a 300 x 200 window, 1 and 298 fall on the left and right edges and 1 and 198 on the top
    // and bottom edges. Corners give the diagonal codes, edge middles give the side codes, and
    // points inside the caption band give HTCAPTION except over a button.
    const struct {
        int x, y;
        LRESULT expected;
    } cases[] = {
        {50, 20, HTCAPTION},   // the label in the caption drags the window
        {110, 20, HTCLIENT},   // a button there does not
        {150, 100, HTCLIENT},  // below the caption
        {1, 1, HTTOPLEFT},    {150, 1, HTTOP},        {298, 1, HTTOPRIGHT}, {1, 100, HTLEFT},
        {298, 100, HTRIGHT},  {1, 198, HTBOTTOMLEFT}, {150, 198, HTBOTTOM}, {298, 198, HTBOTTOMRIGHT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hit(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    ::DestroyWindow(window.GetHWND());
}

TEST(WindowBase, OwnerEnabledAgainAfterTheSystemClose)
{
    const QuillonTest::SkinSourceScope source(L"");
    // These are static because the timer callback is a plain function that cannot capture locals.
    static HWND owner = nullptr;
    static bool disabledWhileModal = false;
    owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    TestWindow window;
    window.owner = owner;
    window.onInit = [&window] {
        // Inside the modal loop: note the owner's state, then close the way the
        // system menu does (a sent close the loop never sees).
        struct Timer {
            static void CALLBACK Fire(HWND w, UINT, UINT_PTR id, DWORD)
            {
                ::KillTimer(w, id);
                // Runs inside the modal loop, so the owner should still be disabled here. The
                // close that follows is sent, not posted, so it bypasses the loop's own message
                // handling.
                disabledWhileModal = !::IsWindowEnabled(owner);
                ::SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        };
        ::SetTimer(window.GetHWND(), 77, 10, &Timer::Fire);
    };
    ASSERT_NE(window.Create(owner, L"Sorvane", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
    window.RunModal();
    EXPECT_TRUE(disabledWhileModal);
    EXPECT_TRUE(::IsWindowEnabled(owner));
    // Checks that the owner is enabled again before the modal window's WM_DESTROY is handled, not
    // merely after RunModal returns.
    EXPECT_TRUE(window.ownerEnabledAtDestroy) << "enabled before the modal window is gone";
    ::DestroyWindow(owner);
}

TEST(WindowBase, SkinFailureGoesToTheHandler)
{
    const QuillonTest::SkinSourceScope source(L"");
    // Static because the handler is a captureless lambda.
    static std::wstring reported;
    static int calls = 0;
    const QuillonTest::SkinFailureHandlerScope failures([](WindowImplBase*, const std::wstring& error) {
        reported = error;
        ++calls;
    });
    TestWindow window(L"NoSuchSkin.xml");
    // Create may or may not return a window when the skin is missing, so the return value is not
    // checked. Only the handler's single call and its text are.
    window.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 100, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, L"Could not find ziped file");
    if (window.GetHWND()) {
        ::DestroyWindow(window.GetHWND());
    }
}

// An image may be far larger than a skin file: a 5 MiB bitmap of the skin
// folder loads and draws.
TEST(WindowBase, ImagesLargerThanSkinFilesLoad)
{
    QuillonTest::TempDir dir;
    const int width = 1200;
    // 1200 * 1100 * 4 = 5,280,000 pixel bytes, plus the 54-byte header.
    const int height = 1100;  // 32-bit pixels: 5280000 bytes
    std::string bmp(54 + static_cast<size_t>(width) * height * 4, '\0');
    // Writes value little-endian, one byte at a time, as BMP fields are stored.
    auto put = [&bmp](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The standard BMP header fields: total file size, pixel data at offset 54 (14 + 40), a
    // 40-byte info header, the width and height, 1 plane and 32 bits per pixel.
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 32, 2);
    for (size_t i = 54; i < bmp.size(); i += 4) {
        // Stored little-endian this is the bytes 00 FF 00 FF, so every pixel is opaque pure green.
        put(i, 0xFF00FF00u, 4);  // blue, green, red, alpha: green
    }
    // Guarantees the image is over the size limit for skin files, so an image load must not be
    // held to that limit.
    ASSERT_GT(bmp.size(), CSkinSource::kMaxFileSize);
    dir.WriteFile(L"big.bmp", bmp);
    dir.WriteFile(L"Big.xml", "<Window size=\"60,40\"><Control name=\"big\" bkimage=\"big.bmp\"/></Window>");
    const QuillonTest::SkinSourceScope source(dir.Path());

    // UiResourceType::File reads Big.xml and the bitmap straight from the temp folder.
    TestWindow window(L"Big.xml", UiResourceType::File);
    ASSERT_NE(window.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 60, 40), nullptr);
    window.ShowWindow(true, false);
    window.GetHost().Invalidate();
    ::UpdateWindow(window.GetHWND());
    const UiBitmap& painted = window.GetHost().GetOffscreen();
    ASSERT_NE(painted.pixels, nullptr);
    // Pixel (30, 20) is the middle of the 60 x 40 window. Alpha is masked off and the pixel must
    // be green.
    EXPECT_EQ(painted.pixels[static_cast<size_t>(20) * painted.width + 30] & 0xFFFFFF, 0x00FF00u);
    ::DestroyWindow(window.GetHWND());
}

// A pump with a table of its own over a base table, noting which row took
// each notification.
class TablePump : public CNotifyPump {
public:
    // The handlers append here, in the order they run, so each row can compare which ones took the
    // notification.
    std::vector<std::wstring> calls;

    void Any(UiNotification& /*msg*/) { calls.push_back(L"any"); }
    void Later(UiNotification& /*msg*/) { calls.push_back(L"later"); }
    void Named(UiNotification& /*msg*/) { calls.push_back(L"named"); }
    void Base(UiNotification& /*msg*/) { calls.push_back(L"base"); }

protected:
    // The derived table has two unnamed "click" rows, a "click" row for "ok" only, and no "link"
    // row. That is why a "link" falls through to the base table.
    const Map* GetNotifyMap() const override
    {
        static const Map base{.base = nullptr,
                              .entries = {
                                  On(L"click", &TablePump::Base),
                                  On(L"link", &TablePump::Base),
                              }};
        static const Map map{.base = &base,
                             .entries = {
                                 On(L"click", &TablePump::Any),
                                 On(L"click", &TablePump::Named, L"ok"),
                                 On(L"click", &TablePump::Later),
                                 On(L"menu", &TablePump::Named, L"ok"),
                             }};
        return &map;
    }
};

// Per the rows: a name match wins; otherwise the last unnamed row of the type takes the
// notification (Later, never Any). A type with no row in the derived table goes to the base table.
// Only one handler runs per notification.
TEST(NotifyPump, TheNamedRowThenTheLastUnnamedOneThenTheBaseTable)
{
    CControlUI ok;
    ok.SetName(L"ok");
    CControlUI other;
    other.SetName(L"other");
    const struct {
        const wchar_t* type;
        CControlUI* sender;
        const wchar_t* virtualWnd;
        std::vector<std::wstring> pumpCalls;
        std::vector<std::wstring> pageCalls;
    } rows[] = {
        {L"click", &ok, L"", {L"named"}, {}},
        {L"click", &other, L"", {L"later"}, {}},
        {L"click", nullptr, L"", {L"later"}, {}},
        {L"link", &ok, L"", {L"base"}, {}},
        {L"menu", &ok, L"", {L"named"}, {}},
        {L"menu", &other, L"", {}, {}},
        {L"selectchanged", &ok, L"", {}, {}},
        // The virtual window's pump first; what it does not take goes on.
        {L"click", &ok, L"page", {}, {L"named"}},
        {L"menu", &other, L"page", {}, {}},
        {L"click", &ok, L"nowhere", {L"named"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.type) + L" " + row.virtualWnd));
        // Fresh pumps for each row, so both call lists start empty.
        TablePump pump;
        TablePump page;
        // A notification whose virtualWnd is "page" goes to this pump first. An unregistered name
        // such as "nowhere" is handled by the main pump.
        ASSERT_TRUE(pump.AddVirtualWnd(L"page", &page));
        UiNotification msg;
        msg.type = row.type;
        msg.sender = row.sender;
        msg.virtualWnd = row.virtualWnd;
        pump.NotifyPump(msg);
        EXPECT_EQ(pump.calls, row.pumpCalls);
        EXPECT_EQ(page.calls, row.pageCalls);
    }
}

// A module's resource by id and type, the bytes as the resource script put
// them in; none for an id or a type the module lacks.
TEST(ResourceBytes, TheBytesOfAResourceOrNone)
{
    // The fixture file must match byte for byte the archive compiled into the executable's
    // resources.
    const std::string archive = QuillonTest::ReadFileBytes(QuillonTest::BinDir() + L"\\fixtures\\skin.7z");
    ASSERT_FALSE(archive.empty());
    HMODULE module = ::GetModuleHandleW(nullptr);
    const Utils::ResourceBytes found =
        Utils::LoadResourceBytes(module, MAKEINTRESOURCEW(QUILLON_SKIN_ARCHIVE_ID), L"ZIPRES");
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), found.size), archive);
    const Utils::ResourceBytes byNullModule =
        Utils::LoadResourceBytes(nullptr, MAKEINTRESOURCEW(QUILLON_SKIN_ARCHIVE_ID), L"ZIPRES");
    // A null module finds the same resource in memory, so the two data pointers are equal.
    EXPECT_EQ(byNullModule.data, found.data) << "null is the executable";
    // A wrong id, a wrong type or an unknown string name each give an empty result.
    EXPECT_FALSE(Utils::LoadResourceBytes(module, MAKEINTRESOURCEW(QUILLON_SKIN_ARCHIVE_ID + 100), L"ZIPRES"));
    EXPECT_FALSE(Utils::LoadResourceBytes(module, MAKEINTRESOURCEW(QUILLON_SKIN_ARCHIVE_ID), L"XML"));
    EXPECT_FALSE(Utils::LoadResourceBytes(module, L"NO_SUCH_NAME", L"ZIPRES"));
}

// Global because the failure handler below is a captureless lambda.
std::vector<std::wstring> g_SkinFailures;

// A file of size bytes that takes no room (its bytes read as zeros).
bool WriteSparseFile(const std::wstring& path, LONGLONG size)
{
    const Utils::SystemHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    LARGE_INTEGER end{};
    end.QuadPart = size;
    // Both calls must succeed. On an open failure the function returns false before either is
    // tried.
    return ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
}

// A skin in an archive file of the skin folder: one in the context's format
// is opened once and read; any other ends in the skin failure handler, as a
// missing archive resource does, with the reason, and leaves no archive open.
TEST(WindowBase, ASkinArchiveFileOpensOrFailsLoudly)
{
    QuillonTest::TempDir dir;
    dir.WriteFile(L"skin.zip", QuillonTest::ReadFileBytes(QuillonTest::BinDir() + L"\\fixtures\\skin.zip"));
    dir.WriteFile(L"skin.7z", QuillonTest::ReadFileBytes(QuillonTest::BinDir() + L"\\fixtures\\skin.7z"));
    dir.WriteFile(L"empty.zip", "");
    dir.WriteFile(L"text.zip", "<Window size=\"60,40\"/>");
    // One byte over kMaxTotalSize, to reach the "File too large" refusal.
    ASSERT_TRUE(WriteSparseFile(dir / L"huge.zip", static_cast<LONGLONG>(CSkinArchive::kMaxTotalSize) + 1));
    using Format = CSkinArchive::Format;
    const struct {
        const char* what;
        const wchar_t* file;
        Format format;
        const wchar_t* failure;  // null: opens
    } cases[] = {
        {"a zip archive", L"skin.zip", Format::Zip, nullptr},
        {"a 7z archive", L"skin.7z", Format::SevenZip, nullptr},
        {"a 7z archive where zip is the format", L"skin.7z", Format::Zip,
         L"the skin archive skin.7z cannot be used: Not a zip archive"},
        {"a zip archive where 7z is the format", L"skin.zip", Format::SevenZip,
         L"the skin archive skin.zip cannot be used: Not a 7z archive"},
        {"no such file", L"missing.zip", Format::Zip,
         L"the skin archive missing.zip cannot be used: Error opening file"},
        {"an empty file", L"empty.zip", Format::Zip, L"the skin archive empty.zip cannot be used: File is empty"},
        {"no archive at all", L"text.zip", Format::Zip, L"the skin archive text.zip cannot be used: Not a zip archive"},
        {"larger than any archive may be", L"huge.zip", Format::Zip,
         L"the skin archive huge.zip cannot be used: File too large"},
    };
    const QuillonTest::SkinFailureHandlerScope failures(
        [](WindowImplBase*, const std::wstring& error) { g_SkinFailures.push_back(error); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_SkinFailures.clear();
        // A new source scope for each case, so an archive opened in an earlier case cannot satisfy
        // the checks of a later one.
        const QuillonTest::SkinSourceScope source(dir.Path());
        UiSkinContext context = QuillonTest::EmbeddedSkinContext();
        context.format = c.format;
        TestWindow window(L"TestWnd.xml", UiResourceType::Zip, context, c.file);
        // Create still returns a window when the archive is refused; the failure shows only
        // through the handler, no archive and no root.
        ASSERT_NE(window.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
        if (!c.failure) {
            EXPECT_TRUE(g_SkinFailures.empty());
            const CSkinArchive* archive = CSkinSource::GetArchive();
            ASSERT_NE(archive, nullptr);
            EXPECT_NE(window.GetHost().FindControl(L"included"), nullptr) << "Include read from the archive";
            // A second window with the same context and file must reuse the archive already
            // opened.
            TestWindow second(L"TestWnd.xml", UiResourceType::Zip, context, c.file);
            ASSERT_NE(second.Create(nullptr, L"Sorvane", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
            EXPECT_EQ(CSkinSource::GetArchive(), archive) << "the archive is not read again";
            ::DestroyWindow(second.GetHWND());
        } else {
            EXPECT_EQ(g_SkinFailures, std::vector<std::wstring>{c.failure});
            EXPECT_EQ(CSkinSource::GetArchive(), nullptr);
            EXPECT_EQ(window.GetHost().GetRoot(), nullptr);
        }
        ::DestroyWindow(window.GetHWND());
    }
}

// A window object deleted while its window lives on (a modal loop ended by a
// quit message, then the caller deleted it): the window's later messages no
// longer reach the object.
TEST(WindowBase, DestroyedObjectLetsGoOfItsWindow)
{
    // A window object whose class answers WM_APP + 7 with 1 and counts each call in the counter it
    // was given.
    struct Plain : CWindowWnd {
        explicit Plain(int* calls) : calls(calls) {}
        const wchar_t* GetWindowClassName() const override { return L"QuillonTestPlainWnd"; }
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_APP + 7) {
                ++*calls;
                return 1;
            }
            return CWindowWnd::HandleMessage(msg, wParam, lParam);
        }
        int* calls;
    };
    // The same object with its class based on the system "Edit" class, so both window procedure
    // paths are covered.
    struct Superclassed : Plain {
        using Plain::Plain;
        const wchar_t* GetWindowClassName() const override { return L"QuillonTestEditWnd"; }
        const wchar_t* GetSuperClassName() const override { return L"Edit"; }
    };
    for (bool superclass : {false, true}) {
        // The storage outlives the object; a second object in it shows where
        // a message to the first one would go.
        alignas(Superclassed) unsigned char storage[sizeof(Superclassed)];
        int firstCalls = 0;
        int secondCalls = 0;
        // Placement new into storage that is reused below; the storage is sized and aligned for
        // Superclassed, the larger of the two types.
        Plain* first = superclass ? new (storage) Superclassed(&firstCalls) : new (storage) Plain(&firstCalls);
        HWND window = first->Create(nullptr, L"w", WS_POPUP, 0, 0, 0, 10, 10);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(::SendMessageW(window, WM_APP + 7, 0, 0), 1);
        ::PostQuitMessage(0);
        // The quit message is already queued, so the modal loop ends at once and leaves the window
        // alive.
        first->RunModal();
        first->~Plain();
        // If the window still pointed at the old object, the next message would land in this new
        // object and raise secondCalls.
        Plain* second = new (storage) Plain(&secondCalls);
        ASSERT_TRUE(::IsWindow(window)) << "the window outlives its object";
        // 0 means the message got no handling from either object.
        EXPECT_EQ(::SendMessageW(window, WM_APP + 7, 0, 0), 0);
        EXPECT_EQ(firstCalls, 1);
        EXPECT_EQ(secondCalls, 0) << "superclass " << superclass;
        ::DestroyWindow(window);
        // Destroying the window must not reach the second object either.
        EXPECT_EQ(secondCalls, 0);
        second->~Plain();
    }
}

// The icon a handle names still exists.
bool IconLives(HICON icon)
{
    ICONINFO info{};
    // GetIconInfo only succeeds on a live icon handle.
    if (!icon || !::GetIconInfo(icon, &info)) {
        return false;
    }
    // GetIconInfo creates copies of the icon's bitmaps, which the caller must delete.
    if (info.hbmMask) {
        ::DeleteObject(info.hbmMask);
    }
    if (info.hbmColor) {
        ::DeleteObject(info.hbmColor);
    }
    return true;
}

// The installer's icon is a resource of this executable too.
constexpr UINT kIconId = QUILLON_SKIN_ICON_ID;

// A plain window that holds the embedded skin context for its lifetime, for the icon tests.
struct IconWindow : CWindowWnd {
    const wchar_t* GetWindowClassName() const override { return L"QuillonTestIconWnd"; }
    QuillonTest::SkinContextScope context{QuillonTest::EmbeddedSkinContext()};
};

HICON IconOf(HWND window, WPARAM which)
{
    // WM_GETICON returns the window's current big or small icon handle.
    return reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, which, 0));
}

TEST(WindowBase, IconsGoWithTheWindowAndWhenReplaced)
{
    IconWindow window;
    ASSERT_NE(window.Create(nullptr, L"w", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    window.SetIcon(kIconId);
    const HICON firstBig = IconOf(window, ICON_BIG);
    const HICON firstSmall = IconOf(window, ICON_SMALL);
    ASSERT_TRUE(IconLives(firstBig));
    ASSERT_TRUE(IconLives(firstSmall));

    // Setting the same icon again must give new handles and destroy the previous ones.
    window.SetIcon(kIconId);
    const HICON big = IconOf(window, ICON_BIG);
    const HICON small = IconOf(window, ICON_SMALL);
    ASSERT_TRUE(IconLives(big));
    ASSERT_TRUE(IconLives(small));
    EXPECT_NE(big, firstBig);
    EXPECT_NE(small, firstSmall);
    EXPECT_FALSE(IconLives(firstBig)) << "replaced icons are destroyed";
    EXPECT_FALSE(IconLives(firstSmall));

    // Passes the window object where an HWND is expected, as IconOf's calls do.
    ASSERT_TRUE(::DestroyWindow(window));
    EXPECT_FALSE(IconLives(big)) << "the window's icons end with it";
    EXPECT_FALSE(IconLives(small));
}

// A window that outlives its object (see above) keeps no icon that died with it.
TEST(WindowBase, AWindowOutlivingItsObjectLetsGoOfTheIcons)
{
    // Allocated with new so that the object can be deleted while its window is kept alive.
    auto* object = new IconWindow;
    const HWND window = object->Create(nullptr, L"w", WS_POPUP, 0, 0, 0, 10, 10);
    ASSERT_NE(window, nullptr);
    object->SetIcon(kIconId);
    const HICON big = IconOf(window, ICON_BIG);
    const HICON small = IconOf(window, ICON_SMALL);
    ASSERT_TRUE(IconLives(big));
    ASSERT_TRUE(IconLives(small));
    delete object;
    ASSERT_TRUE(::IsWindow(window));
    EXPECT_FALSE(IconLives(big));
    EXPECT_FALSE(IconLives(small));
    // After the delete the window must no longer report the icons that were destroyed with its
    // object.
    EXPECT_NE(IconOf(window, ICON_BIG), big);
    EXPECT_NE(IconOf(window, ICON_SMALL), small);
    ::DestroyWindow(window);
}

}  // namespace
