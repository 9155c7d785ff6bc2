#pragma once

#include <memory>
#include <vector>

#include "toolkit/controls/ui_control_win32.h"
#include "utils/win_handles_win32.h"

struct IStream;
namespace Gdiplus {
class Image;
}

// An animated GIF: frames decoded by GDI+, advanced by a timer with each
// frame's own delay.
class CGifAnimUI : public CControlUI {
public:
    static constexpr UINT kFrameTimer = 100;

    CGifAnimUI();
    ~CGifAnimUI() override;

    std::wstring ClassTag() const override { return L"GifAnim"; }
    void* QueryFacet(const std::wstring& tag) override;
    void SetVisible(bool visible = true) override;
    void OnInitialize() override;
    void HandleEvent(UiEvent& event) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    bool Render(HDC dc, const UiRect& dirty, CControlUI* stop) override;

    void Play();
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    bool IsLoaded() const { return m_Image != nullptr; }
    UINT GetFrameCount() const { return m_FrameCount; }
    UINT GetFrameIndex() const { return m_Frame; }
    const std::wstring& GetImageName() const { return m_ImageName; }
    // The current frame's display time in milliseconds.
    UINT CurrentDelay() const { return DelayFor(m_Delays, m_Frame); }

    // A frame's display time from the delay list (hundredths of a second):
    // 100 ms for a delay of 0 and for a frame the list does not cover.
    static UINT DelayFor(const std::vector<UINT>& delays, UINT frame);
    // The frame after index; 0 when there are no frames.
    static UINT NextFrame(UINT index, UINT count);

private:
    bool Load();
    void Release();

    std::wstring m_ImageName;
    // The stream holds the bytes the image decodes from, so it ends after it.
    Utils::ComReference<IStream> m_Stream;
    std::unique_ptr<Gdiplus::Image> m_Image;
    UINT m_FrameCount = 0;
    std::vector<UINT> m_Delays;
    UINT m_Frame = 0;
    bool m_AutoPlay = false;
    bool m_AutoSize = false;
    bool m_Playing = false;
};
