#include "toolkit/host/ui_window_host_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cwctype>

#include "toolkit/core/ui_values.h"

HINSTANCE CWindowHostUI::instance_ = nullptr;

namespace {

std::vector<CWindowHostUI*>& AllHosts()
{
    static std::vector<CWindowHostUI*> hosts;
    return hosts;
}

struct FontDefaults {
    uint32_t disabled = 0xFFA7A6AAu;
    uint32_t normal = 0xFF000000u;
    uint32_t link = 0xFF0000FFu;
    uint32_t linkHover = 0xFFD3215Fu;
    uint32_t selected = 0xFFBAE4FFu;
};
const FontDefaults kFontColors;

UiFontInfo MakeFont(HDC dc, const std::wstring& face, int size, bool bold, bool underline, bool italic)
{
    UiFontInfo info;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -size;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfItalic = italic ? TRUE : FALSE;
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    info.owner = std::make_shared<UiGdiFont>(CreateFontIndirectW(&lf));
    info.font = info.owner->get();
    info.face = face;
    info.size = size;
    info.bold = bold;
    info.underline = underline;
    info.italic = italic;
    if (info.font) {
        HDC measure = dc ? dc : GetDC(nullptr);
        {
            UiSelection selected(measure, info.font);
            GetTextMetricsW(measure, &info.metrics);
        }
        if (!dc) {
            ReleaseDC(nullptr, measure);
        }
    }
    return info;
}

// The shared default font, built from the system's default GUI font.
UiFontInfo& SharedDefaultFont()
{
    static UiFontInfo font = [] {
        LOGFONTW lf{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        return MakeFont(nullptr, lf.lfFaceName, -lf.lfHeight, lf.lfWeight > 699, lf.lfUnderline != 0, lf.lfItalic != 0);
    }();
    return font;
}

// Fonts declared shared: every window finds them by id (its own fonts first).
std::map<int, UiFontInfo>& SharedFonts()
{
    static std::map<int, UiFontInfo> fonts;
    return fonts;
}

std::map<std::wstring, std::shared_ptr<UiImage>>& SharedImages()
{
    static std::map<std::wstring, std::shared_ptr<UiImage>> images;
    return images;
}

CControlUI* FindControlFromPoint(CControlUI* control, void* data)
{
    (void)data;
    return control;
}

CControlUI* CollectAll(CControlUI* control, void* data)
{
    static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

// Collects the controls flagged for layout; never "finds" one, so the search
// visits the whole visible tree.
CControlUI* CollectUpdate(CControlUI* control, void* data)
{
    if (control->NeedsUpdate()) {
        static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    }
    return nullptr;
}

struct ShortcutSearch {
    wchar_t ch;
};

CControlUI* FindControlFromShortcut(CControlUI* control, void* data)
{
    if (!control->IsVisible()) {
        return nullptr;
    }
    const wchar_t want = static_cast<ShortcutSearch*>(data)->ch;
    return towupper(control->GetShortcut()) == want && control->GetShortcut() != 0 ? control : nullptr;
}

struct TabSearch {
    CControlUI* focus;
    CControlUI* last;
    bool forward;
    bool nextIsIt;
};

CControlUI* FindControlFromTab(CControlUI* control, void* data)
{
    auto* info = static_cast<TabSearch*>(data);
    if ((control->GetControlFlags() & kUiFlagTabStop) == 0) {
        return nullptr;
    }
    if (info->forward && info->nextIsIt) {
        return control;
    }
    if (info->focus == nullptr) {
        return control;
    }
    if (info->forward) {
        if (control == info->focus) {
            info->nextIsIt = true;
        }
    } else {
        if (control == info->focus) {
            return info->last;
        }
        info->last = control;
    }
    return nullptr;
}

struct NameCollect {
    std::map<std::wstring, CControlUI*>* names;
};

CControlUI* CollectName(CControlUI* control, void* data)
{
    auto* names = static_cast<NameCollect*>(data)->names;
    const std::wstring name = control->GetName();
    if (!name.empty()) {
        names->emplace(name, control);  // the first name wins
    }
    return nullptr;
}

}  // namespace

CWindowHostUI::CWindowHostUI()
    : disabledFontColor_(kFontColors.disabled),
      defaultFontColor_(kFontColors.normal),
      linkFontColor_(kFontColors.link),
      linkHoverFontColor_(kFontColors.linkHover),
      selectedColor_(kFontColors.selected)
{
    defaultFont_ = SharedDefaultFont();
}

CWindowHostUI::~CWindowHostUI()
{
    RemoveAllTimers();
    if (tooltip_) {
        DestroyWindow(tooltip_);
        tooltip_ = nullptr;
    }
    DestroyDelayed();
    if (root_) {
        CControlUI* root = root_;
        root_ = nullptr;
        root->Destroy();
    }
    DestroyDelayed();
    ReleaseOffscreen();
    layeredBack_.Free();
    fonts_.clear();
    RemoveAllImages();
    if (windowDc_) {
        ReleaseDC(window_, windowDc_);
    }
    auto& hosts = AllHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
}

void CWindowHostUI::Init(HWND window, const std::wstring& name)
{
    names_.clear();
    fonts_.clear();
    RemoveAllImages();
    defaultAttributes_.clear();
    customAttributes_.clear();
    RemoveAllOptionGroups();
    RemoveAllTimers();
    name_ = name;
    if (window != window_) {
        if (windowDc_) {
            ReleaseDC(window_, windowDc_);
        }
        window_ = window;
        windowDc_ = GetDC(window);
        auto& hosts = AllHosts();
        if (std::find(hosts.begin(), hosts.end(), this) == hosts.end()) {
            hosts.push_back(this);
        }
    }
}

bool CWindowHostUI::AttachDialog(CControlUI* root)
{
    SetFocus(nullptr, false);
    hover_ = nullptr;
    pressed_ = nullptr;
    keyDown_ = nullptr;
    if (root_) {
        DestroyDelayed();
        {
            std::lock_guard<std::mutex> guard(asyncLock_);
            asyncQueue_.clear();
        }
        // The old tree leaves every list (timers too) before it is detached.
        CControlUI* old = root_;
        std::vector<CControlUI*> oldTree;
        old->SearchTree(CollectAll, &oldTree, 0);
        for (CControlUI* control : oldTree) {
            ForgetControl(control);
        }
        names_.clear();
        postPaint_.clear();
        nativeWindows_.clear();
        root_ = nullptr;
        old->Attach(nullptr, nullptr, false);
        delayedCleanup_.push_back(old);
        if (window_) {
            PostMessageW(window_, kUiMsgAsyncNotify, 0, 0);
        }
    }
    root_ = root;
    if (!root_) {
        return false;
    }
    ReleaseOffscreen();
    firstLayout_ = true;
    updateNeeded_ = true;
    focusNeeded_ = true;
    return InitControls(root_, nullptr);
}

bool CWindowHostUI::InitControls(CControlUI* control, CControlUI* parent)
{
    if (!control) {
        return false;
    }
    control->Attach(this, parent ? parent : control->GetParent(), true);
    if (!parent && control == root_) {
        control->Initialize();
    }
    NameCollect collect{&names_};
    control->SearchTree(CollectName, &collect, 0);
    return true;
}

void CWindowHostUI::ReapObjects(CControlUI* control)
{
    ForgetControl(control);
}

void CWindowHostUI::ForgetControl(CControlUI* control)
{
    if (!control) {
        return;
    }
    if (control == focus_) {
        focus_ = nullptr;
    }
    if (control == hover_) {
        hover_ = nullptr;
    }
    if (control == pressed_) {
        pressed_ = nullptr;
        if (captured_) {
            ReleaseCapture();  // nobody is left to receive the release
        }
    }
    if (control == keyDown_) {
        keyDown_ = nullptr;
    }
    if (control == root_) {
        root_ = nullptr;
    }
    KillTimer(control);
    auto it = names_.find(control->GetName());
    if (it != names_.end() && it->second == control) {
        names_.erase(it);
    }
    leaveList_.erase(std::remove(leaveList_.begin(), leaveList_.end(), control), leaveList_.end());
    postPaint_.erase(std::remove(postPaint_.begin(), postPaint_.end(), control), postPaint_.end());
    delayedCleanup_.erase(std::remove(delayedCleanup_.begin(), delayedCleanup_.end(), control), delayedCleanup_.end());
    nativeWindows_.erase(std::remove_if(nativeWindows_.begin(), nativeWindows_.end(),
                                        [control](const auto& entry) { return entry.first == control; }),
                         nativeWindows_.end());
    for (auto group = optionGroups_.begin(); group != optionGroups_.end();) {
        auto& list = group->second;
        list.erase(std::remove(list.begin(), list.end(), control), list.end());
        group = list.empty() ? optionGroups_.erase(group) : std::next(group);
    }
    std::lock_guard<std::mutex> guard(asyncLock_);
    for (UiNotification& n : asyncQueue_) {
        if (n.sender == control) {
            n.sender = nullptr;
        }
    }
}

CControlUI* CWindowHostUI::FindControl(const std::wstring& name) const
{
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second;
}

CControlUI* CWindowHostUI::FindControl(UiPoint pt) const
{
    if (!root_) {
        return nullptr;
    }
    return root_->SearchTree(FindControlFromPoint, &pt, kUiFindVisible | kUiFindHitTest | kUiFindTopFirst);
}

void CWindowHostUI::RenameControl(CControlUI* control, const std::wstring& oldName, const std::wstring& newName)
{
    auto it = names_.find(oldName);
    if (it != names_.end() && it->second == control) {
        names_.erase(it);
    }
    if (!newName.empty()) {
        names_.emplace(newName, control);
    }
}

namespace {

template <typename T>
bool AddUnique(std::vector<T*>& list, T* item)
{
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) {
        return false;
    }
    list.push_back(item);
    return true;
}

template <typename T>
bool RemoveFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

}  // namespace

bool CWindowHostUI::AddNotifier(INotifyUI* notifier)
{
    return AddUnique(notifiers_, notifier);
}
bool CWindowHostUI::RemoveNotifier(INotifyUI* notifier)
{
    return RemoveFirst(notifiers_, notifier);
}
bool CWindowHostUI::AddMessageFilter(IMessageFilterUI* filter)
{
    return AddUnique(messageFilters_, filter);
}
bool CWindowHostUI::RemoveMessageFilter(IMessageFilterUI* filter)
{
    return RemoveFirst(messageFilters_, filter);
}
bool CWindowHostUI::AddPreMessageFilter(IMessageFilterUI* filter)
{
    return AddUnique(preMessageFilters_, filter);
}
bool CWindowHostUI::RemovePreMessageFilter(IMessageFilterUI* filter)
{
    return RemoveFirst(preMessageFilters_, filter);
}
bool CWindowHostUI::AddTranslateAccelerator(ITranslateAccelerator* translator)
{
    return AddUnique(translators_, translator);
}
bool CWindowHostUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator)
{
    return RemoveFirst(translators_, translator);
}
bool CWindowHostUI::AddPostPaint(CControlUI* control)
{
    return AddUnique(postPaint_, control);
}
bool CWindowHostUI::RemovePostPaint(CControlUI* control)
{
    return RemoveFirst(postPaint_, control);
}

