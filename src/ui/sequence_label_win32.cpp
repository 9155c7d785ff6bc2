#include "ui/sequence_label_win32.h"

#include "ui/sequence_control_win32.h"

CSequenceLabelUI::CSequenceLabelUI() : m_Animation(30, false) {}

CSequenceLabelUI::~CSequenceLabelUI()
{
    StopSequenceTimer(*this);
}

void* CSequenceLabelUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"SequenceLabel" ? this : CLabelUI::QueryFacet(tag);
}

void CSequenceLabelUI::OnInitialize()
{
    CLabelUI::OnInitialize();
    if (m_Animation.IsAutostart()) {
        StartSequenceTimer(*this, m_Animation);
    }
}

void CSequenceLabelUI::HandleEvent(UiEvent& event)
{
    CLabelUI::HandleEvent(event);
    if (event.kind == UiEv::Timer) {
        StepSequence(*this, m_Animation);
    }
}

void CSequenceLabelUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (!m_Animation.ApplyAttribute(name, value)) {
        CLabelUI::ApplyAttribute(name, value);
    }
}

void CSequenceLabelUI::SetSequenceFormat(const std::wstring& format)
{
    m_Animation.SetFormat(format);
}

std::wstring CSequenceLabelUI::GetSequenceFormat() const
{
    return m_Animation.GetFormat();
}

void CSequenceLabelUI::SetSequenceCount(unsigned count)
{
    m_Animation.SetCount(count);
}

unsigned CSequenceLabelUI::GetSequenceCount() const
{
    return m_Animation.GetCount();
}

void CSequenceLabelUI::SetSequenceSpan(int milliseconds)
{
    m_Animation.SetSpan(milliseconds);
}

int CSequenceLabelUI::GetSequenceSpan() const
{
    return m_Animation.GetSpan();
}

bool CSequenceLabelUI::Start()
{
    m_Animation.SetFrame(0);
    return StartSequenceTimer(*this, m_Animation);
}

void CSequenceLabelUI::Stop()
{
    StopSequenceTimer(*this);
}
