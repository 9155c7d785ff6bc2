#pragma once

#include <string>

#include "toolkit/controls/ui_container_win32.h"

// Builds a skin file ("xmlfile", a name of the skin source) as its children
// when it joins a window. Child layouts nested through their files are
// bounded as includes are: in depth, and in builds per outermost layout.
class CChildLayoutUI : public CContainerUI {
public:
    std::wstring ClassTag() const override { return L"ChildLayout"; }
    void* QueryFacet(const std::wstring& tag) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    const std::wstring& GetChildLayoutXml() const { return m_XmlFile; }
    void OnInitialize() override;

private:
    std::wstring m_XmlFile;
};
