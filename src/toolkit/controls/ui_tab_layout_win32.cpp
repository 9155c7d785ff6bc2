/*
 * Implements the tab container. m_Selected indexes the one child that Arrange lays out, and AddAt,
 * Remove, RemoveAll and SelectTab keep that index in step with the child list and with child
 * visibility. A change of tab marks the parent dirty and calls the host's SetNextTabControl.
 */
#include "toolkit/controls/ui_tab_layout_win32.h"

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"

void* CTabLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"TabLayout" ? this : CContainerUI::QueryFacet(tag);
}

bool CTabLayoutUI::Add(CControlUI* control)
{
    // Appending goes through AddAt so the selection bookkeeping runs for it too.
    return AddAt(control, GetCount());
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index)
{
    if (!CContainerUI::AddAt(control, index)) {
        return false;
    }
    // The first visible child added while nothing is selected becomes the selection; every other
    // child is hidden. Inserting at or before the selected index shifts it up by one.
    if (m_Selected == -1 && control->IsVisible()) {
        m_Selected = GetItemIndex(control);
    } else {
        if (m_Selected != -1 && index <= m_Selected) {
            ++m_Selected;
        }
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool keepAlive)
{
    const int index = GetItemIndex(control);
    if (index < 0 || !CContainerUI::Remove(control, keepAlive)) {
        return false;
    }
    // Removing the selected tab falls back to the first remaining child and shows it; removing an
    // earlier tab shifts the index down.
    if (index == m_Selected) {
        if (GetCount() > 0) {
            m_Selected = 0;
            GetItemAt(0)->SetVisible(true);
        } else {
            m_Selected = -1;
        }
        MarkParentDirty();
    } else if (index < m_Selected) {
        --m_Selected;
    }
    return true;
}

void CTabLayoutUI::RemoveAll()
{
    m_Selected = -1;
    CContainerUI::RemoveAll();
    MarkParentDirty();
}

bool CTabLayoutUI::SelectTab(int index, bool notify)
{
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    // Reselecting the current tab returns true without a notification.
    if (index == m_Selected) {
        return true;
    }
    const int old = m_Selected;
    m_Selected = index;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (i == index) {
            child->SetVisible(true);
            child->SetFocus();
        } else {
            child->SetVisible(false);
        }
    }
    MarkParentDirty();
    if (m_Manager) {
        m_Manager->SetNextTabControl();
        if (notify) {
            // tabselect carries the new index in WPARAM and the previous one, -1 if there was
            // none, in LPARAM.
            m_Manager->SendNotification(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
        }
    }
    return true;
}

void CTabLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    const UiRect inner = InnerRect();
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (!child->IsVisible()) {
            continue;
        }
        if (child->IsFloat()) {
            PlaceFloating(i);
            continue;
        }
        // Only the selected child gets a rectangle; visible floating children are still placed on
        // their own.
        if (i != m_Selected) {
            continue;
        }
        child->Arrange(UiLayout::TabChild(inner, child->LayoutChild()), false);
    }
}

void CTabLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"selectedid") {
        SelectTab(UiValue::ReadInt(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}
