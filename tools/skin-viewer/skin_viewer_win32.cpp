// quillon-skin-viewer: opens a skin file from a 7z archive or a folder and
// shows it as a skinned window; with --png it paints the window once, writes
// the picture and exits (headless under Wine's null driver too).
//
//   quillon-skin-viewer <archive.7z | folder> <skin file> [--png OUT.png]
//
// Exit codes: 0 done, 1 the skin could not be built, 2 bad arguments or the
// source could not be read, 3 the picture could not be written.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/skin_source.h"
#include "toolkit/ui_png.h"
#include "toolkit/window_base_win32.h"

namespace {

class ViewerWindow : public WindowImplBase {
public:
    explicit ViewerWindow(std::wstring skinFile) : m_SkinFile(std::move(skinFile)) {}

    bool Built() const { return m_Built; }

protected:
    const wchar_t* GetWindowClassName() const override { return L"QuillonSkinViewer"; }
    std::wstring GetSkinFolder() override { return L""; }
    std::wstring GetSkinFile() override { return m_SkinFile; }
    void InitWindow() override { m_Built = true; }
    void OnFinalMessage(HWND window) override
    {
        WindowImplBase::OnFinalMessage(window);
        ::PostQuitMessage(0);
    }

private:
    std::wstring m_SkinFile;
    bool m_Built = false;
};

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The window's back buffer as an opaque picture (GDI text leaves alpha 0).
bool WritePicture(CWindowHostUI& host, const std::wstring& path)
{
    const UiBitmap& bitmap = host.GetOffscreen();
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) {
        return false;
    }
    std::vector<uint32_t> pixels(bitmap.pixels, bitmap.pixels + static_cast<size_t>(bitmap.width) * bitmap.height);
    for (uint32_t& pixel : pixels) {
        pixel |= 0xFF000000u;
    }
    const std::vector<uint8_t> png = UiPng::Encode(pixels.data(), bitmap.width, bitmap.height);
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out.flush());
}

void ReportSkinFailure(WindowImplBase* /*window*/, const std::wstring& error)
{
    std::fwprintf(stderr, L"the skin could not be built: %ls\n", error.c_str());
    std::fflush(stderr);
    ::ExitProcess(1);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: %ls <archive.7z | folder> <skin file> [--png OUT.png]\n", argv[0]);
        return 2;
    }
    const std::wstring source = argv[1];
    const std::wstring skinFile = argv[2];
    std::wstring png;
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"--png") {
            png = argv[++i];
        }
    }

    CWindowHostUI::SetResourceInstance(::GetModuleHandleW(nullptr));
    if (std::filesystem::is_directory(std::filesystem::path(source))) {
        CSkinSource::SetResourcePath(source);
    } else {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(source, bytes) || !CSkinSource::OpenArchive(bytes.data(), bytes.size())) {
            std::fwprintf(stderr, L"cannot open the skin archive %ls\n", source.c_str());
            return 2;
        }
        CSkinSource::SetResourcePath(std::filesystem::path(source).parent_path().wstring());
    }
    if (!png.empty()) {
        WindowImplBase::SetSkinFailureHandler(ReportSkinFailure);
    }

    ViewerWindow window(skinFile);
    const DWORD style = png.empty() ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (!window.Create(nullptr, L"Sorvane", style, 0, 0, 0, 0, 0)) {
        std::fwprintf(stderr, L"cannot create the window\n");
        return 2;
    }
    if (!png.empty()) {
        ::ShowWindow(window.GetHWND(), SW_SHOWNOACTIVATE);
        window.GetHost().Invalidate();
        ::UpdateWindow(window.GetHWND());
        const bool written = WritePicture(window.GetHost(), png);
        ::DestroyWindow(window.GetHWND());
        if (!written) {
            std::fwprintf(stderr, L"cannot write %ls\n", png.c_str());
            return 3;
        }
        return 0;
    }
    window.CenterWindow();
    window.RunModal();
    return 0;
}
