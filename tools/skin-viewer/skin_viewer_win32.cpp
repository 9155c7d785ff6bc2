// quillon-skin-viewer: opens a skin file from a 7z archive or a folder and
// shows it as a skinned window; with --png it paints the window once, writes
// the picture and exits (headless under Wine's null driver too).
//
//   quillon-skin-viewer <archive.7z | folder> <skin file> [--png OUT.png] [--lang zh|en]
//                       [--select NAME=PAGE] [--set NAME=TEXT] [--attr NAME:ATTRIBUTE=VALUE] [--fit NAME] ...
//
// --lang loads the texts the skin names ("%{key}") from the source's string
// table of that language, as the installer does; without it a source that has
// the Chinese table shows that one, and one without any shows the keys.
// --select shows a page of a tab layout, --set gives a control its text,
// --attr applies one skin attribute to a control and --fit gives a label the
// width of its text (as the installer does for its titles), in the order
// given, once the window is built: enough to picture the states a program puts its skin in.
// "SequenceLabel" elements are created as the installer creates them.
//
// Exit codes: 0 done, 1 the skin could not be built, 2 bad arguments, the
// source could not be read or a named control is missing, 3 the picture could
// not be written.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/controls/ui_label_win32.h"
#include "toolkit/controls/ui_tab_layout_win32.h"
#include "toolkit/core/ui_png.h"
#include "toolkit/markup/skin_context_win32.h"
#include "toolkit/markup/skin_source.h"
#include "toolkit/window/window_base_win32.h"
#include "ui/label_fit_win32.h"
#include "ui/sequence_label_win32.h"
#include "ui/string_table.h"

namespace {

// One change to the built window, from the command line.
struct Change {
    enum class Kind { Select, Text, Attribute, Fit } kind;
    std::wstring control;
    std::wstring attribute;  // Attribute only
    std::wstring value;
};

// Splits "NAME=VALUE" (or "NAME:ATTRIBUTE=VALUE" for --attr) at the first "="
// and, for attributes, the first ":" before it; --fit takes a NAME alone.
bool ParseChange(const std::wstring& option, const std::wstring& text, Change& change)
{
    if (option == L"--fit") {
        change.kind = Change::Kind::Fit;
        change.control = text;
        return !text.empty();
    }
    const size_t equals = text.find(L'=');
    if (equals == std::wstring::npos || equals == 0) {
        return false;
    }
    change.control = text.substr(0, equals);
    change.value = text.substr(equals + 1);
    if (option == L"--select") {
        change.kind = Change::Kind::Select;
        return !change.value.empty() && change.value.size() <= 6 &&
               change.value.find_first_not_of(L"0123456789") == std::wstring::npos;
    }
    if (option == L"--set") {
        change.kind = Change::Kind::Text;
        return true;
    }
    change.kind = Change::Kind::Attribute;
    const size_t colon = change.control.find(L':');
    if (colon == std::wstring::npos || colon == 0 || colon + 1 == change.control.size()) {
        return false;
    }
    change.attribute = change.control.substr(colon + 1);
    change.control.resize(colon);
    return true;
}

class ViewerWindow : public WindowImplBase {
public:
    ViewerWindow(std::wstring skinFile, std::vector<Change> changes)
        : m_SkinFile(std::move(skinFile)), m_Changes(std::move(changes))
    {
    }

    bool Built() const { return m_Built; }
    // The first control a change names that the skin lacks (empty: none).
    const std::wstring& MissingControl() const { return m_Missing; }

