#pragma once

#include <windows.h>

#include <string>

#include "ui/tessel_frame_win32.h"

// Every question and warning of the installer: a small skinned modal window
// built from one of the skin's tip files. The skin file decides the layout and
// the buttons; the caller may fill the labels "captionLbl" and "textLbl" and
// learns which button closed the box.
class CMessageBoxWnd : public CTesselFrame {
public:
    // What Show returns.
    static constexpr int kResultOk = 0;      // "okBtn"
    static constexpr int kResultCancel = 1;  // "cancelBtn", or closed without any button
    static constexpr int kResultOther = 2;   // any other click, e.g. the title bar's "closebtn"

    explicit CMessageBoxWnd(TesselFrameRecord record);
    ~CMessageBoxWnd() override = default;

    // Shows a box built from record, owned by owner, and returns its result
    // once it is closed. text and caption go into "textLbl" and "captionLbl"
    // where those exist; a null pointer leaves the skin's own text. The box is
    // centred on the owner, which stays disabled until the box is gone. Blocks
    // in the box's modal loop. kResultCancel when the window cannot be created.
    static int Show(const wchar_t* text, const wchar_t* caption, HWND owner, const TesselFrameRecord& record);

    int GetResult() const { return m_Result; }

    // Enter is swallowed as Escape is: the keyboard never answers a box (the
    // focused button would otherwise take Enter as a click).
    LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    // The frame's initialisation and styles, then the four named controls.
    void InitWindow() override;
    // okBtn: kResultOk; cancelBtn: kResultCancel; both close the box with 1.
    // Any other sender goes to the window base (closebtn closes, minbtn
    // minimises ...) and the result becomes kResultOther.
    void OnClick(UiNotification& msg) override;

private:
    // Fills the labels the skin has.
    void SetTexts(const wchar_t* text, const wchar_t* caption);

    CControlUI* m_OkBtn = nullptr;
    CControlUI* m_CancelBtn = nullptr;
    CControlUI* m_TextLbl = nullptr;
    CControlUI* m_CaptionLbl = nullptr;
    int m_Result = kResultCancel;
};
