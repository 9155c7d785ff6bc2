// Builds a small installer-like page in code, paints it headless into the
// host's off-screen bitmap and writes it as a PNG.
//
//   quillon-toolkit-demo [--check] [--bench] [out.png]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/controls/ui_horizontal_layout_win32.h"
#include "toolkit/controls/ui_vertical_layout_win32.h"
#include "toolkit/core/ui_png.h"
#include "toolkit/host/ui_window_host_win32.h"

namespace {

// A control that draws its text (the label family lives elsewhere).
class DemoText : public CControlUI {
public:
    // Keeps the colour as ARGB and the style as DrawText flags; the default draws one line centred
    // both ways in the control's rectangle.
    explicit DemoText(uint32_t color, UINT style = DT_SINGLELINE | DT_VCENTER | DT_CENTER)
        : color_(color), style_(style)
    {
    }
    // Draws the whole text over the control's full rectangle in the stored colour and style; a
    // control with no text returns before touching the DC.
    void PaintText(HDC dc) override
    {
        if (m_Text.empty()) {
            return;
        }
        UiRect rc = m_Rect;
        CUIRender::PaintText(dc, m_Manager, rc, m_Text, color_, -1, style_);
    }

private:
    uint32_t color_;
    UINT style_;
};

// Finds the host through the window's user data, so it works only after wmain stores that pointer;
// until then, including messages sent while the window is created and shown, the host is null and
// everything goes to DefWindowProcW. When MessageHandler returns true, its result is used as the
// reply.
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* host = reinterpret_cast<CWindowHostUI*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (host && host->MessageHandler(msg, wParam, lParam, result)) {
        return result;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registers a class under the given name and creates a frameless popup at the screen origin with
// that name as its title. With no frame, the client area is exactly width by height, which
// RawPainter relies on. The window is shown without being activated.
HWND MakeWindow(const wchar_t* name, WNDPROC proc, int width, int height)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
    HWND window =
        CreateWindowExW(0, name, name, WS_POPUP, 0, 0, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// A 12x12 button face: dark 2-pixel frame, translucent light centre.
std::vector<uint32_t> ButtonFace()
{
    // Row-major ARGB, 12 by 12. A pixel is frame when it lies in the outer two rows or columns, so
    // (1,5) is frame and (2,2) is the first centre pixel. The colours are straight alpha, not
    // premultiplied.
    std::vector<uint32_t> px(144);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool frame = x < 2 || y < 2 || x >= 10 || y >= 10;
            px[y * 12 + x] = frame ? 0xFF1675FEu : 0xC0FFFFFFu;
        }
    }
    return px;
}

// The temporary stream is closed at the end of the statement, so the file is complete before its
// path is returned. That path then goes into the controls' image attribute.
std::wstring WriteButtonImage(const std::filesystem::path& folder)
{
    const std::vector<uint32_t> px = ButtonFace();
    const auto bytes = UiPng::Encode(px.data(), 12, 12);
    const auto path = folder / "demo-button.png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.wstring();
}

// What a control of the page draws, for the reference painter below.
struct RawItem {
    // The laid-out control whose GetPos gives the rectangle to paint.
    CControlUI* control = nullptr;
    // Zero means no background at all, because Paint tests fill against zero.
    uint32_t fill = 0;      // opaque colour, or the gradient's first one
    uint32_t gradient = 0;  // the gradient's second colour (top to bottom)
    bool image = false;     // the nine-slice button face
    std::wstring text = {};
    uint32_t textColor = 0;
    // DrawText flags; Paint adds DT_NOPREFIX.
    UINT textStyle = 0;
    // Zero means no line.
    uint32_t bottomLine = 0;  // a one-pixel line along the bottom edge
};

struct Scene {
    // Allocated with new and handed to the host by AttachDialog.
    CControlUI* root = nullptr;
    CControlUI* button = nullptr;  // the primary button
    // items[0] must be the root: Draw fills the whole bitmap with its fill and paints from index
    // 1.
    std::vector<RawItem> items;    // in painting order
};

// The page: a gradient header, a row of nine-slice buttons, a text line and a
// grid of many small controls (the grid is what makes the benchmark heavy).
Scene BuildScene(const std::wstring& image, int gridRows)
{
    Scene scene;
    const UINT centred = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    // The 10-pixel inset here is repeated by hand in RawPainter's inner_, so change both together.
    auto* root = new CVerticalLayoutUI;
    root->ApplyAttributeString(L"bkcolor=\"#FFF4F6FA\" inset=\"10,10,10,10\" childpadding=\"8\"");
    // The root's entry records only the page colour.
    scene.items.push_back({.control = root, .fill = 0xFFF4F6FAu});
    auto* header = new DemoText(0xFFFFFFFFu);
    header->ApplyAttributeString(
        L"height=\"60\" bkcolor=\"#FF1675FE\" bkcolor2=\"#FF0B3C8C\" text=\"Sorvane & Quillon\"");
    root->Add(header);
    scene.items.push_back({.control = header,
                           .fill = 0xFF1675FEu,
                           .gradient = 0xFF0B3C8Cu,
                           .text = header->GetText(),
                           .textColor = 0xFFFFFFFFu,
                           .textStyle = centred});
    auto* row = new CHorizontalLayoutUI;
    // Buttons 36 high in a 40-high row are centred with 2 pixels to spare. The first button
    // therefore lands at top 10 + 60 + 8 + 2 = 80 and left 10, matching the rectangle Check
    // expects, {10, 80, 130, 116}.
    row->ApplyAttributeString(L"height=\"40\" childpadding=\"10\" childvalign=\"vcenter\"");
    for (int i = 0; i < 4; ++i) {
        auto* b = new DemoText(0xFF0B3C8Cu);
        b->ApplyAttributeString(L"width=\"120\" height=\"36\"");
        b->SetBkImage(L"file='" + image + L"' corner='2,2,2,2'");
        // Only the first button has its own label; the others read "Button 1" to "Button 3".
        b->SetText(i == 0 ? L"立即安装" : L"Button " + std::to_wstring(i));
        row->Add(b);
        scene.items.push_back(
            {.control = b, .image = true, .text = b->GetText(), .textColor = 0xFF0B3C8Cu, .textStyle = centred});
        if (i == 0) {
            // Check and the benchmark both find the primary button through this pointer.
            scene.button = b;
        }
    }
    row->Add(new CControlUI);  // takes the rest of the width
    root->Add(row);
    // The same flags as centred without DT_CENTER, so the text is left-aligned.
    const UINT left = DT_SINGLELINE | DT_VCENTER;
    auto* line = new DemoText(0xFF333333u, left);
    // A one-pixel border on the bottom side only, mirrored below by bottomLine.
    line->ApplyAttributeString(
        L"height=\"24\" text=\"A retained-mode toolkit, painted headless.\" "
        L"bordercolor=\"#FFCCCCCC\" bordersize=\"0,0,0,1\"");
    root->Add(line);
    scene.items.push_back({.control = line,
                           .text = line->GetText(),
                           .textColor = 0xFF333333u,
                           .textStyle = left,
                           .bottomLine = 0xFFCCCCCCu});
    // Each row holds ten cells numbered r*10+c, so row 2, column 3 shows "23". Rows are built even
    // where they fall below the window; Draw skips them by rectangle.
    for (int r = 0; r < gridRows; ++r) {
        auto* grid = new CHorizontalLayoutUI;
        grid->ApplyAttributeString(L"height=\"22\" childpadding=\"4\"");
        for (int c = 0; c < 10; ++c) {
            auto* cell = new DemoText(0xFF202020u);
            cell->SetBkImage(L"file='" + image + L"' corner='2,2,2,2'");
            // Odd columns get a gradient. Even columns get an empty attribute string and fill 0,
            // so they show only the face.
            cell->ApplyAttributeString(c % 2 ? L"bkcolor=\"#FFE0ECFF\" bkcolor2=\"#FFB8D0F8\"" : L"");
            cell->SetText(std::to_wstring(r * 10 + c));
            grid->Add(cell);
            scene.items.push_back({.control = cell,
                                   .fill = c % 2 ? 0xFFE0ECFFu : 0u,
                                   .gradient = c % 2 ? 0xFFB8D0F8u : 0u,
                                   .image = true,
                                   .text = cell->GetText(),
                                   .textColor = 0xFF202020u,
                                   .textStyle = centred});
        }
        root->Add(grid);
    }
    scene.root = root;
    return scene;
}

// The same page drawn with GDI alone: the geometry the toolkit laid out, then
// per control the fills, gradients, nine-slice AlphaBlend blits and DrawTextW
// a hand-written painter would issue, into an off-screen bitmap of the same
// kind, shown with one BitBlt. What the toolkit costs beyond this is its own.
class RawPainter {
public:
    RawPainter(HWND hwnd, CWindowHostUI& host, const Scene& scene, const std::vector<uint32_t>& face)
        : hwnd_(hwnd), scene_(scene)
    {
        // The popup has no frame, so this is the full 600 by 400 window.
        RECT client{};
        GetClientRect(hwnd, &client);
        width_ = client.right;
        height_ = client.bottom;
        // The window DC is held for the painter's whole life and released in the destructor.
        windowDc_ = GetDC(hwnd);
        dc_ = CreateCompatibleDC(windowDc_);
        bitmap_ = TopDownDib(width_, height_, &pixels_);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        // The face premultiplied, as AlphaBlend wants it.
        uint32_t* facePixels = nullptr;
        face_ = TopDownDib(12, 12, &facePixels);
        // Each colour channel is scaled by alpha with rounding. For the centre pixel 0xC0FFFFFF,
        // 255*192 + 127 = 49087, and 49087 / 255 = 192, giving 0xC0C0C0C0. Opaque frame pixels
        // stay unchanged.
        for (int i = 0; i < 144; ++i) {
            const uint32_t p = face[i];
            const uint32_t a = p >> 24;
            uint32_t out = a << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                out |= ((((p >> shift) & 0xFF) * a + 127) / 255) << shift;
            }
            facePixels[i] = out;
        }
        faceDc_ = CreateCompatibleDC(windowDc_);
        oldFace_ = SelectObject(faceDc_, face_);
        LOGFONTW lf{};
        // Copies the host font's LOGFONT into a font of its own, so DrawTextW measures with the
        // same face and size.
        GetObjectW(host.GetFont(-1), sizeof lf, &lf);
        font_ = CreateFontIndirectW(&lf);
        oldFont_ = SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        const UiRect pos = scene.root->GetPos();
        // Root position shrunk by the 10-pixel inset given in BuildScene.
        inner_ = {pos.left + 10, pos.top + 10, pos.right - 10, pos.bottom - 10};
    }
    // Each object is deselected before it is deleted, in reverse order of selection, and the
    // window DC is released last.
    ~RawPainter()
    {
        SelectObject(dc_, oldFont_);
        DeleteObject(font_);
        SelectObject(faceDc_, oldFace_);
        DeleteDC(faceDc_);
        DeleteObject(face_);
        SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        ReleaseDC(hwnd_, windowDc_);
    }
    RawPainter(const RawPainter&) = delete;
    RawPainter& operator=(const RawPainter&) = delete;

