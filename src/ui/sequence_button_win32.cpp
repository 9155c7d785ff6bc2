/*
 * Gives the sequence button its behaviour by forwarding to the shared timer helpers and to a
 * SequenceAnimation built with 60 ms frames and a round trip. The timer is set at initialisation
 * only when autostart was given, each timer event then steps the animation, and the destructor
 * kills the timer.
 */
#include "ui/sequence_button_win32.h"

#include "ui/sequence_control_win32.h"

CSequenceButtonUI::CSequenceButtonUI() : m_Animation(60, true) {}

CSequenceButtonUI::~CSequenceButtonUI()
{
    // Kills timer 2100 with the host, when there is one, before the control is gone.
    StopSequenceTimer(*this);
}

void* CSequenceButtonUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"SequenceButton" ? this : CButtonUI::QueryFacet(tag);
}

void CSequenceButtonUI::OnInitialize()
{
    CButtonUI::OnInitialize();
    if (m_Animation.IsAutostart()) {
        StartSequenceTimer(*this, m_Animation);
    }
}

void CSequenceButtonUI::HandleEvent(UiEvent& event)
{
    // The button's own handling comes first; any timer event then steps the animation, whatever
    // its id.
    CButtonUI::HandleEvent(event);
    if (event.kind == UiEv::Timer) {
        StepSequence(*this, m_Animation);
    }
}

void CSequenceButtonUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    // ApplyAttribute returns false for names it does not take, and those go to the button.
    if (!m_Animation.ApplyAttribute(name, value)) {
        CButtonUI::ApplyAttribute(name, value);
    }
}

void CSequenceButtonUI::SetSequenceFormat(const std::wstring& format)
{
    m_Animation.SetFormat(format);
}

std::wstring CSequenceButtonUI::GetSequenceFormat() const
{
    return m_Animation.GetFormat();
}

void CSequenceButtonUI::SetSequenceCount(unsigned count)
{
    m_Animation.SetCount(count);
}

unsigned CSequenceButtonUI::GetSequenceCount() const
{
    return m_Animation.GetCount();
}

void CSequenceButtonUI::SetSequenceSpan(int milliseconds)
{
    m_Animation.SetSpan(milliseconds);
}

int CSequenceButtonUI::GetSequenceSpan() const
{
    return m_Animation.GetSpan();
}
