#pragma once

#include <vector>

#include "toolkit/controls/ui_control_win32.h"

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
    bool IsPlaying() const { return playing_; }
    bool IsLoaded() const { return image_ != nullptr; }
    UINT GetFrameCount() const { return frameCount_; }
    UINT GetFrameIndex() const { return frame_; }
    const std::wstring& GetImageName() const { return imageName_; }
    // The current frame's display time in milliseconds.
    UINT CurrentDelay() const { return DelayFor(delays_, frame_); }

    // A frame's display time from the delay list (hundredths of a second):
    // 100 ms for a delay of 0 and for a frame the list does not cover.
    static UINT DelayFor(const std::vector<UINT>& delays, UINT frame);
    // The frame after index; 0 when there are no frames.
    static UINT NextFrame(UINT index, UINT count);

private:
    bool Load();
    void Release();

    std::wstring imageName_;
    Gdiplus::Image* image_ = nullptr;
    IStream* stream_ = nullptr;  // holds the bytes the image decodes from
    UINT frameCount_ = 0;
    std::vector<UINT> delays_;
    UINT frame_ = 0;
    bool autoPlay_ = false;
    bool autoSize_ = false;
    bool playing_ = false;
};
