#pragma once

#include <string>

#include "toolkit/window/window_base_win32.h"
#include "ui/wnd_shadow_win32.h"

// Where a window's skin comes from: every installer window reads its skin
// file from the skin archive embedded in the executable (the skin context's
// archive resource).
struct TesselFrameRecord {
    UiResourceType resourceType = UiResourceType::ZipResource;
    std::wstring skinFolder;
    std::wstring skinFile;
    std::wstring className;  // the skin file name up to its first dot

    // The record of an installer window built from the embedded archive.
    static TesselFrameRecord ForSkinFile(const std::wstring& skinFile);
};

// The installer's skinned-window base: fixes the skin source from its
// record, gives the window the drop shadow the skin asks for, and keeps
// Escape from closing it (the keyboard never answers the installer's
// questions).
class CTesselFrame : public WindowImplBase {
public:
    explicit CTesselFrame(TesselFrameRecord record);
    ~CTesselFrame() override = default;

    CWndShadow& GetShadow() { return m_Shadow; }
    const TesselFrameRecord& GetRecord() const { return m_Record; }

    // Swallows Escape; Enter goes to the default-key handler, which ignores it.
    LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    // The frame's own initialisation: drops the caption and maximise-box
    // styles and creates and tunes the shadow from the skin's window
    // attributes. Derived windows call it before their own initialisation.
    void InitWindow() override;

    const wchar_t* GetWindowClassName() const override { return m_Record.className.c_str(); }
    std::wstring GetSkinFolder() override { return m_Record.skinFolder; }
    std::wstring GetSkinFile() override { return m_Record.skinFile; }
    UiResourceType GetResourceType() const override { return m_Record.resourceType; }

    // Removes the caption and maximise-box styles, adds clip-siblings and
    // clip-children and drops the topmost extended style: what every
    // installer window does first in its initialisation.
    void ApplyFrameStyles();

    // The shadow's size, soft edge and offset at the window's scale.
    void OnScaleChanged() override;

private:
    void ApplyShadowLengths();

    TesselFrameRecord m_Record;
    CWndShadow m_Shadow;
};
