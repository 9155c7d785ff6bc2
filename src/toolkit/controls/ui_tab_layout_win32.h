#pragma once

#include <string>

#include "toolkit/controls/ui_container_win32.h"

// Children on top of one another, one shown at a time ("selectedid";
// "tabselect" with the new and the old index when it changes).
class CTabLayoutUI : public CContainerUI {
public:
    std::wstring ClassTag() const override { return L"TabLayout"; }
    void* QueryFacet(const std::wstring& tag) override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool keepAlive = false) override;
    void RemoveAll() override;
    int GetCurSel() const { return m_Selected; }
    virtual bool SelectTab(int index, bool notify = true);
    void Arrange(UiRect rect, bool invalidate = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    int m_Selected = -1;
};