    // Straight to the window, without a paint message.
    void PaintAll()
    {
        Draw();
        BitBlt(windowDc_, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
        // Flushes batched GDI calls so the work is finished inside any timed interval.
        GdiFlush();
    }

    // What a hand-written window does in its paint message.
    void OnPaint(HWND window)
    {
        PAINTSTRUCT paint;
        HDC target = BeginPaint(window, &paint);
        // Redraws the whole page but copies only the invalid rectangle. BeginPaint and EndPaint
        // validate it, so UpdateWindow returns instead of sending the paint message again.
        Draw();
        const RECT& r = paint.rcPaint;
        BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, dc_, r.left, r.top, SRCCOPY);
        GdiFlush();
        EndPaint(window, &paint);
    }

    // The page into the off-screen bitmap.
    void Draw()
    {
        const RECT all{0, 0, width_, height_};
        Fill(all, scene_.items[0].fill);
        // Children stay inside the root's inset, as laid out.
        IntersectClipRect(dc_, inner_.left, inner_.top, inner_.right, inner_.bottom);
        for (size_t i = 1; i < scene_.items.size(); ++i) {
            const RawItem& item = scene_.items[i];
            const UiRect r = item.control->GetPos();
            if (r.right > inner_.left && r.left < inner_.right && r.bottom > inner_.top && r.top < inner_.bottom) {
                Paint(item, r);
            }
        }
        // Removes the clip so the next Draw's full fill, and PaintOne, are not restricted.
        SelectClipRgn(dc_, nullptr);
    }

