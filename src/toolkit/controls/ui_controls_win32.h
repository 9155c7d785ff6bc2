#pragma once

#include "toolkit/controls/ui_control_win32.h"

// Button family state flags (shared with the edit).
inline constexpr int kUiStateFocused = 0x01;
inline constexpr int kUiStateSelected = 0x02;
inline constexpr int kUiStateDisabled = 0x04;
inline constexpr int kUiStateHot = 0x08;
inline constexpr int kUiStatePushed = 0x10;
inline constexpr int kUiStateCaptured = 0x40;

// The process-wide GDI+ session, started on first use and kept until the
// process ends (shutting it down while another window still draws would
// break that window). False when GDI+ cannot be started.
bool UiEnsureGdiplus();

class CLabelUI : public CControlUI {
public:
    CLabelUI();

    std::wstring ClassTag() const override { return L"Label"; }
    void* QueryFacet(const std::wstring& tag) override;
    void SetText(const std::wstring& text) override;
    void SetFixedWidth(int width) override;
    void SetFixedHeight(int height) override;
    void HandleEvent(UiEvent& event) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    UiSize MeasureDesired(UiSize available) override;
    void PaintText(HDC dc) override;

    UINT GetTextStyle() const { return textStyle_; }
    void SetTextStyle(UINT style);
    uint32_t GetTextColor() const { return textColor_; }
    void SetTextColor(uint32_t color);
    uint32_t GetDisabledTextColor() const { return disabledTextColor_; }
    void SetDisabledTextColor(uint32_t color);
    int GetFont() const { return font_; }
    void SetFont(int font);
    UiRect GetTextPadding() const { return textPadding_; }
    void SetTextPadding(UiRect padding);
    bool IsShowHtml() const { return showHtml_; }
    void SetShowHtml(bool show);
    bool IsEffectsEnabled() const { return effects_.enabled; }

protected:
    // Replaces unset (0) text colours by the host's defaults, for good.
    void ResolveTextColors();
    // Text height of the label's font (0 without a host).
    int FontHeight() const;
    void MarkMeasureStale() { needsMeasure_ = true; }
    void PaintTextEffects(HDC dc, const UiRect& layout);

    uint32_t textColor_ = 0;
    uint32_t disabledTextColor_ = 0;
    int font_ = -1;
    UINT textStyle_ = DT_VCENTER | DT_SINGLELINE;
    UiRect textPadding_;
    bool showHtml_ = false;

    UiSize measuredFor_;
    UiSize desired_;
    bool needsMeasure_ = true;

    struct Effects {
        bool enabled = false;
        bool luminous = false;
        bool stroke = false;
        bool shadow = false;
        float fuzzy = 3.0f;
        int gradientAngle = 0;
        int gradientLength = 0;
        int shadowOffset = 0;
        int shadowAngle = 0;
        uint32_t textColor1 = 0xFFFFFFFFu;
        uint32_t shadowA = 0xFF000000u;
        uint32_t shadowB = 0xFFFFFFFFu;
        uint32_t strokeColor = 0;
    } effects_;
};

// A text whose markup links can be clicked ("link" with the link index).
class CTextUI : public CLabelUI {
public:
    static constexpr int kMaxLinks = 8;
    CTextUI();

    std::wstring ClassTag() const override { return L"Text"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    void HandleEvent(UiEvent& event) override;
    void PaintText(HDC dc) override;

    int GetLinkCount() const { return linkCount_; }
    const UiRect& GetLinkRect(int index) const { return links_[index]; }
    const std::wstring& GetLinkData(int index) const { return linkData_[index]; }

private:
    int LinkAt(UiPoint pt) const;

    UiRect links_[kMaxLinks];
    std::wstring linkData_[kMaxLinks];
    int linkCount_ = 0;
    int hoverLink_ = -1;
};

class CButtonUI : public CLabelUI {
public:
    CButtonUI();

