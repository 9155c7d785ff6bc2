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
    if (event.kind != UiEv::Timer) {
        return;
    }
    const SequenceStep step = m_Animation.Step();
    if (step.action == SequenceStep::Action::Draw && m_KeepFrames && m_Manager && IsVisible() &&
        m_Kept.Show(*m_Manager, step.description, m_Rect)) {
        // On screen already: the frame becomes the background for the next
        // ordinary paint, which loads it then.
        if (step.description != m_BkImage.description) {
            m_BkImage.SetDescription(step.description);
        }
        return;
    }
    ApplySequenceStep(*this, step);
}

void CSequenceLabelUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"sequencebase") {
        SetSequenceBase(value);
    } else if (name == L"keepframes") {
        SetKeepFrames(value == L"true");
    } else if (!m_Animation.ApplyAttribute(name, value)) {
        CLabelUI::ApplyAttribute(name, value);
    }
}

bool CSequenceLabelUI::Render(HDC dc, const UiRect& dirty, CControlUI* stop)
{
    if (!m_KeepFrames) {
        return CLabelUI::Render(dc, dirty, stop);
    }
    if (m_Manager) {
        m_Kept.BeforePaint(*m_Manager, dc, m_Rect, dirty.Intersect(m_Rect));
    }
    const bool goOn = CLabelUI::Render(dc, dirty, stop);
    if (m_Manager) {
        m_Kept.AfterPaint(*m_Manager, dc, m_BkImage.description);
    }
    return goOn;
}

void CSequenceLabelUI::PaintBkImage(HDC dc)
{
    if (!m_Base.description.empty()) {
        DrawImage(dc, m_Base);
    }
    CLabelUI::PaintBkImage(dc);
}

void CSequenceLabelUI::SetSequenceBase(const std::wstring& description)
{
    if (description == m_Base.description) {
        return;
    }
    m_Base.SetDescription(description);
    Repaint();
}

void CSequenceLabelUI::SetKeepFrames(bool keep)
{
    m_KeepFrames = keep;
    if (!keep) {
        m_Kept.Clear();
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