    // Only the control's rectangle: the page colour under it, then itself.
    void PaintOne(const RawItem& item)
    {
        const UiRect r = item.control->GetPos();
        // Without the page colour underneath, the translucent centre would blend over the previous
        // frame's pixels rather than the same background each time.
        Fill({r.left, r.top, r.right, r.bottom}, scene_.items[0].fill);
        Paint(item, r);
        // Not clipped to the inset; it copies exactly the control's rectangle to the window.
        BitBlt(windowDc_, r.left, r.top, r.Width(), r.Height(), dc_, r.left, r.top, SRCCOPY);
        GdiFlush();
    }

    const uint32_t* Pixels() const { return pixels_; }

private:
    // A negative height makes rows top-down, so pixels[y*width+x] lines up with the toolkit's
    // bitmap for the pixel comparison. The pixel memory belongs to the bitmap and goes away with
    // DeleteObject.
    static HBITMAP TopDownDib(int width, int height, uint32_t** pixels)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        *pixels = static_cast<uint32_t*>(bits);
        return bitmap;
    }

    // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour. The
    // alpha byte of argb is dropped.
    void Fill(const RECT& r, uint32_t argb)
    {
        SetBkColor(dc_, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
        ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }

    // Layers are drawn in a fixed order: flat fill or vertical gradient, then the face, then the
    // text, then the bottom line, so each later layer lies on top.
    void Paint(const RawItem& item, const UiRect& r)
    {
        if (item.fill != 0 && item.gradient == 0) {
            Fill({r.left, r.top, r.right, r.bottom}, item.fill);
        } else if (item.fill != 0) {
            TRIVERTEX v[2] = {};
            // TRIVERTEX channels are 16-bit, so each byte moves to the high byte; for example,
            // 0x16 becomes 0x1600. Vertex 0 is the top-left corner with the first colour, and
            // vertex 1 the bottom-right with the second.
            v[0] = {r.left, r.top, Channel(item.fill, 16), Channel(item.fill, 8), Channel(item.fill, 0), 0xFF00};
            v[1] = {r.right, r.bottom, Channel(item.gradient, 16), Channel(item.gradient, 8), Channel(item.gradient, 0),
                    0xFF00};
            GRADIENT_RECT gr{0, 1};
            GradientFill(dc_, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
        }
        if (item.image) {
            // Nine slices of the 12x12 face with 2-pixel corners.
            const int xs[4] = {r.left, r.left + 2, r.right - 2, r.right};
            const int ys[4] = {r.top, r.top + 2, r.bottom - 2, r.bottom};
            // Serves both axes, since the face is square.
            const int sx[4] = {0, 2, 10, 12};
            // Constant alpha 255 with AC_SRC_ALPHA blends by each pixel's premultiplied alpha
            // alone.
            const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 3; ++x) {
                    AlphaBlend(dc_, xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y], faceDc_, sx[x], sx[y],
                               sx[x + 1] - sx[x], sx[y + 1] - sx[y], bf);
                }
            }
        }
        if (!item.text.empty()) {
            SetTextColor(dc_, RGB((item.textColor >> 16) & 0xFF, (item.textColor >> 8) & 0xFF, item.textColor & 0xFF));
            RECT tr{r.left, r.top, r.right, r.bottom};
            // DT_NOPREFIX keeps the '&' in the header text literal instead of underlining the next
            // character.
            DrawTextW(dc_, item.text.c_str(), static_cast<int>(item.text.size()), &tr, item.textStyle | DT_NOPREFIX);
        }
        if (item.bottomLine != 0) {
            Fill({r.left, r.bottom - 1, r.right, r.bottom}, item.bottomLine);
        }
    }

    // Example: Channel(0xFF1675FE, 8) takes 0x75 and returns 0x7500.
    static COLOR16 Channel(uint32_t argb, int shift) { return static_cast<COLOR16>(((argb >> shift) & 0xFF) << 8); }

    HWND hwnd_;
    // A reference: the Scene must outlive the painter.
    const Scene& scene_;
    int width_ = 0;
    int height_ = 0;
    HDC windowDc_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    // Points into bitmap_'s memory; valid until the destructor deletes it.
    uint32_t* pixels_ = nullptr;
    HBITMAP face_ = nullptr;
    HDC faceDc_ = nullptr;
    HGDIOBJ oldFace_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    UiRect inner_;
};

