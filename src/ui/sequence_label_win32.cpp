/*
 * Adds to the sequence label a base image drawn under each frame and an optional frame cache.
 * Render brackets the label's paint with the cache's BeforePaint and AfterPaint, so the cache can
 * keep what was drawn for the current background description. ShowStep asks the cache first and
 * falls back to the ordinary step.
 */
#include "ui/sequence_label_win32.h"

void* CSequenceLabelUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"SequenceLabel" ? this : CLabelUI::QueryFacet(tag);
}

void CSequenceLabelUI::ShowStep(const SequenceStep& step)
{
    // Only a Draw step of a visible, hosted label with keepframes on tries the cache; Stop, None,
    // or a Show that returns false takes the ordinary path.
    if (step.action == SequenceStep::Action::Draw && m_KeepFrames && m_Manager && IsVisible() &&
        m_Kept.Show(*m_Manager, step.description, m_Rect)) {
        // On screen already: the frame becomes the background for the next
        // ordinary paint, which loads it then.
        if (step.description != m_BkImage.description) {
            m_BkImage.SetDescription(step.description);
        }
        return;
    }
    CSequenceControlUI::ShowStep(step);
}

void CSequenceLabelUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    // Both names are compared exactly, and keepframes is on only for the exact text "true".
    if (name == L"sequencebase") {
        SetSequenceBase(value);
    } else if (name == L"keepframes") {
        SetKeepFrames(value == L"true");
    } else {
        CSequenceControlUI::ApplyAttribute(name, value);
    }
}

bool CSequenceLabelUI::Render(HDC dc, const UiRect& dirty, CControlUI* stop)
{
    if (!m_KeepFrames) {
        return CLabelUI::Render(dc, dirty, stop);
    }
    if (m_Manager) {
        // The cache gets the dirty rectangle cut to the label's rectangle.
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
    // An unchanged base is neither set again nor repainted.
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
        // Turning keepframes off drops every kept frame.
        m_Kept.Clear();
    }
}
