/*
 * Shows a control's tooltip through one tracking tooltip window of the host, created on the first
 * Show and kept until Destroy. Each Show refills a single tool entry, keyed on the owner window
 * itself, with the control's position and text. Hide only deactivates tracking.
 */
#include "toolkit/host/host_tooltip_win32.h"

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_context_win32.h"

void CHostTooltip::Show(CControlUI* control)
{
    // Tokens are replaced first. Empty text returns at once, leaving any tip already shown as it
    // was.
    const std::wstring text = UiStrings::ReplaceTokens(control->GetToolTip());
    if (text.empty()) {
        return;
    }
    HWND owner = m_Host.GetPaintWindow();
    HINSTANCE instance = UiSkinContext::Current().instance;
    m_Text = text;
    m_ToolInfo = TOOLINFOW{};
    m_ToolInfo.cbSize = TTTOOLINFOW_V1_SIZE;
    m_ToolInfo.uFlags = TTF_IDISHWND;
    m_ToolInfo.hwnd = owner;
    m_ToolInfo.uId = reinterpret_cast<UINT_PTR>(owner);
    m_ToolInfo.hinst = instance;
    // lpszText points into m_Text, a member, so the string outlives the messages that read the
    // entry.
    m_ToolInfo.lpszText = m_Text.data();
    m_ToolInfo.rect = ToRECT(control->GetPos());
    if (!m_Window) {
        m_Window = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
        if (!m_Window) {
            return;
        }
        SendMessageW(m_Window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
        // The initial delay is read once, when the window is created.
        m_HoverTime = static_cast<UINT>(SendMessageW(m_Window, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    }
    SendMessageW(m_Window, TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
    SendMessageW(m_Window, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
    SendMessageW(m_Window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_ToolInfo));
}

void CHostTooltip::Hide()
{
    if (m_Window) {
        SendMessageW(m_Window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_ToolInfo));
    }
}

void CHostTooltip::Destroy()
{
    if (m_Window) {
        DestroyWindow(m_Window);
        m_Window = nullptr;
    }
}
