// TTrayIcon: the notification-area icon.
#include "Controls.h"

#include <algorithm>

#include "ScreenDpi.h"
#include "WinText.h"

namespace grinpad {

TTrayIcon::TTrayIcon(TForm& owner) : owner_(owner) {
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    // The form loads its tray icons again when its DPI changes.
    owner_.trayIcons_.push_back(this);
}

namespace {
TTrayIcon::TShellNotify& ShellNotify() {
    static TTrayIcon::TShellNotify notify;
    return notify;
}
}  // namespace

void TTrayIcon::SetShellNotify(TShellNotify notify) { ShellNotify() = std::move(notify); }

TTrayIcon::~TTrayIcon() {
    RemoveFromShell();
    std::erase(owner_.trayIcons_, this);
    if (loadedIcon_) DestroyIcon(loadedIcon_);
}

void TTrayIcon::RemoveFromShell() {
    if (shown_) Update(NIM_DELETE);
}

void TTrayIcon::Update(DWORD action) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    // The shell knows the icon by the window it was added with and its number.
    data.hWnd = action == NIM_ADD || !addedWith_ ? owner_.Handle() : addedWith_;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = CallbackMessage;
    data.hIcon = icon_;
    const std::wstring tip = Widen(hint_).substr(0, std::size(data.szTip) - 1);
    tip.copy(data.szTip, tip.size());
    const BOOL ok = ShellNotify() ? ShellNotify()(action, data) : Shell_NotifyIconW(action, &data);
    if (action == NIM_ADD) {
        shown_ = ok != FALSE;
        addedWith_ = shown_ ? data.hWnd : nullptr;
    }
    if (action == NIM_DELETE) {
        shown_ = false;
        addedWith_ = nullptr;
    }
}

// The shell is told only what changes: each call waits for the notification area.
void TTrayIcon::SetHint(std::string_view hint) {
    if (hint == hint_) return;
    hint_ = std::string(hint);
    if (shown_) Update(NIM_MODIFY);
}

void TTrayIcon::SetIcon(HICON icon) {
    if (icon == icon_) return;
    icon_ = icon;
    iconResource_ = 0;  // the caller's own icon, kept as it is
    if (shown_) Update(NIM_MODIFY);
    if (loadedIcon_) DestroyIcon(loadedIcon_);
    loadedIcon_ = nullptr;
}

void TTrayIcon::SetIconResource(int resourceId) {
    if (resourceId == iconResource_ && icon_) return;
    iconResource_ = resourceId;
    ReloadIcon();
}

void TTrayIcon::LoadIconResource() {
    if (!iconResource_) return;
    // At the system's DPI the program's own small icon (LoadIconMetric); at another, the icon
    // drawn for that DPI's small-icon size.
    HICON loaded = nullptr;
    const int size = SystemMetricForDpi(SM_CXSMICON, owner_.Dpi());
    if (iconResource_ == kProgramIconId && size == GetSystemMetrics(SM_CXSMICON)) {
        icon_ = ProgramIcon(true);
    } else {
        loaded = LoadIconAtSize(GetModuleHandleW(nullptr), iconResource_, size);
        if (!loaded) return;  // the one shown stays
        icon_ = loaded;
    }
    if (loadedIcon_) DestroyIcon(loadedIcon_);
    loadedIcon_ = loaded;
}

void TTrayIcon::ReloadIcon() {
    if (!iconResource_) return;
    const HICON before = icon_;
    LoadIconResource();
    if (shown_ && icon_ != before) Update(NIM_MODIFY);
}

void TTrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    if (visible && !shown_) Update(NIM_ADD);
    if (!visible && shown_) Update(NIM_DELETE);
}

bool TTrayIcon::HandleMessage(UINT msg, WPARAM, LPARAM lParam) {
    if (msg == CallbackMessage) {
        if (LOWORD(lParam) == WM_LBUTTONUP && OnClick) OnClick(this);
        return true;
    }
    if (taskbarCreated_ && msg == taskbarCreated_) {
        // The shell restarted: put the icon back, loaded for the notification area as it is now.
        shown_ = false;
        LoadIconResource();
        if (visible_) Update(NIM_ADD);
        return true;
    }
    return false;
}

}  // namespace grinpad