bool CWindowHostUI::AddNativeWindow(CControlUI* control, HWND window)
{
    if (!control || !window) {
        return false;
    }
    for (const auto& entry : nativeWindows_) {
        if (entry.second == window) {
            return false;
        }
    }
    nativeWindows_.emplace_back(control, window);
    return true;
}

bool CWindowHostUI::RemoveNativeWindow(HWND window)
{
    for (auto it = nativeWindows_.begin(); it != nativeWindows_.end(); ++it) {
        if (it->second == window) {
            nativeWindows_.erase(it);
            return true;
        }
    }
    return false;
}

void CWindowHostUI::AddDelayedCleanup(CControlUI* control)
{
    if (!control) {
        return;
    }
    control->Attach(this, nullptr, false);
    if (std::find(delayedCleanup_.begin(), delayedCleanup_.end(), control) == delayedCleanup_.end()) {
        delayedCleanup_.push_back(control);
    }
    if (window_) {
        std::lock_guard<std::mutex> guard(asyncLock_);
        if (!asyncPosted_) {
            asyncPosted_ = true;
            PostMessageW(window_, kUiMsgAsyncNotify, 0, 0);
        }
    }
}

void CWindowHostUI::DestroyDelayed()
{
    // Taken off the list first: a destroyed control forgets itself from it.
    while (!delayedCleanup_.empty()) {
        CControlUI* control = delayedCleanup_.front();
        delayedCleanup_.erase(delayedCleanup_.begin());
        control->Destroy();
    }
}

