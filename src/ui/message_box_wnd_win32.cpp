#include "ui/message_box_wnd_win32.h"

#include <memory>

namespace {

// Visible, overlapped with caption, system menu, sizing border and the
// minimise and maximise boxes: what a box is created with before the frame
// takes the caption away.
constexpr DWORD kBoxStyle = 0x10CF0000;

}  // namespace

CMessageBoxWnd::CMessageBoxWnd(TesselFrameRecord record) : CTesselFrame(std::move(record)) {}

int CMessageBoxWnd::Show(const wchar_t* text, const wchar_t* caption, HWND owner, const TesselFrameRecord& record)
{
    auto box = std::make_unique<CMessageBoxWnd>(record);
    if (!box->Create(owner, L"消息框", kBoxStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
        return kResultCancel;
    }
    box->SetTexts(text, caption);
    box->CenterWindow();
    box->RunModal();
    // A quit message ends the modal loop with the window still there; it must
    // not outlive the object its window procedure points to.
    if (::IsWindow(box->GetHWND())) {
        ::DestroyWindow(box->GetHWND());
    }
    return box->m_Result;
}

void CMessageBoxWnd::InitWindow()
{
    CTesselFrame::InitWindow();
    ApplyFrameStyles();
    m_OkBtn = m_Host.FindControl(L"okBtn");
    m_CancelBtn = m_Host.FindControl(L"cancelBtn");
    m_TextLbl = m_Host.FindControl(L"textLbl");
    m_CaptionLbl = m_Host.FindControl(L"captionLbl");
}

LRESULT CMessageBoxWnd::FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        handled = true;
        return 0;
    }
    return CTesselFrame::FilterMessage(msg, wParam, lParam, handled);
}

void CMessageBoxWnd::OnClick(UiNotification& msg)
{
    if (msg.sender && msg.sender == m_OkBtn) {
        Close(1);
        m_Result = kResultOk;
    } else if (msg.sender && msg.sender == m_CancelBtn) {
        Close(1);
        m_Result = kResultCancel;
    } else {
        CTesselFrame::OnClick(msg);
        m_Result = kResultOther;
    }
}

void CMessageBoxWnd::SetTexts(const wchar_t* text, const wchar_t* caption)
{
    if (text && m_TextLbl) {
        m_TextLbl->SetText(text);
    }
    if (caption && m_CaptionLbl) {
        m_CaptionLbl->SetText(caption);
    }
}