    CControlUI* CreateCustomControl(const wchar_t* name) override
    {
        if (std::wstring(name) == L"SequenceLabel") {
            return new CSequenceLabelUI();
        }
        return nullptr;
    }

protected:
    const wchar_t* GetWindowClassName() const override { return L"QuillonSkinViewer"; }
    std::wstring GetSkinFolder() override { return L""; }
    std::wstring GetSkinFile() override { return m_SkinFile; }
    void InitWindow() override
    {
        m_Built = true;
        for (const Change& change : m_Changes) {
            CControlUI* control = m_Host.FindControl(change.control);
            if (!control) {
                if (m_Missing.empty()) {
                    m_Missing = change.control;
                }
                continue;
            }
            switch (change.kind) {
            case Change::Kind::Select:
                if (auto* tabs = static_cast<CTabLayoutUI*>(control->QueryFacet(L"TabLayout"))) {
                    tabs->SelectTab(std::stoi(change.value), false);
                } else if (m_Missing.empty()) {
                    m_Missing = change.control + L" (not a tab layout)";
                }
                break;
            case Change::Kind::Text:
                control->SetText(change.value);
                break;
            case Change::Kind::Attribute:
                control->ApplyAttribute(change.attribute, change.value);
                break;
            case Change::Kind::Fit:
                if (auto* label = static_cast<CLabelUI*>(control->QueryFacet(L"Label"))) {
                    FitLabelWidth(m_Host, *label);
                } else if (m_Missing.empty()) {
                    m_Missing = change.control + L" (not a label)";
                }
                break;
            }
        }
    }
    void OnFinalMessage(HWND window) override
    {
        WindowImplBase::OnFinalMessage(window);
        ::PostQuitMessage(0);
    }

private:
    std::wstring m_SkinFile;
    std::vector<Change> m_Changes;
    std::wstring m_Missing;
    bool m_Built = false;
};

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
        std::fwprintf(
            stderr,
            L"usage: %ls <archive.7z | folder> <skin file> [--png OUT.png] [--lang zh|en] [--select NAME=PAGE] "
            L"[--set NAME=TEXT] [--attr NAME:ATTRIBUTE=VALUE] [--fit NAME] ...\n",
            argv[0]);
        return 2;
    }
    const std::wstring source = argv[1];
    const std::wstring skinFile = argv[2];
    std::wstring png;
    std::optional<Utils::UiLanguage> language;
    std::vector<Change> changes;
    for (int i = 3; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (i + 1 >= argc) {
            std::fwprintf(stderr, L"%ls needs a value\n", option.c_str());
            return 2;
        }
        if (option == L"--png") {
            png = argv[++i];
        } else if (option == L"--lang") {
            language = Utils::ParseUiLanguage(argv[++i]);
            if (!language) {
                std::fwprintf(stderr, L"bad value for --lang: %ls (zh or en)\n", argv[i]);
                return 2;
            }
        } else if (option == L"--select" || option == L"--set" || option == L"--attr" || option == L"--fit") {
            Change change;
            if (!ParseChange(option, argv[++i], change)) {
                std::fwprintf(stderr, L"bad value for %ls: %ls\n", option.c_str(), argv[i]);
                return 2;
            }
            changes.push_back(std::move(change));
        } else {
            std::fwprintf(stderr, L"unknown option %ls\n", option.c_str());
            return 2;
        }
    }

    // A skin folder, or a 7z archive file.
    UiSkinContext::Set({.instance = ::GetModuleHandleW(nullptr), .format = CSkinArchive::Format::SevenZip});
    if (std::filesystem::is_directory(std::filesystem::path(source))) {
        CSkinSource::SetResourcePath(source);
    } else {
        std::wstring error;
        if (!OpenSkinArchiveFile(source, UiSkinContext::Current(), error)) {
            std::fwprintf(stderr, L"cannot open the skin archive %ls: %ls\n", source.c_str(), error.c_str());
            return 2;
        }
        CSkinSource::SetResourcePath(std::filesystem::path(source).parent_path().wstring());
    }
    CStringTable texts;
    std::wstring error;
    if (CStringTable::Load(language.value_or(Utils::UiLanguage::Chinese), texts, error)) {
        texts.Install();
    } else if (language) {
        std::fwprintf(stderr, L"cannot load the texts: %ls\n", error.c_str());
        return 2;
    }
    if (!png.empty()) {
        WindowImplBase::SetSkinFailureHandler(ReportSkinFailure);
    }

    ViewerWindow window(skinFile, std::move(changes));
    const DWORD style = png.empty() ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (!window.Create(nullptr, L"Sorvane", style, 0, 0, 0, 0, 0)) {
        std::fwprintf(stderr, L"cannot create the window\n");
        return 2;
    }
    if (!window.MissingControl().empty()) {
        std::fwprintf(stderr, L"the skin has no control %ls\n", window.MissingControl().c_str());
        ::DestroyWindow(window.GetHWND());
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