bool CWindowHostUI::AddMouseLeaveNeeded(CControlUI* control)
{
    return AddUnique(leaveList_, control);
}
bool CWindowHostUI::RemoveMouseLeaveNeeded(CControlUI* control)
{
    return RemoveFirst(leaveList_, control);
}

bool CWindowHostUI::AddOptionGroup(const std::wstring& group, CControlUI* control)
{
    if (group.empty() || !control) {
        return false;
    }
    auto it = optionGroups_.find(group);
    if (it == optionGroups_.end()) {
        it = optionGroups_.emplace(group, std::vector<CControlUI*>()).first;
        it->second.reserve(6);
    }
    return AddUnique(it->second, control);
}

std::vector<CControlUI*>* CWindowHostUI::GetOptionGroup(const std::wstring& group)
{
    auto it = optionGroups_.find(group);
    return it == optionGroups_.end() ? nullptr : &it->second;
}

void CWindowHostUI::RemoveOptionGroup(const std::wstring& group, CControlUI* control)
{
    auto it = optionGroups_.find(group);
    if (it == optionGroups_.end()) {
        return;
    }
    RemoveFirst(it->second, control);
    if (it->second.empty()) {
        optionGroups_.erase(it);
    }
}

void CWindowHostUI::RemoveAllOptionGroups()
{
    optionGroups_.clear();
}

// Notifications.

void CWindowHostUI::SendNotification(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam,
                                     bool async, bool allowRepeat)
{
    UiNotification msg;
    msg.type = type;
    msg.sender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotification(msg, async, allowRepeat);
}

void CWindowHostUI::SendNotification(UiNotification& msg, bool async, bool allowRepeat)
{
    const bool onWindowThread = !window_ || GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId();
    msg.timestamp = GetTickCount();
    if (onWindowThread) {
        msg.ptMouse = lastMouse_;
        if (usesVirtualWnd_ && msg.sender) {
            msg.virtualWnd = msg.sender->GetVirtualWnd();
        }
    }
    if (!async) {
        ++dispatchDepth_;
        if (msg.sender && msg.sender->OnNotify.IsSet()) {
            msg.sender->OnNotify.Invoke(&msg);
        }
        const auto notifiers = notifiers_;
        for (INotifyUI* notifier : notifiers) {
            notifier->OnNotification(msg);
        }
        --dispatchDepth_;
        return;
    }
    // Off the window thread only the queue is touched, under the lock.
    std::lock_guard<std::mutex> guard(asyncLock_);
    if (!allowRepeat) {
        for (UiNotification& queued : asyncQueue_) {
            if (queued.sender == msg.sender && queued.type == msg.type) {
                queued.wParam = msg.wParam;
                queued.lParam = msg.lParam;
                queued.ptMouse = msg.ptMouse;
                queued.timestamp = msg.timestamp;
                return;
            }
        }
    }
    asyncQueue_.push_back(msg);
    asyncQueue_.back().virtualWnd = onWindowThread ? msg.virtualWnd : std::wstring();
    if (!asyncPosted_ && window_) {
        asyncPosted_ = true;
        PostMessageW(window_, kUiMsgAsyncNotify, 0, 0);
    }
}

void CWindowHostUI::DrainAsyncNotifications()
{
    {
        std::lock_guard<std::mutex> guard(asyncLock_);
        asyncPosted_ = false;
    }
    ++dispatchDepth_;
    for (;;) {
        UiNotification msg;
        {
            // Taken off before delivery: a listener running a modal loop never sees it twice.
            std::lock_guard<std::mutex> guard(asyncLock_);
            if (asyncQueue_.empty()) {
                break;
            }
            msg = std::move(asyncQueue_.front());
            asyncQueue_.erase(asyncQueue_.begin());
        }
        if (msg.sender && msg.sender->OnNotify.IsSet()) {
            msg.sender->OnNotify.Invoke(&msg);
        }
        const auto notifiers = notifiers_;
        for (INotifyUI* notifier : notifiers) {
            notifier->OnNotification(msg);
        }
    }
    --dispatchDepth_;
    // Delayed destruction only at the outermost dispatch.
    if (dispatchDepth_ == 0) {
        DestroyDelayed();
    }
}

// Timers.

bool CWindowHostUI::SetTimer(CControlUI* control, UINT localId, UINT elapse)
{
    if (!control || !window_) {
        return false;
    }
    for (TimerInfo& t : timers_) {
        if (t.control == control && t.window == window_ && t.localId == localId) {
            if (t.killed) {
                if (::SetTimer(window_, t.nativeId, elapse, nullptr)) {
                    t.killed = false;
                    return true;
                }
            }
            return false;
        }
    }
    // Next native id, skipping ids still live on this window.
    UINT id = timerCounter_;
    bool found = false;
    for (int tries = 0; tries < 255 && !found; ++tries) {
        id = (id + 1) % 255;
        found = std::none_of(timers_.begin(), timers_.end(),
                             [&](const TimerInfo& t) { return t.window == window_ && t.nativeId == id && !t.killed; });
    }
    if (!found) {
        return false;  // every id is live on this window
    }
    timerCounter_ = id;
    // A killed entry holding this id gives it up.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const TimerInfo& t) { return t.window == window_ && t.nativeId == id; }),
                  timers_.end());
    if (!::SetTimer(window_, id, elapse, nullptr)) {
        return false;
    }
    timers_.push_back({control, localId, window_, id, false});
    return true;
}

UINT CWindowHostUI::GetNativeTimerId(CControlUI* control, UINT localId) const
{
    for (const TimerInfo& t : timers_) {
        if (t.control == control && t.localId == localId) {
            return t.nativeId;
        }
    }
    return 0;
}

bool CWindowHostUI::KillTimer(CControlUI* control, UINT localId)
{
    for (TimerInfo& t : timers_) {
        if (t.control == control && t.window == window_ && t.localId == localId) {
            if (!t.killed && IsWindow(window_)) {
                ::KillTimer(t.window, t.nativeId);
            }
            t.killed = true;
            return true;
        }
    }
    return false;
}

void CWindowHostUI::KillTimer(CControlUI* control)
{
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const TimerInfo& t) {
                                     if (t.control != control) {
                                         return false;
                                     }
                                     if (!t.killed && IsWindow(t.window)) {
                                         ::KillTimer(t.window, t.nativeId);
                                     }
                                     return true;
                                 }),
                  timers_.end());
}

void CWindowHostUI::RemoveAllTimers()
{
    for (const TimerInfo& t : timers_) {
        if (!t.killed && IsWindow(t.window)) {
            ::KillTimer(t.window, t.nativeId);
        }
    }
    timers_.clear();
}