    std::wstring ClassTag() const override { return L"Button"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    bool Trigger() override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(UiEvent& event) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    UiSize MeasureDesired(UiSize available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;

    int GetState() const { return state_; }
    void SetNormalImage(const std::wstring& d) { SetImage(normalImage_, d); }
    void SetHotImage(const std::wstring& d) { SetImage(hotImage_, d); }
    void SetPushedImage(const std::wstring& d) { SetImage(pushedImage_, d); }
    void SetFocusedImage(const std::wstring& d) { SetImage(focusedImage_, d); }
    void SetDisabledImage(const std::wstring& d) { SetImage(disabledImage_, d); }
    void SetForeImage(const std::wstring& d) { SetImage(foreImage_, d); }
    void SetHotForeImage(const std::wstring& d) { SetImage(hotForeImage_, d); }
    void SetFiveStatusImage(const std::wstring& d);
    const UiDrawInfo& GetNormalImage() const { return normalImage_; }
    const UiDrawInfo& GetPushedImage() const { return pushedImage_; }
    const UiDrawInfo& GetHotImage() const { return hotImage_; }
    const UiDrawInfo& GetFocusedImage() const { return focusedImage_; }
    const UiDrawInfo& GetDisabledImage() const { return disabledImage_; }
    uint8_t GetFadeAlpha() const { return fadeAlpha_; }

protected:
    // Stores an image description unless it is the same and already loaded.
    void SetImage(UiDrawInfo& info, const std::wstring& description);
    bool DrawFaded(HDC dc, UiDrawInfo& info, uint8_t fade);
    void SyncPaintFlags();
    void PaintButtonText(HDC dc);

    static constexpr UINT kFadeTimer = 11;

    int state_ = 0;
    uint32_t hotBkColor_ = 0;
    uint32_t pushedBkColor_ = 0;
    uint32_t disabledBkColor_ = 0;
    uint32_t hotTextColor_ = 0;
    uint32_t pushedTextColor_ = 0;
    uint32_t focusedTextColor_ = 0;
    uint8_t fadeAlpha_ = 255;
    uint8_t fadeStep_ = 0;
    UiDrawInfo normalImage_;
    UiDrawInfo hotImage_;
    UiDrawInfo hotForeImage_;
    UiDrawInfo pushedImage_;
    UiDrawInfo pushedForeImage_;  // no attribute sets it
    UiDrawInfo focusedImage_;
    UiDrawInfo disabledImage_;
    UiDrawInfo foreImage_;
};

class COptionUI : public CButtonUI {
public:
    ~COptionUI() override;

    std::wstring ClassTag() const override { return L"Option"; }
    void* QueryFacet(const std::wstring& tag) override;
    bool Trigger() override;
    void Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize) override;
    void SetEnabled(bool enabled = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;
    virtual void Select(bool selected, bool notify = true);

    bool IsSelected() const { return selected_; }
    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(const std::wstring& group);

protected:
    bool selected_ = false;
    std::wstring group_;
    uint32_t selectedBkColor_ = 0;
    uint32_t selectedTextColor_ = 0;
    UiDrawInfo selectedImage_;
    UiDrawInfo selectedHotImage_;
    UiDrawInfo optionForeImage_;
};

class CCheckBoxUI : public COptionUI {
public:
    std::wstring ClassTag() const override { return L"CheckBox"; }
    void* QueryFacet(const std::wstring& tag) override;
};

class CProgressUI : public CLabelUI {
public:
    CProgressUI();

    std::wstring ClassTag() const override { return L"Progress"; }
    void* QueryFacet(const std::wstring& tag) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintStatusImage(HDC dc) override;

    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal);
    int GetMinValue() const { return min_; }
    void SetMinValue(int value);
    int GetMaxValue() const { return max_; }
    void SetMaxValue(int value);
    int GetValue() const { return value_; }
    void SetValue(int value);
    void SetForeImage(const std::wstring& description);

private:
    bool horizontal_ = true;
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    UiDrawInfo foreImage_;
};