bool WritePicture(const CWindowHostUI& host, const std::wstring& path)
{
    const UiBitmap& b = host.GetOffscreen();
    // With no off-screen bitmap, nothing is written.
    if (!b.pixels) {
        return false;
    }
    // Pending GDI drawing must reach the bitmap before its memory is read.
    GdiFlush();
    // GDI text leaves alpha 0: the picture is opaque.
    std::vector<uint32_t> px(b.pixels, b.pixels + static_cast<size_t>(b.width) * b.height);
    for (uint32_t& p : px) {
        p |= 0xFF000000u;
    }
    const auto bytes = UiPng::Encode(px.data(), b.width, b.height);
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // True only if the file opened and the write succeeded.
    return static_cast<bool>(out);
}

// x and y must lie inside the off-screen bitmap. Only RGB is returned, because alpha left by GDI
// varies.
uint32_t At(const CWindowHostUI& host, int x, int y)
{
    const UiBitmap& b = host.GetOffscreen();
    return b.pixels[static_cast<size_t>(y) * b.width + x] & 0xFFFFFF;
}

int Check(const CWindowHostUI& host, const Scene& scene)
{
    int failures = 0;
    // Prints each failed expectation and counts it; Check returns the count.
    auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("check failed: %s\n", what);
            ++failures;
        }
    };
    const UiRect b = scene.button->GetPos();
    expect(b == UiRect{10, 80, 130, 116}, "button centred in its row below the header");
    expect(At(host, 0, 0) == 0xF4F6FAu, "page background");
    expect(At(host, 10, 10) == 0x1675FEu, "gradient header starts with its first colour");
    // The frame is opaque, so its corner pixels keep the exact frame colour.
    expect(At(host, b.left, b.top) == 0x1675FEu && At(host, b.right - 1, b.bottom - 1) == 0x1675FEu,
           "button frame corners are sharp");
    // Translucent white (0xC0) over the page background.
    const uint32_t centre = At(host, b.left + 3, b.top + 3);
    // The 0xC0 white over 0xF4F6FA gives red (255*192 + 244*63) / 255 ≈ 252 and blue ≈ 253. The
    // thresholds 0xFA and 0xFC allow for rounding.
    expect(((centre >> 16) & 0xFF) >= 0xFA && (centre & 0xFF) >= 0xFC, "button centre blended over the page");
    bool inked = false;
    // Searches the face's inner area, 4 pixels in from each edge, for at least one pixel exactly
    // in the text colour. Once one is found, inked stays true.
    for (int y = b.top + 4; y < b.bottom - 4; ++y) {
        for (int x = b.left + 4; x < b.right - 4; ++x) {
            inked = inked || At(host, x, y) == 0x0B3C8Cu;
        }
    }
    expect(inked, "button text drawn");
    return failures;
}