// Focus and capture.

void CWindowHostUI::SetFocus(CControlUI* control, bool focusWindow)
{
    if (focusWindow && window_ && ::GetFocus() != window_ && control != focus_ && !noActivate_) {
        ::SetFocus(window_);
    }
    if (control == focus_) {
        return;
    }
    if (focus_) {
        CControlUI* old = focus_;
        SendEvent(old, UiEv::KillFocus, 0, 0, 0, 0, control);
        SendNotification(old, L"killfocus");
        focus_ = nullptr;
    }
    if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
        focus_ = control;
        SendEvent(control, UiEv::SetFocus);
        SendNotification(control, L"setfocus");
    }
}

void CWindowHostUI::SetFocusNeeded(CControlUI* control)
{
    if (window_) {
        ::SetFocus(window_);
    }
    SetFocus(control, false);
}

bool CWindowHostUI::SetNextTabControl(bool forward)
{
    if (!root_) {
        return false;
    }
    if (updateNeeded_ && forward && !painting_) {
        focusNeeded_ = true;
        if (window_) {
            ::InvalidateRect(window_, nullptr, FALSE);
        }
        return true;
    }
    TabSearch info{focus_, nullptr, forward, false};
    CControlUI* next = root_->SearchTree(FindControlFromTab, &info, kUiFindVisible | kUiFindEnabled | kUiFindMeFirst);
    if (!next) {
        if (forward) {
            // Wrap once to the start.
            TabSearch first{nullptr, nullptr, true, false};
            next = root_->SearchTree(FindControlFromTab, &first, kUiFindVisible | kUiFindEnabled | kUiFindMeFirst);
        } else {
            // Going back from the first: the last tab stop.
            TabSearch last{reinterpret_cast<CControlUI*>(-1), nullptr, false, false};
            root_->SearchTree(FindControlFromTab, &last, kUiFindVisible | kUiFindEnabled | kUiFindMeFirst);
            next = last.last;
        }
    }
    if (next) {
        SetFocus(next, true);
    }
    focusNeeded_ = false;
    return true;
}

void CWindowHostUI::SetCapture()
{
    if (window_) {
        ::SetCapture(window_);
    }
    captured_ = true;
}

void CWindowHostUI::ReleaseCapture()
{
    ::ReleaseCapture();
    captured_ = false;
}

// Painting.

UiRect CWindowHostUI::ClientRect() const
{
    RECT rc{};
    if (window_) {
        GetClientRect(window_, &rc);
    }
    return FromRECT(rc);
}

void CWindowHostUI::Invalidate(UiRect rect)
{
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    if (layered_) {
        layeredUpdate_ = layeredUpdate_.Union(rect);
        return;
    }
    if (window_) {
        const RECT r = ToRECT(rect);
        ::InvalidateRect(window_, &r, FALSE);
    }
}

void CWindowHostUI::Invalidate()
{
    if (layered_) {
        Invalidate(ClientRect());
    } else if (window_) {
        ::InvalidateRect(window_, nullptr, FALSE);
    }
}

void CWindowHostUI::ReleaseOffscreen()
{
    offscreenDc_.reset();  // gives the bitmap back before it goes
    offscreen_.Free();
}

