/*
 * Plays an animated GIF inside a control: GDI+ decodes it, and a timer owned by the window host
 * steps through its frames. Load reads the bytes (through the skin's reader first, then as a file)
 * and wraps them in a memory stream. It then decodes the image and reads the frame count and
 * per-frame delays. Load runs at initialisation and again lazily from Render after the image name
 * changes. Each timer tick repaints, advances the frame index and rearms the timer with the new
 * frame's delay, and Render draws and then selects the frame at that index. Play and Stop, also
 * driven by visibility changes, start and cancel the timer.
 */
#include "toolkit/controls/ui_gif_anim_win32.h"

// GDI+'s headers expect min and max and the COM basics in scope.
#include <objidl.h>

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_context_win32.h"
#include "toolkit/render/ui_gdiplus_win32.h"
#include "utils/file_system.h"

namespace {

// The time dimension of a multi-frame image.
const GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
// The property id under which GDI+ stores the per-frame delays, read in Load.
constexpr PROPID kFrameDelayTag = 0x5100;

// The whole file by its wide path; false when it cannot be opened or read.
bool ReadWholeFile(const std::wstring& name, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // Each piece is appended in turn, so bytes ends up holding the file's content in order.
    return Utils::ReadFileInPieces(
        name, [&bytes](const unsigned char* data, size_t size) { bytes.insert(bytes.end(), data, data + size); });
}

// As the other images of the skin: the skin context's image reader first,
// then the name as a file path.
bool ReadBytes(const std::wstring& name, std::vector<uint8_t>& bytes)
{
    const UiSkinContext& skin = UiSkinContext::Current();
    // A reader that fails or yields no bytes falls back to treating the name as a file path.
    if (skin.imageReader && skin.imageReader(name, bytes) && !bytes.empty()) {
        return true;
    }
    return ReadWholeFile(name, bytes) && !bytes.empty();
}

}  // namespace

CGifAnimUI::CGifAnimUI() = default;

CGifAnimUI::~CGifAnimUI()
{
    // The timer is cancelled first, so no tick reaches a control that is being destroyed.
    if (m_Manager) {
        m_Manager->KillTimer(this, kFrameTimer);
    }
    Release();
}

void* CGifAnimUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"GifAnim" ? this : CControlUI::QueryFacet(tag);
}

UINT CGifAnimUI::DelayFor(const std::vector<UINT>& delays, UINT frame)
{
    // Delays are in hundredths of a second: 5 gives 50 ms, while 0 or a missing entry gives 100
    // ms.
    const UINT delay = frame < delays.size() ? delays[frame] : 0;
    return delay == 0 ? 100 : delay * 10;
}

UINT CGifAnimUI::NextFrame(UINT index, UINT count)
{
    // Wraps to the first frame: index 3 of a count of 4 gives 0.
    return count == 0 ? 0 : (index + 1) % count;
}

void CGifAnimUI::Release()
{
    m_Image.reset();
    m_Stream.reset();  // frees the memory block as well
    m_FrameCount = 0;
    m_Delays.clear();
}