// A window that only begins and ends painting: what the window system alone
// costs a repaint. (A lambda cannot be a stdcall window procedure on i686.)
LRESULT CALLBACK BarePaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // BeginPaint and EndPaint validate the region, so UpdateWindow returns after one message.
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window painting the page with raw GDI in its paint message.
LRESULT CALLBACK RawPaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* raw = reinterpret_cast<RawPainter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The painter pointer is null until wmain stores it; until then, paint messages go to
    // DefWindowProcW.
    if (message == WM_PAINT && raw) {
        raw->OnPaint(window);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        // Reports the background as erased, so no erase fill is added before OnPaint redraws
        // everything.
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    bool check = false;
    bool bench = false;
    std::wstring out = L"toolkit-demo.png";
    // Any argument other than the two flags is the output path, and the last one wins.
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--check") {
            check = true;
        } else if (arg == L"--bench") {
            bench = true;
        } else {
            out = arg;
        }
    }
    const auto folder = std::filesystem::temp_directory_path();
    // The face image is written to the temporary folder and removed at the end of wmain.
    const std::wstring image = WriteButtonImage(folder);

    const int width = 600;
    const int height = 400;
    HWND hwnd = MakeWindow(L"QuillonToolkitDemo", Proc, width, height);
    CWindowHostUI host;
    // Stored before Init, so messages from then on reach the host.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
    host.Init(hwnd, L"demo");
    host.SetWindowAttribute(L"size", L"600,400");
    // The difference printed at the end counts the image decodes done by building, painting and
    // benchmarking.
    const long decodesBefore = CUIRender::DecodeCount();
    // The benchmark uses 30 grid rows and a normal run uses 10.
    Scene scene = BuildScene(image, bench ? 30 : 10);
    host.AttachDialog(scene.root);
    host.Invalidate();
    // UpdateWindow delivers the paint at once, so the off-screen bitmap holds the page before
    // WritePicture reads it.
    UpdateWindow(hwnd);

    int status = 0;
    if (!WritePicture(host, out)) {
        std::printf("could not write %ls\n", out.c_str());
        status = 1;
    } else {
        std::printf("wrote %ls (%dx%d)\n", out.c_str(), width, height);
    }
    if (check) {
        // Any failed check sets status to 1, as does a failed write.
        status |= Check(host, scene) ? 1 : 0;
    }
    if (bench) {
        int controls = 0;
        // The callback counts every control visited and returns nullptr, so the search never stops
        // early.
        scene.root->SearchTree(
            [](CControlUI*, void* n) -> CControlUI* {
                ++*static_cast<int*>(n);
                return nullptr;
            },
            &controls, 0);
        // Built after the first paint, because it reads laid-out positions through GetPos.
        RawPainter raw(hwnd, host, scene, ButtonFace());
        // The reference must show the same picture, or its time says nothing.
        raw.PaintAll();
        const UiBitmap& shown = host.GetOffscreen();
        int differing = 0;
        for (int i = 0; i < shown.width * shown.height; ++i) {
            // Counts pixels whose RGB differs; alpha is ignored.
            differing += ((shown.pixels[i] ^ raw.Pixels()[i]) & 0xFFFFFF) != 0 ? 1 : 0;
        }

        using Clock = std::chrono::steady_clock;
        // Mean of a batch; the median of several batches, each pair run
        // back to back so both meet the same machine.
        auto batch = [](int count, const auto& step) {
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i) {
                step();
            }
            // Mean milliseconds per step over the batch.
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
        };
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            // Takes a copy; for the seven batches below, it returns the fourth smallest.
            return v[v.size() / 2];
        };
        // Single-button steps run five times as many rounds per batch (1000).
        const int rounds = 200;
        const RawItem* buttonItem = nullptr;
        for (const RawItem& item : scene.items) {
            // Ends pointing at the one item whose control is the primary button.
            buttonItem = item.control == scene.button ? &item : buttonItem;
        }
        // What the window system alone costs a repaint: a window that only
        // begins and ends painting, asked for the button's rectangle.
        HWND bareWindow = MakeWindow(L"QuillonBarePaint", BarePaintProc, width, height);
        // The reference as a window of its own, repainted the way the
        // toolkit's is: invalidated, then painting in its paint message.
        HWND rawWindow = MakeWindow(L"QuillonRawPaint", RawPaintProc, width, height);
        SetWindowLongPtrW(rawWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&raw));
        const UiRect br = scene.button->GetPos();
        const RECT buttonRect{br.left, br.top, br.right, br.bottom};
        const RECT wholeRect{0, 0, width, height};
        // The tree painted straight into a bitmap of the same kind: the
        // toolkit's drawing without the window system's part.
        UiBitmap treeTarget = UiBitmap::Create(width, height);
        HDC treeDc = CreateCompatibleDC(nullptr);
        HGDIOBJ treeOld = SelectObject(treeDc, treeTarget.bitmap);
        std::vector<double> full, fullRaw, fullRawWindow, rawDraw, one, oneRaw, floor, fullFloor, tree;
        // Each batch kind runs once per pass, interleaved, so all meet the same machine state.
        for (int b = 0; b < 7; ++b) {
            full.push_back(batch(rounds, [&] {
                host.Invalidate();
                UpdateWindow(hwnd);
            }));
            fullRawWindow.push_back(batch(rounds, [&] {
                InvalidateRect(rawWindow, nullptr, FALSE);
                UpdateWindow(rawWindow);
            }));
            fullRaw.push_back(batch(rounds, [&] { raw.PaintAll(); }));
            rawDraw.push_back(batch(rounds, [&] {
                raw.Draw();
                GdiFlush();
            }));
            one.push_back(batch(rounds * 5, [&] {
                scene.button->Repaint();
                UpdateWindow(hwnd);
            }));
            oneRaw.push_back(batch(rounds * 5, [&] { raw.PaintOne(*buttonItem); }));
            fullFloor.push_back(batch(rounds, [&] {
                InvalidateRect(bareWindow, &wholeRect, FALSE);
                UpdateWindow(bareWindow);
            }));
            tree.push_back(batch(rounds, [&] {
                // Paints the toolkit tree straight into a separate bitmap, with no window message
                // involved.
                scene.root->PaintClipped(treeDc, {0, 0, width, height}, nullptr);
                GdiFlush();
            }));
            floor.push_back(batch(rounds * 5, [&] {
                InvalidateRect(bareWindow, &buttonRect, FALSE);
                UpdateWindow(bareWindow);
            }));
        }
        // Destroyed while raw is still alive, because rawWindow's user data points at it.
        DestroyWindow(rawWindow);
        DestroyWindow(bareWindow);
        // Deselected before the bitmap is freed.
        SelectObject(treeDc, treeOld);
        DeleteDC(treeDc);
        treeTarget.Free();
        std::printf(
            "controls: %d\n"
            "full repaint 600x400: %.3f ms\n"
            "full repaint, raw GDI window painting in its paint message: %.3f ms (pixels differing: %d)\n"
            "full repaint ratio toolkit/raw window: %.2f\n"
            "full repaint, raw GDI drawn straight to the window (no paint message): %.3f ms, ratio %.2f\n"
            "  paint message alone %.3f ms\n"
            "  drawing alone: toolkit tree %.3f ms, raw GDI %.3f ms, ratio %.2f\n"
            "one button repaint: %.3f ms\n"
            "one button, raw GDI reference: %.3f ms\n"
            "one button, paint message alone: %.3f ms\n"
            "image decodes: %ld\n",
            controls, median(full), median(fullRawWindow), differing, median(full) / median(fullRawWindow),
            median(fullRaw), median(full) / median(fullRaw), median(fullFloor), median(tree), median(rawDraw),
            median(tree) / median(rawDraw), median(one), median(oneRaw), median(floor),
            CUIRender::DecodeCount() - decodesBefore);
    }
    // Destroyed while host is still alive, so messages sent during destruction reach a live host.
    DestroyWindow(hwnd);
    std::filesystem::remove(image);
    return status;
}