void CWindowHostUI::SetLayered(bool layered)
{
    if (!window_ || (GetWindowLongW(window_, GWL_STYLE) & WS_CHILD)) {
        return;
    }
    if (layered == layered_) {
        return;
    }
    const LONG ex = GetWindowLongW(window_, GWL_EXSTYLE);
    if (layered) {
        SetWindowLongW(window_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        ::SetTimer(window_, kUiLayeredTimerId, 10, nullptr);
    } else {
        SetWindowLongW(window_, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
        ::KillTimer(window_, kUiLayeredTimerId);
    }
    layered_ = layered;
    layeredChanged_ = true;
    ReleaseOffscreen();
    if (root_) {
        root_->MarkDirty();
    }
    Invalidate();
}

void CWindowHostUI::SetOpacity(BYTE opacity)
{
    opacity_ = opacity;
    if (!window_ || layered_) {
        return;
    }
    const LONG ex = GetWindowLongW(window_, GWL_EXSTYLE);
    if (opacity < 255) {
        SetWindowLongW(window_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(window_, 0, opacity, LWA_ALPHA);
    } else if (ex & WS_EX_LAYERED) {
        SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
    }
}

void CWindowHostUI::SetLayeredOpacity(BYTE opacity)
{
    layeredOpacity_ = opacity;
    layeredChanged_ = true;
    Invalidate();
}

void CWindowHostUI::SetLayeredImage(const std::wstring& description)
{
    layeredImage_.SetDescription(description);
    layeredBackValid_ = false;
    layeredChanged_ = true;
    SetLayered(true);
    Invalidate();
}

void CWindowHostUI::OnPaint()
{
    if (!root_) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window_, &ps);
        return;
    }
    const UiRect client = ClientRect();
    UiRect dirty;
    if (layered_) {
        dirty = layeredUpdate_.Intersect(client);
        layeredUpdate_ = {};
        if (dirty.IsEmpty()) {
            PAINTSTRUCT ps;
            BeginPaint(window_, &ps);
            EndPaint(window_, &ps);
            return;
        }
    } else {
        RECT update{};
        if (!GetUpdateRect(window_, &update, FALSE)) {
            return;
        }
        dirty = FromRECT(update);
    }
    painting_ = true;  // the deferred focus move happens now
    if (focusNeeded_) {
        SetNextTabControl();
    }
    if (updateNeeded_) {
        updateNeeded_ = false;
        if (!client.IsEmpty()) {
            if (root_->NeedsUpdate()) {
                ReleaseOffscreen();
                root_->Arrange(layered_ ? client.Deflate(layeredInset_) : client, true);
            } else {
                // Incremental: only the controls flagged for layout.
                std::vector<CControlUI*> flagged;
                root_->SearchTree(CollectUpdate, &flagged, kUiFindVisible | kUiFindMeFirst | kUiFindUpdateTest);
                for (CControlUI* control : flagged) {
                    if (control->NeedsUpdate()) {
                        control->Arrange(control->IsFloat() ? control->GetRelativePos() : control->GetPos(), true);
                        control->SetNeedsUpdate(false);
                    }
                }
            }
            if (firstLayout_) {
                firstLayout_ = false;
                SendNotification(root_, L"windowinit");
                if (layered_ && layeredChanged_) {
                    painting_ = false;
                    Invalidate();
                    return;
                }
            }
        }
        // Arranging invalidated more: take the whole update region now.
        if (!layered_) {
            RECT update{};
            if (GetUpdateRect(window_, &update, FALSE)) {
                dirty = dirty.Union(FromRECT(update));
            }
        } else {
            dirty = dirty.Union(layeredUpdate_).Intersect(client);
            layeredUpdate_ = {};
        }
    } else if (layered_ && layeredChanged_) {
        if (root_) {
            root_->Arrange(client.Deflate(layeredInset_), false);
        }
    }
    if (!offscreen_.bitmap && offscreenPaint_) {
        offscreen_ = UiBitmap::Create(client.Width(), client.Height());
        if (offscreen_.bitmap) {
            offscreenDc_ = UiMemoryDc(windowDc_, offscreen_.bitmap);
        }
    }
    painting_ = true;
    PAINTSTRUCT ps;
    HDC paintDc = BeginPaint(window_, &ps);
    if (!offscreenDc_) {
        root_->PaintClipped(paintDc, dirty, nullptr);
    } else {
        const UiRect area = dirty.Intersect({0, 0, offscreen_.width, offscreen_.height});
        if (layered_ && layeredImage_.description.empty()) {
            for (int y = area.top; y < area.bottom; ++y) {
                std::fill(offscreen_.pixels + static_cast<size_t>(y) * offscreen_.width + area.left,
                          offscreen_.pixels + static_cast<size_t>(y) * offscreen_.width + area.right, 0u);
            }
        }
        root_->PaintClipped(offscreenDc_.get(), dirty, nullptr);
        if (layered_) {
            // Native child windows are not composed by the system here: print
            // each one and make its drawn pixels opaque.
            for (const auto& entry : nativeWindows_) {
                RECT rc{};
                GetWindowRect(entry.second, &rc);
                MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rc), 2);
                const UiRect child = FromRECT(rc).Intersect(area);
                UiBitmap tmp = UiBitmap::Create(rc.right - rc.left, rc.bottom - rc.top);
                if (child.IsEmpty() || !tmp.bitmap) {
                    continue;
                }
                UiMemoryDc mem(offscreenDc_.get(), tmp.bitmap);
                SendMessageW(entry.second, WM_PRINT, reinterpret_cast<WPARAM>(mem.get()),
                             PRF_CHECKVISIBLE | PRF_CLIENT | PRF_NONCLIENT | PRF_CHILDREN);
                GdiFlush();
                for (int y = child.top; y < child.bottom; ++y) {
                    for (int x = child.left; x < child.right; ++x) {
                        const uint32_t p = tmp.pixels[static_cast<size_t>(y - rc.top) * tmp.width + (x - rc.left)];
                        if (p != 0) {
                            offscreen_.pixels[static_cast<size_t>(y) * offscreen_.width + x] = p | 0xFF000000u;
                        }
                    }
                }
            }
        }
        const auto postPaint = postPaint_;
        for (CControlUI* control : postPaint) {
            control->RenderOverlay(offscreenDc_.get());
        }
        GdiFlush();
        if (!layered_) {
            BitBlt(paintDc, area.left, area.top, area.Width(), area.Height(), offscreenDc_.get(), area.left, area.top,
                   SRCCOPY);
        } else {
            if (!layeredImage_.description.empty()) {
                if (!layeredBackValid_) {
                    layeredBack_ = UiBitmap::Create(offscreen_.width, offscreen_.height);
                    if (layeredBack_.bitmap) {
                        UiMemoryDc mem(windowDc_, layeredBack_.bitmap);
                        CUIRender::PaintImageDesc(mem.get(), this, client, client, layeredImage_);
                        GdiFlush();
                    }
                    layeredBackValid_ = true;
                }
                if (layeredBack_.bitmap) {
                    for (int y = area.top; y < area.bottom; ++y) {
                        for (int x = area.left; x < area.right; ++x) {
                            const size_t i = static_cast<size_t>(y) * offscreen_.width + x;
                            const uint32_t a = layeredBack_.pixels[i] >> 24;
                            uint32_t p = offscreen_.pixels[i];
                            uint32_t out = a << 24;
                            for (int shift = 0; shift < 24; shift += 8) {
                                out |= ((((p >> shift) & 0xFF) * a / 255) << shift);
                            }
                            offscreen_.pixels[i] = out;
                        }
                    }
                }
            }
            RECT wr{};
            GetWindowRect(window_, &wr);
            POINT dst{wr.left, wr.top};
            SIZE size{offscreen_.width, offscreen_.height};
            POINT src{0, 0};
            BLENDFUNCTION bf{AC_SRC_OVER, 0, layeredOpacity_, AC_SRC_ALPHA};
            UpdateLayeredWindow(window_, nullptr, &dst, &size, offscreenDc_.get(), &src, 0, &bf, ULW_ALPHA);
        }
    }
    if (showDirty_ && !layered_) {
        CUIRender::PaintRect(paintDc, dirty, 1, 0xFFDC0000u);
    }
    EndPaint(window_, &ps);
    painting_ = false;
    layeredChanged_ = false;
    if (updateNeeded_) {
        Invalidate();
    }
}

// Window attributes.

void CWindowHostUI::SetWindowAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"size") {
        initSize_ = UiValue::ReadSize(value);
        if (window_ && !root_) {
            SetWindowPos(window_, nullptr, 0, 0, initSize_.cx, initSize_.cy,
                         SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        }
    } else if (name == L"sizebox") {
        sizeBox_ = UiValue::ReadRect(value);
    } else if (name == L"caption") {
        caption_ = UiValue::ReadRect(value);
    } else if (name == L"roundcorner") {
        roundCorner_ = UiValue::ReadSize(value);
    } else if (name == L"mininfo") {
        const UiSize s = UiValue::ReadSize(value);
        if (s.cx > 0 && s.cy > 0) {
            minInfo_ = s;
        }
    } else if (name == L"maxinfo") {
        const UiSize s = UiValue::ReadSize(value);
        if (s.cx > 0 && s.cy > 0) {
            maxInfo_ = s;
        }
    } else if (name == L"showdirty") {
        showDirty_ = UiValue::ReadBool(value);
    } else if (name == L"noactivate") {
        noActivate_ = UiValue::ReadBool(value);
    } else if (name == L"opacity") {
        SetOpacity(static_cast<BYTE>(std::clamp(UiValue::ReadInt(value), 0, 255)));
    } else if (name == L"layeredopacity") {
        SetLayeredOpacity(static_cast<BYTE>(std::clamp(UiValue::ReadInt(value), 0, 255)));
    } else if (name == L"layeredimage") {
        SetLayeredImage(value);
    } else if (name == L"disabledfontcolor") {
        disabledFontColor_ = UiValue::ReadColor(value);
    } else if (name == L"defaultfontcolor") {
        defaultFontColor_ = UiValue::ReadColor(value);
    } else if (name == L"linkfontcolor") {
        linkFontColor_ = UiValue::ReadColor(value);
    } else if (name == L"linkhoverfontcolor") {
        linkHoverFontColor_ = UiValue::ReadColor(value);
    } else if (name == L"selectedcolor") {
        selectedColor_ = UiValue::ReadColor(value);
    } else {
        customAttributes_[name] = value;
    }
}

