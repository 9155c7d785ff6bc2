#pragma once

#include "toolkit/controls/ui_control_win32.h"

class CScrollBarUI;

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
    virtual void EnableScrollBar(bool vertical = true, bool horizontal = false);
    virtual CScrollBarUI* GetVerticalScrollBar() const { return m_Vbar; }
    virtual CScrollBarUI* GetHorizontalScrollBar() const { return m_Hbar; }
    virtual void PlaceFloating(int index);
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
    UiLayout::Params LayoutParams(int align) const;
    // Places the children with one of the two-pass layouts (floating children
    // by their own rule) and updates the scroll bars.
    using LayoutPass = UiLayout::Result (*)(const UiLayout::Params&, const std::vector<UiLayout::Child>&);
    void ArrangeChildren(int align, LayoutPass layout);
    void DestroyChild(CControlUI* child);

    std::vector<CControlUI*> m_Items;
    UiRect m_Inset;
    int m_ChildPadding = 0;
    UINT m_ChildAlign = 0;
    UINT m_ChildVAlign = 0;
    bool m_AutoDestroy = true;
    bool m_DelayedDestroy = true;
    bool m_MouseChild = true;
    CScrollBarUI* m_Vbar = nullptr;
    CScrollBarUI* m_Hbar = nullptr;
    bool m_ScrollProcess = false;
};

// A scroll bar with the range and position bookkeeping the layouts need.
class CScrollBarUI : public CControlUI {
public:
    CScrollBarUI();
    std::wstring ClassTag() const override { return L"ScrollBar"; }
    void* QueryFacet(const std::wstring& tag) override;
    void SetOwner(CContainerUI* owner) { m_Owner = owner; }
    bool IsHorizontal() const { return m_Horizontal; }
    void SetHorizontal(bool horizontal);
    int GetScrollRange() const { return m_Range; }
    void SetScrollRange(int range);
    int GetScrollPos() const { return m_Pos; }
    void SetScrollPos(int pos);
    int GetLineSize() const { return m_LineSize; }
    void SetLineSize(int size) { m_LineSize = size; }
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintStatusImage(HDC dc) override;
    // Dragging the thumb scrolls the owner to the matching position; a press
    // on the track beside the thumb scrolls by a page towards the press.
    void HandleEvent(UiEvent& event) override;
    // The thumb: its length is the visible share of the content.
    UiRect ThumbRect() const;

private:
    // Moves the owner (or, without one, the bar alone) to pos.
    void ScrollTo(int64_t pos);

    CContainerUI* m_Owner = nullptr;
    bool m_Horizontal = false;
    int m_Range = 100;
    int m_Pos = 0;
    int m_LineSize = 8;
    uint32_t m_ThumbColor = 0xFFC0C0C0u;
    bool m_Dragging = false;
    int32_t m_Grab = 0;  // from the thumb's start to the point that was pressed
};

// The separator along one edge of a vertical or horizontal layout, which the
// mouse drags to resize the layout.
struct UiSeparatorDrag {
    int size = 0;            // thickness; negative puts it at the near edge
    bool immediate = false;  // "sepimm": the layout follows the mouse at once
    bool dragging = false;
    UiPoint last;
    UiRect outline;  // drawn while a drag without "sepimm" goes on

    // Where the separator of layout lies; vertical: along the bottom (or top).
    UiRect Rect(const UiRect& layout, bool vertical) const;
    // Handles the event when it is the separator's (true then).
    bool HandleEvent(CControlUI& layout, UiEvent& event, bool vertical);
    void PaintOutline(HDC dc) const;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    std::wstring ClassTag() const override { return L"VerticalLayout"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void HandleEvent(UiEvent& event) override;
    void RenderOverlay(HDC dc) override;
    void SetSepHeight(int height) { m_Separator.size = height; }
    int GetSepHeight() const { return m_Separator.size; }
    void SetSepImmMode(bool immediate) { m_Separator.immediate = immediate; }

private:
    UiSeparatorDrag m_Separator;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    std::wstring ClassTag() const override { return L"HorizontalLayout"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void HandleEvent(UiEvent& event) override;
    void RenderOverlay(HDC dc) override;
    void SetSepWidth(int width) { m_Separator.size = width; }
    int GetSepWidth() const { return m_Separator.size; }
    void SetSepImmMode(bool immediate) { m_Separator.immediate = immediate; }

private:
    UiSeparatorDrag m_Separator;
};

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

// A grid of equally sized cells ("itemsize", "columns", "childvpadding").
class CTileLayoutUI : public CContainerUI {
public:
    std::wstring ClassTag() const override { return L"TileLayout"; }
    void* QueryFacet(const std::wstring& tag) override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    UiSize m_ItemSize;
    int m_Columns = 1;
    int m_ChildVPadding = 0;
};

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
