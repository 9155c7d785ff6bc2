#include "toolkit/controls/ui_gif_anim_win32.h"

// GDI+'s headers expect min and max and the COM basics in scope.
#include <objidl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
using std::max;
using std::min;
#include <gdiplus.h>

#include "toolkit/controls/ui_controls_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_source.h"

namespace {

// The time dimension of a multi-frame image.
const GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
constexpr PROPID kFrameDelayTag = 0x5100;

bool ReadBytes(const std::wstring& name, std::vector<uint8_t>& bytes)
{
    std::wstring error;
    if (CSkinSource::ReadFile(name, bytes, error, CSkinSource::kMaxImageFileSize) && !bytes.empty()) {
        return true;
    }
    std::ifstream file(std::filesystem::path(name), std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

}  // namespace

CGifAnimUI::CGifAnimUI() = default;

CGifAnimUI::~CGifAnimUI()
{
    if (manager_) {
        manager_->KillTimer(this, kFrameTimer);
    }
    Release();
}

void* CGifAnimUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"GifAnim" ? this : CControlUI::QueryFacet(tag);
}

UINT CGifAnimUI::DelayFor(const std::vector<UINT>& delays, UINT frame)
{
    const UINT delay = frame < delays.size() ? delays[frame] : 0;
    return delay == 0 ? 100 : delay * 10;
}

UINT CGifAnimUI::NextFrame(UINT index, UINT count)
{
    return count == 0 ? 0 : (index + 1) % count;
}

void CGifAnimUI::Release()
{
    delete image_;
    image_ = nullptr;
    if (stream_) {
        stream_->Release();  // frees the memory block as well
        stream_ = nullptr;
    }
    frameCount_ = 0;
    delays_.clear();
}

bool CGifAnimUI::Load()
{
    if (image_) {
        return true;
    }
    if (imageName_.empty() || !UiEnsureGdiplus()) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadBytes(imageName_, bytes)) {
        return false;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) {
        return false;
    }
    if (void* p = GlobalLock(block)) {
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(p));
        GlobalUnlock(block);
    }
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
        GlobalFree(block);
        return false;
    }
    auto* image = new Gdiplus::Image(stream);
    if (image->GetLastStatus() != Gdiplus::Ok) {
        delete image;
        stream->Release();
        return false;
    }
    image_ = image;
    stream_ = stream;
    frameCount_ = image_->GetFrameCount(&kFrameDimensionTime);
    delays_.clear();
    const UINT size = image_->GetPropertyItemSize(kFrameDelayTag);
    if (size >= sizeof(Gdiplus::PropertyItem)) {
        std::vector<uint8_t> buffer(size);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (image_->GetPropertyItem(kFrameDelayTag, size, item) == Gdiplus::Ok && item->value) {
            // Never past the property's own bytes, whatever its length claims.
            const size_t room = size - static_cast<size_t>(static_cast<uint8_t*>(item->value) - buffer.data());
            const size_t count = std::min<size_t>(item->length, room) / sizeof(UINT);
            const auto* values = static_cast<const UINT*>(item->value);
            delays_.assign(values, values + count);
        }
    }
    if (autoSize_) {
        SetFixedWidth(static_cast<int>(image_->GetWidth()));
        SetFixedHeight(static_cast<int>(image_->GetHeight()));
    }
    if (autoPlay_ && !delays_.empty()) {
        Play();
    }
    return true;
}

void CGifAnimUI::OnInitialize()
{
    Load();
}

void CGifAnimUI::Play()
{
    if (playing_ || !image_ || !manager_) {
        return;
    }
    manager_->SetTimer(this, kFrameTimer, CurrentDelay());
    playing_ = true;
}

void CGifAnimUI::Stop()
{
    if (manager_) {
        manager_->KillTimer(this, kFrameTimer);
    }
    frame_ = 0;
    Repaint();
    playing_ = false;
}

void CGifAnimUI::SetVisible(bool visible)
{
    const bool was = IsVisible();
    CControlUI::SetVisible(visible);
    if (IsVisible() == was) {
        return;
    }
    if (IsVisible()) {
        Play();
    } else if (playing_) {
        Stop();
    }
}

void CGifAnimUI::HandleEvent(UiEvent& event)
{
    if (event.kind != UiEv::Timer || event.wParam != kFrameTimer || !manager_) {
        return;
    }
    manager_->KillTimer(this, kFrameTimer);
    Repaint();
    frame_ = NextFrame(frame_, frameCount_);
    manager_->SetTimer(this, kFrameTimer, CurrentDelay());
}

void CGifAnimUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"bkimage") {
        if (value == imageName_ || value.empty()) {
            return;
        }
        imageName_ = value;
        if (playing_) {
            Stop();
        }
        Release();
        Repaint();  // the new image loads at the next painting
    } else if (name == L"autoplay") {
        autoPlay_ = UiValue::ReadBool(value);
    } else if (name == L"autosize") {
        autoSize_ = UiValue::ReadBool(value);
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

bool CGifAnimUI::Render(HDC dc, const UiRect& dirty, CControlUI*)
{
    paintRect_ = dirty.Intersect(rect_);
    if (paintRect_.IsEmpty()) {
        return true;
    }
    if (!image_) {
        Load();
    }
    if (image_) {
        Gdiplus::Graphics g(dc);
        g.DrawImage(image_, rect_.left, rect_.top, rect_.Width(), rect_.Height());
        // The next painting shows the frame the timer has moved to.
        if (frameCount_ > 0) {
            image_->SelectActiveFrame(&kFrameDimensionTime, std::min(frame_, frameCount_ - 1));
        }
    }
    return true;
}