std::wstring CWindowHostUI::GetWindowCustomAttribute(const std::wstring& name) const
{
    auto it = customAttributes_.find(name);
    return it == customAttributes_.end() ? std::wstring() : it->second;
}

void CWindowHostUI::SetHsl(bool enabled, int hue, int saturation, int lightness)
{
    hslEnabled_ = enabled;
    hue_ = std::clamp(hue, 0, 360);
    saturation_ = std::clamp(saturation, 0, 200);
    lightness_ = std::clamp(lightness, 0, 200);
    for (auto& [name, image] : images_) {
        if (!image->original.empty() || enabled) {
            if (!image->original.empty()) {
                CUIRender::AdjustImageHsl(*image, enabled ? hue_ : 180, enabled ? saturation_ : 100,
                                          enabled ? lightness_ : 100);
            }
        }
    }
    if (root_) {
        root_->Repaint();
    }
}

uint32_t CWindowHostUI::AdjustHsl(uint32_t color) const
{
    return hslEnabled_ ? UiImageOps::AdjustColorHsl(color, hue_, saturation_, lightness_) : color;
}

// Fonts.

HFONT CWindowHostUI::AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                             bool shared)
{
    UiFontInfo info = MakeFont(windowDc_, face, size, bold, underline, italic);
    if (!info.font) {
        return nullptr;
    }
    // A replaced font goes when nothing holds it any more.
    (shared ? SharedFonts() : fonts_)[id] = info;
    return info.font;
}

void CWindowHostUI::SetDefaultFont(const std::wstring& face, int size, bool bold, bool underline, bool italic,
                                   bool shared)
{
    UiFontInfo info = MakeFont(windowDc_, face, size, bold, underline, italic);
    if (!info.font) {
        return;
    }
    defaultFont_ = info;
    if (shared) {
        SharedDefaultFont() = info;  // for the windows made from now on
    }
}

HFONT CWindowHostUI::GetFont(int id)
{
    return GetFontInfo(id).font;
}

const UiFontInfo& CWindowHostUI::GetFontInfo(int id)
{
    auto it = fonts_.find(id);
    if (it != fonts_.end()) {
        return it->second;
    }
    auto shared = SharedFonts().find(id);
    return shared == SharedFonts().end() ? defaultFont_ : shared->second;
}

int CWindowHostUI::FindOrAddFont(const std::wstring& face, int size, bool bold, bool underline, bool italic)
{
    for (const auto& [id, f] : fonts_) {
        if (f.face == face && f.size == size && f.bold == bold && f.underline == underline && f.italic == italic) {
            return id;
        }
    }
    int id = 100000;
    while (fonts_.count(id)) {
        ++id;
    }
    return AddFont(id, face, size, bold, underline, italic) ? id : -1;
}

// Images.

std::shared_ptr<const UiImage> CWindowHostUI::GetImage(const std::wstring& name)
{
    auto it = images_.find(name);
    if (it != images_.end()) {
        return it->second;
    }
    auto shared = SharedImages().find(name);
    return shared == SharedImages().end() ? nullptr : shared->second;
}

std::shared_ptr<const UiImage> CWindowHostUI::GetImageEx(const std::wstring& name, const std::wstring& type,
                                                         bool hasMask, uint32_t mask, bool hsl)
{
    if (auto found = GetImage(name)) {
        return found;
    }
    if (name.empty()) {
        return nullptr;
    }
    std::shared_ptr<UiImage> image = CUIRender::LoadUiImage(name, type, hasMask, mask);
    if (!image) {
        return nullptr;
    }
    if (hsl) {
        const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
        image->original.assign(image->pixels, image->pixels + count);
        if (hslEnabled_) {
            CUIRender::AdjustImageHsl(*image, hue_, saturation_, lightness_);
        }
    }
    images_[name] = image;
    return image;
}

std::shared_ptr<const UiImage> CWindowHostUI::AddImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                       uint32_t mask, bool shared)
{
    if (name.empty()) {
        return nullptr;
    }
    std::shared_ptr<UiImage> image = CUIRender::LoadUiImage(name, type, hasMask, mask);
    if (!image) {
        return nullptr;
    }
    // Whoever draws the previous image keeps it until they let go.
    (shared ? SharedImages() : images_)[name] = image;
    return image;
}

void CWindowHostUI::RemoveAllImages()
{
    images_.clear();
}

namespace {

// Default lists are kept by element name, which the builder compares ignoring case.
std::wstring ElementKey(const std::wstring& name)
{
    std::wstring key = name;
    for (wchar_t& c : key) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return key;
}

}  // namespace

void CWindowHostUI::AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list)
{
    defaultAttributes_[ElementKey(controlName)] = list;
}

std::wstring CWindowHostUI::GetDefaultAttributeList(const std::wstring& controlName) const
{
    auto it = defaultAttributes_.find(ElementKey(controlName));
    return it == defaultAttributes_.end() ? std::wstring() : it->second;
}

// Input.

void CWindowHostUI::SendEvent(CControlUI* control, int kind, WPARAM wParam, LPARAM lParam, WORD keyState, wchar_t ch,
                              CControlUI* sender)
{
    if (!control) {
        return;
    }
    UiEvent event;
    event.kind = kind;
    event.sender = sender ? sender : control;
    event.timestamp = GetTickCount();
    event.ptMouse = lastMouse_;
    event.chKey = ch;
    event.keyState = keyState;
    event.wParam = wParam;
    event.lParam = lParam;
    control->DispatchEvent(event);
}

