/*
 * Declares the container control, which keeps an ordered list of child controls in m_Items and
 * gives list access to them through the IContainerUI operations, where an int index is a position
 * in that list. It adds an inner inset, padding between children, child alignment, optional
 * vertical and horizontal scroll bars with line, page and home/end scrolling, and destroy policies
 * for removed children. Layout runs through ArrangeChildren, which takes the rectangle from
 * InnerRect, builds parameters with LayoutParams, places the children with a UiLayout pass and
 * then calls UpdateScrollBars with the size that pass needed. It also overrides CControlUI's
 * arrange, offset, visibility, attach, search, event, attribute and render steps.
 */
#pragma once

#include <vector>

#include "toolkit/controls/ui_control_win32.h"
#include "toolkit/core/ui_layout.h"

class CScrollBarUI;

// List interface of a container: positions are int indexes into one ordered list, and Remove and
// RemoveAt take keepAlive, which defaults to false.
class IContainerUI {
public:
    virtual ~IContainerUI() = default;
    virtual CControlUI* GetItemAt(int index) const = 0;
    virtual int GetItemIndex(CControlUI* control) const = 0;
    virtual bool SetItemIndex(CControlUI* control, int index) = 0;
    virtual bool SetMultiItemIndex(CControlUI* start, int count, int newStart) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* control) = 0;
    virtual bool AddAt(CControlUI* control, int index) = 0;
    virtual bool Remove(CControlUI* control, bool keepAlive = false) = 0;
    virtual bool RemoveAt(int index, bool keepAlive = false) = 0;
    virtual void RemoveAll() = 0;
};

// Which scroll bars a container has.
struct UiScrollBars {
    // Default-constructed, this asks for a vertical bar only, which is what EnableScrollBar gets
    // when called with no argument.
    bool vertical = true;
    bool horizontal = false;
};

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    std::wstring ClassTag() const override { return L"Container"; }
    void* QueryFacet(const std::wstring& tag) override;

    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int index) override;
    bool SetMultiItemIndex(CControlUI* start, int count, int newStart) override;
    // The vector size is narrowed to int to match the int indexes of the rest of the interface.
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool keepAlive = false) override;
    bool RemoveAt(int index, bool keepAlive = false) override;
    void RemoveAll() override;

    virtual UiRect GetInset() const { return m_Inset; }
    virtual void SetInset(UiRect inset);
    virtual int GetChildPadding() const { return m_ChildPadding; }
    virtual void SetChildPadding(int padding);
    virtual UINT GetChildAlign() const { return m_ChildAlign; }
    virtual void SetChildAlign(UINT align);
    virtual UINT GetChildVAlign() const { return m_ChildVAlign; }
    virtual void SetChildVAlign(UINT align);
    virtual bool IsAutoDestroy() const { return m_AutoDestroy; }
    virtual void SetAutoDestroy(bool on) { m_AutoDestroy = on; }
    virtual bool IsDelayedDestroy() const { return m_DelayedDestroy; }
    virtual void SetDelayedDestroy(bool on) { m_DelayedDestroy = on; }
    virtual bool IsMouseChildEnabled() const { return m_MouseChild; }
    virtual void SetMouseChildEnabled(bool on = true) { m_MouseChild = on; }
    virtual int FindSelectable(int index, bool forward = true) const;

    virtual UiSize GetScrollPos() const;
    virtual UiSize GetScrollRange() const;
    virtual void SetScrollPos(UiSize pos);
    virtual void LineUp();
    virtual void LineDown();
    virtual void PageUp();
    virtual void PageDown();
    virtual void HomeUp();
    virtual void EndDown();
    virtual void LineLeft();
    virtual void LineRight();
    virtual void PageLeft();
    virtual void PageRight();
    virtual void HomeLeft();
    virtual void EndRight();
    // The scroll bars the container has (each shown only while the content
    // overflows that way); a bar not asked for is destroyed.
    virtual void EnableScrollBar(UiScrollBars bars = {});
    virtual CScrollBarUI* GetVerticalScrollBar() const { return m_Vbar; }
    virtual CScrollBarUI* GetHorizontalScrollBar() const { return m_Hbar; }
    virtual void PlaceFloating(int index);
    // inner is the rectangle the children were placed in; neededWidth and neededHeight are the
    // content size the layout pass asked for, compared against inner to decide the scroll range.
    virtual void UpdateScrollBars(const UiRect& inner, int neededWidth, int neededHeight);

    UiRect GetClientPos() const override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void Offset(int dx, int dy, bool invalidate = true) override;
    void SetVisible(bool visible = true) override;
    void SetShownByParent(bool shown) override;
    void Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize) override;
    CControlUI* SearchTree(UiFindFn predicate, void* data, UINT flags) override;
    void HandleEvent(UiEvent& event) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    bool Render(HDC dc, const UiRect& dirty, CControlUI* stop) override;

protected:
    // Rectangle minus inset and visible scroll bars.
    UiRect InnerRect() const;
    // align chooses which of the two alignment fields the parameters carry.
    UiLayout::Params LayoutParams(int align) const;
    // Places the children with one of the two-pass layouts (floating children
    // by their own rule) and updates the scroll bars.
    using LayoutPass = UiLayout::Result (*)(const UiLayout::Params&, const std::vector<UiLayout::Child>&);
    void ArrangeChildren(int align, LayoutPass layout);
    void DestroyChild(CControlUI* child);

    // Order here is the index order seen by GetItemAt, GetItemIndex, SetItemIndex and the removal
    // calls.
    std::vector<CControlUI*> m_Items;
    UiRect m_Inset;
    int m_ChildPadding = 0;
    UINT m_ChildAlign = 0;
    UINT m_ChildVAlign = 0;
    // Both destroy flags start on, so removed children are destroyed by default unless a call
    // passes keepAlive.
    bool m_AutoDestroy = true;
    bool m_DelayedDestroy = true;
    bool m_MouseChild = true;
    // Each bar pointer is null while that bar is not enabled.
    CScrollBarUI* m_Vbar = nullptr;
    CScrollBarUI* m_Hbar = nullptr;
    bool m_ScrollProcess = false;
};
