// Builds a small installer-like page in code, paints it headless into the
// host's off-screen bitmap and writes it as a PNG.
//
//   quillon-toolkit-demo [--check] [--bench] [out.png]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/ui_container_win32.h"
#include "toolkit/ui_png.h"
#include "toolkit/ui_window_host_win32.h"

namespace {

// A control that draws its text (the label family lives elsewhere).
class DemoText : public CControlUI {
public:
    explicit DemoText(uint32_t color, UINT style = DT_SINGLELINE | DT_VCENTER | DT_CENTER)
        : color_(color), style_(style)
    {
    }
    void PaintText(HDC dc) override
    {
        if (text_.empty()) {
            return;
        }
        UiRect rc = rect_;
        CUIRender::PaintText(dc, manager_, rc, text_, color_, -1, style_);
    }

private:
    uint32_t color_;
    UINT style_;
};

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* host = reinterpret_cast<CWindowHostUI*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (host && host->MessageHandler(msg, wParam, lParam, result)) {
        return result;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(int width, int height)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuillonToolkitDemo";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"demo", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

// A 12x12 button face: dark 2-pixel frame, translucent light centre.
std::wstring WriteButtonImage(const std::filesystem::path& folder)
{
    std::vector<uint32_t> px(144);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool frame = x < 2 || y < 2 || x >= 10 || y >= 10;
            px[y * 12 + x] = frame ? 0xFF1675FEu : 0xC0FFFFFFu;
        }
    }
    const auto bytes = UiPng::Encode(px.data(), 12, 12);
    const auto path = folder / "demo-button.png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.wstring();
}

struct Scene {
    CControlUI* root = nullptr;
    CControlUI* button = nullptr;  // the primary button
};

// The page: a gradient header, a row of nine-slice buttons, a text line and a
// grid of many small controls (the grid is what makes the benchmark heavy).
Scene BuildScene(const std::wstring& image, int gridRows)
{
    Scene scene;
    auto* root = new CVerticalLayoutUI;
    root->ApplyAttributeString(L"bkcolor=\"#FFF4F6FA\" inset=\"10,10,10,10\" childpadding=\"8\"");
    auto* header = new DemoText(0xFFFFFFFFu);
    header->ApplyAttributeString(
        L"height=\"60\" bkcolor=\"#FF1675FE\" bkcolor2=\"#FF0B3C8C\" text=\"Sorvane & Quillon\"");
    root->Add(header);
    auto* row = new CHorizontalLayoutUI;
    row->ApplyAttributeString(L"height=\"40\" childpadding=\"10\" childvalign=\"vcenter\"");
    for (int i = 0; i < 4; ++i) {
        auto* b = new DemoText(0xFF0B3C8Cu);
        b->ApplyAttributeString(L"width=\"120\" height=\"36\"");
        b->SetBkImage(L"file='" + image + L"' corner='2,2,2,2'");
        b->SetText(i == 0 ? L"立即安装" : L"Button " + std::to_wstring(i));
        row->Add(b);
        if (i == 0) {
            scene.button = b;
        }
    }
    row->Add(new CControlUI);  // takes the rest of the width
    root->Add(row);
    auto* line = new DemoText(0xFF333333u, DT_SINGLELINE | DT_VCENTER);
    line->ApplyAttributeString(
        L"height=\"24\" text=\"A retained-mode toolkit, painted headless.\" "
        L"bordercolor=\"#FFCCCCCC\" bordersize=\"0,0,0,1\"");
    root->Add(line);
    for (int r = 0; r < gridRows; ++r) {
        auto* grid = new CHorizontalLayoutUI;
        grid->ApplyAttributeString(L"height=\"22\" childpadding=\"4\"");
        for (int c = 0; c < 10; ++c) {
            auto* cell = new DemoText(0xFF202020u);
            cell->SetBkImage(L"file='" + image + L"' corner='2,2,2,2'");
            cell->ApplyAttributeString(c % 2 ? L"bkcolor=\"#FFE0ECFF\" bkcolor2=\"#FFB8D0F8\"" : L"");
            cell->SetText(std::to_wstring(r * 10 + c));
            grid->Add(cell);
        }
        root->Add(grid);
    }
    scene.root = root;
    return scene;
}

bool WritePicture(const CWindowHostUI& host, const std::wstring& path)
{
    const UiBitmap& b = host.GetOffscreen();
    if (!b.pixels) {
        return false;
    }
    GdiFlush();
    // GDI text leaves alpha 0: the picture is opaque.
    std::vector<uint32_t> px(b.pixels, b.pixels + static_cast<size_t>(b.width) * b.height);
    for (uint32_t& p : px) {
        p |= 0xFF000000u;
    }
    const auto bytes = UiPng::Encode(px.data(), b.width, b.height);
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

uint32_t At(const CWindowHostUI& host, int x, int y)
{
    const UiBitmap& b = host.GetOffscreen();
    return b.pixels[static_cast<size_t>(y) * b.width + x] & 0xFFFFFF;
}

int Check(const CWindowHostUI& host, const Scene& scene)
{
    int failures = 0;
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
    expect(At(host, b.left, b.top) == 0x1675FEu && At(host, b.right - 1, b.bottom - 1) == 0x1675FEu,
           "button frame corners are sharp");
    // Translucent white (0xC0) over the page background.
    const uint32_t centre = At(host, b.left + 3, b.top + 3);
    expect(((centre >> 16) & 0xFF) >= 0xFA && (centre & 0xFF) >= 0xFC, "button centre blended over the page");
    bool inked = false;
    for (int y = b.top + 4; y < b.bottom - 4; ++y) {
        for (int x = b.left + 4; x < b.right - 4; ++x) {
            inked = inked || At(host, x, y) == 0x0B3C8Cu;
        }
    }
    expect(inked, "button text drawn");
    return failures;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    bool check = false;
    bool bench = false;
    std::wstring out = L"toolkit-demo.png";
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
    const std::wstring image = WriteButtonImage(folder);

    const int width = 600;
    const int height = 400;
    HWND hwnd = MakeWindow(width, height);
    CWindowHostUI host;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
    host.Init(hwnd, L"demo");
    host.SetWindowAttribute(L"size", L"600,400");
    const long decodesBefore = CUIRender::DecodeCount();
    Scene scene = BuildScene(image, bench ? 30 : 10);
    host.AttachDialog(scene.root);
    host.Invalidate();
    UpdateWindow(hwnd);

    int status = 0;
    if (!WritePicture(host, out)) {
        std::printf("could not write %ls\n", out.c_str());
        status = 1;
    } else {
        std::printf("wrote %ls (%dx%d)\n", out.c_str(), width, height);
    }
    if (check) {
        status |= Check(host, scene) ? 1 : 0;
    }
    if (bench) {
        int controls = 0;
        scene.root->SearchTree(
            [](CControlUI*, void* n) -> CControlUI* {
                ++*static_cast<int*>(n);
                return nullptr;
            },
            &controls, 0);
        using Clock = std::chrono::steady_clock;
        const int rounds = 200;
        auto start = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            host.Invalidate();
            UpdateWindow(hwnd);
        }
        const double full = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
        start = Clock::now();
        for (int i = 0; i < rounds * 5; ++i) {
            scene.button->Repaint();
            UpdateWindow(hwnd);
        }
        const double one = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / (rounds * 5);
        std::printf("controls: %d\nfull repaint 600x400: %.3f ms\none button repaint: %.3f ms\nimage decodes: %ld\n",
                    controls, full, one, CUIRender::DecodeCount() - decodesBefore);
    }
    DestroyWindow(hwnd);
    std::filesystem::remove(image);
    return status;
}