namespace {

WORD KeyState()
{
    WORD state = 0;
    if (GetKeyState(VK_CONTROL) < 0) {
        state |= kUiKeyControl;
    }
    if (GetKeyState(VK_RBUTTON) < 0) {
        state |= kUiKeyRButton;
    }
    if (GetKeyState(VK_LBUTTON) < 0) {
        state |= kUiKeyLButton;
    }
    if (GetKeyState(VK_SHIFT) < 0) {
        state |= kUiKeyShift;
    }
    if (GetKeyState(VK_MENU) < 0) {
        state |= kUiKeyAlt;
    }
    return state;
}

UiPoint PointFrom(LPARAM lParam)
{
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

void CWindowHostUI::ShowToolTip(CControlUI* control)
{
    const std::wstring text = UiStrings::ReplaceTokens(control->GetToolTip());
    if (text.empty()) {
        return;
    }
    tooltipText_ = text;
    toolInfo_ = TOOLINFOW{};
    toolInfo_.cbSize = TTTOOLINFOW_V1_SIZE;
    toolInfo_.uFlags = TTF_IDISHWND;
    toolInfo_.hwnd = window_;
    toolInfo_.uId = reinterpret_cast<UINT_PTR>(window_);
    toolInfo_.hinst = instance_;
    toolInfo_.lpszText = tooltipText_.data();
    toolInfo_.rect = ToRECT(control->GetPos());
    if (!tooltip_) {
        tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
        if (!tooltip_) {
            return;
        }
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
        hoverTime_ = static_cast<UINT>(SendMessageW(tooltip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    }
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
    SendMessageW(tooltip_, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&toolInfo_));
}

void CWindowHostUI::HideToolTip()
{
    if (tooltip_) {
        SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&toolInfo_));
    }
}

CControlUI* CWindowHostUI::FindShortcut(wchar_t ch) const
{
    if (!root_) {
        return nullptr;
    }
    ShortcutSearch search{static_cast<wchar_t>(towupper(ch))};
    return root_->SearchTree(FindControlFromShortcut, &search, kUiFindEnabled | kUiFindMeFirst | kUiFindTopFirst);
}

bool CWindowHostUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!window_) {
        return false;
    }
    result = 0;
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
        lastMouse_ = PointFrom(lParam);
        break;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window_, &pt);
        lastMouse_ = {pt.x, pt.y};
        break;
    }
    default:
        break;
    }
    const auto filters = messageFilters_;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT r = filter->FilterMessage(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    if (layered_) {
        switch (msg) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            return true;
        case WM_NCACTIVATE:
            if (!IsIconic(window_)) {
                result = wParam == 0;
                return true;
            }
            break;
        default:
            break;
        }
    }
    switch (msg) {
    case kUiMsgAsyncNotify:
        DrainAsyncNotifications();
        return true;
    case WM_CLOSE: {
        if (hover_) {
            SendEvent(hover_, UiEv::MouseLeave);
        }
        if (pressed_) {
            SendEvent(pressed_, UiEv::ButtonUp);
        }
        SetFocus(nullptr);
        if (GetActiveWindow() == window_) {
            HWND owner = GetWindow(window_, GW_OWNER);
            if (GetWindowLongW(window_, GWL_STYLE) & WS_CHILD) {
                owner = GetParent(window_);
            }
            if (owner) {
                ::SetFocus(owner);
            }
        }
        if (tooltip_) {
            DestroyWindow(tooltip_);
            tooltip_ = nullptr;
        }
        return false;
    }
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT:
        OnPaint();
        return true;
    case WM_PRINTCLIENT: {
        if (!root_) {
            return false;
        }
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int saved = SaveDC(dc);
        root_->PaintClipped(dc, ClientRect(), nullptr);
        RestoreDC(dc, saved);
        if (lParam & PRF_CHILDREN) {
            for (const auto& entry : nativeWindows_) {
                RECT rc{};
                GetWindowRect(entry.second, &rc);
                MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rc), 2);
                const int childSaved = SaveDC(dc);
                SetWindowOrgEx(dc, -rc.left, -rc.top, nullptr);
                SendMessageW(entry.second, WM_PRINT, wParam, lParam | PRF_NONCLIENT);
                RestoreDC(dc, childSaved);
            }
        }
        return false;
    }
    case WM_SIZE:
        if (focus_) {
            SendEvent(focus_, UiEv::WindowSize);
        }
        if (root_) {
            root_->MarkDirty();
        }
        if (layered_) {
            Invalidate();
        }
        return true;
    case WM_TIMER: {
        if (wParam == kUiLayeredTimerId) {
            if (layered_ && !layeredUpdate_.IsEmpty() && !IsIconic(window_)) {
                OnPaint();
            }
            return false;
        }
        const UINT id = static_cast<UINT>(LOWORD(wParam));
        for (const TimerInfo& t : timers_) {
            if (t.window == window_ && t.nativeId == id && !t.killed) {
                SendEvent(t.control, UiEv::Timer, t.localId, lParam);
                break;
            }
        }
        return false;
    }
    case WM_MOUSEMOVE: {
        if (!mouseTracking_) {
            TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, window_, hoverTime_};
            TrackMouseEvent(&tme);
            mouseTracking_ = true;
        }
        CControlUI* hit = captured_ ? hover_ : FindControl(lastMouse_);
        if (hit && hit->GetManager() != this) {
            hit = nullptr;
        }
        if (!captured_) {
            if (hit != hover_ && hover_) {
                CControlUI* previous = hover_;
                const auto leaveList = leaveList_;
                for (CControlUI* c : leaveList) {
                    if (std::find(leaveList_.begin(), leaveList_.end(), c) != leaveList_.end()) {
                        SendEvent(c, UiEv::MouseLeave, 0, 0, 0, 0, previous);
                    }
                }
                if (hover_ == previous) {
                    SendEvent(previous, UiEv::MouseLeave);
                }
                HideToolTip();
                hover_ = nullptr;
            }
            if (hit && hit != hover_) {
                SendEvent(hit, UiEv::MouseEnter);
                hover_ = hit;
            }
        }
        if (pressed_) {
            SendEvent(pressed_, UiEv::MouseMove, 0, 0, KeyState());
        } else if (hover_) {
            SendEvent(hover_, UiEv::MouseMove, 0, 0, KeyState());
        }
        return false;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!noActivate_) {
            ::SetFocus(window_);
        }
        CControlUI* hit = FindControl(lastMouse_);
        if (!hit || hit->GetManager() != this) {
            return false;
        }
        pressed_ = hit;
        SetFocus(hit);
        SetCapture();
        SendEvent(hit, msg == WM_LBUTTONDOWN ? UiEv::ButtonDown : UiEv::DblClick, wParam, lParam,
                  static_cast<WORD>(wParam));
        return false;
    }
    case WM_LBUTTONUP: {
        if (!pressed_) {
            return false;
        }
        ReleaseCapture();
        CControlUI* pressed = pressed_;
        pressed_ = nullptr;
        SendEvent(pressed, UiEv::ButtonUp, wParam, lParam, static_cast<WORD>(wParam));
        return false;
    }
    case WM_RBUTTONDOWN: {
        if (!noActivate_) {
            ::SetFocus(window_);
        }
        CControlUI* hit = FindControl(lastMouse_);
        if (!hit || hit->GetManager() != this) {
            return false;
        }
        SetFocus(hit);
        SendEvent(hit, UiEv::RButtonDown, wParam, lParam, static_cast<WORD>(wParam));
        pressed_ = hit;
        return false;
    }
    case WM_CONTEXTMENU: {
        if (pressed_) {
            CControlUI* pressed = pressed_;
            pressed_ = nullptr;
            SendEvent(pressed, UiEv::ContextMenu, wParam, reinterpret_cast<LPARAM>(pressed));
        }
        return false;
    }
    case WM_MOUSEWHEEL: {
        CControlUI* hit = FindControl(lastMouse_);
        if (!hit || hit->GetManager() != this) {
            return false;
        }
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        SendEvent(hit, UiEv::ScrollWheel, delta < 0 ? 1 : 0, lParam);
        SendMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(lastMouse_.x, lastMouse_.y));
        return false;
    }
    case WM_SETCURSOR: {
        if (LOWORD(lParam) != HTCLIENT) {
            return false;
        }
        if (captured_) {
            return true;
        }
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(window_, &pt);
        CControlUI* hit = FindControl(UiPoint{pt.x, pt.y});
        if (!hit || (hit->GetControlFlags() & kUiFlagSetCursor) == 0) {
            return false;
        }
        SendEvent(hit, UiEv::SetCursor, wParam, lParam);
        return true;
    }
    case WM_MOUSEHOVER: {
        mouseTracking_ = false;
        const UiPoint pt = PointFrom(lParam);
        CControlUI* hit = FindControl(pt);
        if (!hit) {
            return true;
        }
        if (hover_) {
            SendEvent(hover_, UiEv::MouseHover, wParam, lParam);
        }
        ShowToolTip(hit);
        return true;
    }
    case WM_MOUSELEAVE: {
        HideToolTip();
        if (mouseTracking_) {
            POINT pt{};
            GetCursorPos(&pt);
            const LRESULT area = SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
            ScreenToClient(window_, &pt);
            if (!IsIconic(window_) && GetActiveWindow() == window_ && area == HTCLIENT) {
                SendMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
            } else {
                SendMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
            }
        }
        mouseTracking_ = false;
        return false;
    }
    case WM_KEYDOWN:
        if (focus_) {
            keyDown_ = focus_;
            SendEvent(focus_, UiEv::KeyDown, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_KEYUP:
        if (keyDown_) {
            CControlUI* control = keyDown_;
            keyDown_ = nullptr;
            SendEvent(control, UiEv::KeyUp, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_CHAR:
        if (focus_) {
            SendEvent(focus_, UiEv::Char, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_KILLFOCUS: {
        HWND gaining = reinterpret_cast<HWND>(wParam);
        for (const auto& entry : nativeWindows_) {
            if (entry.second == gaining) {
                SetFocus(entry.first, false);
                break;
            }
        }
        return false;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (minInfo_.cx > 0) {
            info->ptMinTrackSize.x = minInfo_.cx;
        }
        if (minInfo_.cy > 0) {
            info->ptMinTrackSize.y = minInfo_.cy;
        }
        if (maxInfo_.cx > 0) {
            info->ptMaxTrackSize.x = maxInfo_.cx;
        }
        if (maxInfo_.cy > 0) {
            info->ptMaxTrackSize.y = maxInfo_.cy;
        }
        return false;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        HWND child = nullptr;
        if (msg == WM_COMMAND) {
            child = reinterpret_cast<HWND>(lParam);
        } else if (msg == WM_NOTIFY) {
            child = reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
        } else {
            child = reinterpret_cast<HWND>(lParam);
        }
        if (!child) {
            return false;
        }
        for (const auto& entry : nativeWindows_) {
            if (entry.second == child) {
                result = SendMessageW(child, msg + 0x2000, wParam, lParam);  // reflected
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

bool CWindowHostUI::PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const auto filters = preMessageFilters_;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT r = filter->FilterMessage(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            if (focus_ && focus_->IsVisible() && focus_->IsEnabled() &&
                focus_->ClassTag().find(L"RichEdit") != std::wstring::npos &&
                focus_->GetCustomAttribute(L"wanttab") == L"true") {
                return false;
            }
            SetNextTabControl(GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        return false;
    case WM_SYSKEYDOWN:
        if (focus_) {
            SendEvent(focus_, UiEv::SysKey, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_SYSCHAR: {
        CControlUI* control = FindShortcut(static_cast<wchar_t>(wParam));
        if (!control) {
            return false;
        }
        control->SetFocus();
        control->Trigger();
        return true;
    }
    default:
        return false;
    }
}

bool CWindowHostUI::TranslateMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd) {
        return false;
    }
    const auto hosts = AllHosts();
    const bool child = (GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0;
    if (!child) {
        for (CWindowHostUI* host : hosts) {
            if (host->window_ != msg->hwnd) {
                continue;
            }
            for (ITranslateAccelerator* t : host->translators_) {
                if (t->TranslateAccelerator(const_cast<MSG*>(msg)) == 0) {
                    return true;
                }
            }
            LRESULT r = 0;
            return host->PreMessageHandler(msg->message, msg->wParam, msg->lParam, r);
        }
        return false;
    }
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
        CWindowHostUI* host = *it;
        for (HWND w = msg->hwnd; w; w = GetParent(w)) {
            if (w != host->window_) {
                continue;
            }
            for (ITranslateAccelerator* t : host->translators_) {
                if (t->TranslateAccelerator(const_cast<MSG*>(msg)) == 0) {
                    return true;
                }
            }
            LRESULT r = 0;
            host->PreMessageHandler(msg->message, msg->wParam, msg->lParam, r);
            break;
        }
    }
    return false;
}