bool CGifAnimUI::Load()
{
    // A decoded image is kept. Release, called from ApplyAttribute, clears it so that a new name
    // loads.
    if (m_Image) {
        return true;
    }
    if (m_ImageName.empty() || !UiEnsureGdiplus()) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadBytes(m_ImageName, bytes)) {
        return false;
    }
    // GDI+ decodes from a stream, so the bytes are copied into movable global memory that
    // CreateStreamOnHGlobal can take over.
    Utils::GlobalMemory<HGLOBAL> block(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
    if (!block) {
        return false;
    }
    if (void* p = GlobalLock(block.get())) {
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(p));
        GlobalUnlock(block.get());
    }
    Utils::ComReference<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(block.get(), TRUE, stream.out())) || !stream) {
        return false;
    }
    block.release();  // the stream frees it now
    // The image keeps reading from the stream, which is why both are stored together. A failed
    // decode drops both.
    auto image = std::make_unique<Gdiplus::Image>(stream.get());
    if (image->GetLastStatus() != Gdiplus::Ok) {
        return false;
    }
    m_Stream = std::move(stream);
    m_Image = std::move(image);
    m_FrameCount = m_Image->GetFrameCount(&kFrameDimensionTime);
    m_Delays.clear();
    const UINT size = m_Image->GetPropertyItemSize(kFrameDelayTag);
    // A smaller size, including 0 for a missing property, leaves the delay list empty, and then
    // autoplay does not start.
    if (size >= sizeof(Gdiplus::PropertyItem)) {
        std::vector<uint8_t> buffer(size);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (m_Image->GetPropertyItem(kFrameDelayTag, size, item) == Gdiplus::Ok && item->value) {
            // Never past the property's own bytes, whatever its length claims.
            const size_t room = size - static_cast<size_t>(static_cast<uint8_t*>(item->value) - buffer.data());
            // For example, a 12-byte value yields three delays.
            const size_t count = std::min<size_t>(item->length, room) / sizeof(UINT);
            const auto* values = static_cast<const UINT*>(item->value);
            m_Delays.assign(values, values + count);
        }
    }
    if (m_AutoSize) {
        // Autosize fixes the control to the image's size in pixels.
        SetFixedWidth(static_cast<int>(m_Image->GetWidth()));
        SetFixedHeight(static_cast<int>(m_Image->GetHeight()));
    }
    if (m_AutoPlay && !m_Delays.empty()) {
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
    // Calling Play while already playing does nothing. Without an image or a host there is no
    // timer to set.
    if (m_Playing || !m_Image || !m_Manager) {
        return;
    }
    m_Manager->SetTimer(this, kFrameTimer, CurrentDelay());
    m_Playing = true;
}

void CGifAnimUI::Stop()
{
    if (m_Manager) {
        m_Manager->KillTimer(this, kFrameTimer);
    }
    // Stopping rewinds to the first frame and repaints.
    m_Frame = 0;
    Repaint();
    m_Playing = false;
}

void CGifAnimUI::SetVisible(bool visible)
{
    const bool was = IsVisible();
    CControlUI::SetVisible(visible);
    // Only a real change of visibility starts or stops playback.
    if (IsVisible() == was) {
        return;
    }
    if (IsVisible()) {
        Play();
    } else if (m_Playing) {
        Stop();
    }
}

void CGifAnimUI::HandleEvent(UiEvent& event)
{
    // Only this control's frame timer is handled here; other events are not passed to the base
    // class.
    if (event.kind != UiEv::Timer || event.wParam != kFrameTimer || !m_Manager) {
        return;
    }
    // The timer is rearmed rather than left running, because each frame can have its own delay.
    m_Manager->KillTimer(this, kFrameTimer);
    Repaint();
    m_Frame = NextFrame(m_Frame, m_FrameCount);
    m_Manager->SetTimer(this, kFrameTimer, CurrentDelay());
}

void CGifAnimUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"bkimage") {
        // An unchanged or empty name keeps the current image.
        if (value == m_ImageName || value.empty()) {
            return;
        }
        m_ImageName = value;
        if (m_Playing) {
            Stop();
        }
        Release();
        Repaint();  // the new image loads at the next painting
    } else if (name == L"autoplay") {
        // Takes effect at the next Load.
        m_AutoPlay = UiValue::ReadBool(value);
    } else if (name == L"autosize") {
        m_AutoSize = UiValue::ReadBool(value);
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

bool CGifAnimUI::Render(HDC dc, const UiRect& dirty, CControlUI*)
{
    // Nothing is drawn when the dirty area misses the control.
    m_PaintRect = dirty.Intersect(m_Rect);
    if (m_PaintRect.IsEmpty()) {
        return true;
    }
    if (!m_Image) {
        Load();
    }
    if (m_Image) {
        Gdiplus::Graphics g(dc);
        // The image is stretched over the control's whole rectangle.
        g.DrawImage(m_Image.get(), m_Rect.left, m_Rect.top, m_Rect.Width(), m_Rect.Height());
        // The next painting shows the frame the timer has moved to.
        if (m_FrameCount > 0) {
            // The clamp keeps a frame index left over from a longer earlier image within the
            // current frame count.
            m_Image->SelectActiveFrame(&kFrameDimensionTime, std::min(m_Frame, m_FrameCount - 1));
        }
    }
    return true;
}
