// TForm: the top-level window, its position, state, shortcuts and the session's end.
#include "Controls.h"

#include <algorithm>

#include "Dialogs.h"
#include "ScreenDpi.h"
#include "ScreenScale.h"
#include "StartupProfile.h"

namespace grinpad {

TForm::TForm() : TControl(nullptr) {
    bounds_ = {CW_USEDEFAULT, CW_USEDEFAULT, 400, 300};
    SetWindowClass(nullptr, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    // The form's own window comes with it; its children's wait until it is first shown.
    Handle();
    dpi_ = WindowDpi(Handle());
    UpdateIcons();
}

TForm::TForm(DWORD style, std::string_view caption, int left, int top, int clientWidth, int clientHeight)
    : TControl(nullptr) {
    SetWindowClass(nullptr, (style & ~static_cast<DWORD>(WS_VISIBLE)) | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    // Made for the system's DPI; a window that Windows puts on a screen of another DPI takes
    // the design scaled for that one at once.
    const auto place = [&](int dpi) {
        const RECT client{0, 0, ScaleForDpi(std::max(0, clientWidth), dpi), ScaleForDpi(std::max(0, clientHeight), dpi)};
        const RECT frame = WindowRectForDpi(client, style, WS_EX_CONTROLPARENT, dpi);
        return TRect{ScaleForDpi(left, dpi), ScaleForDpi(top, dpi), frame.right - frame.left, frame.bottom - frame.top};
    };
    dpi_ = SystemDpi();
    bounds_ = place(dpi_);
    SetCaption(caption);
    Handle();
    if (const int dpi = WindowDpi(Handle()); dpi != dpi_) {
        dpi_ = dpi;
        bounds_ = place(dpi);
        SetWindowPos(Handle(), nullptr, bounds_.Left, bounds_.Top, bounds_.Width, bounds_.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateIcons();
}

TForm::~TForm() {
    destroying_ = true;
    DestroyHandle();
    if (bigIcon_) DestroyIcon(bigIcon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

void TForm::UpdateIcons() {
    HWND hwnd = Handle();
    if (!hwnd) return;
    HICON big = nullptr, small = nullptr;
    // At the system's DPI the class's icons are the right ones.
    if (dpi_ != SystemDpi()) {
        HINSTANCE module = GetModuleHandleW(nullptr);
        big = LoadIconAtSize(module, kProgramIconId, SystemMetricForDpi(SM_CXICON, dpi_));
        small = LoadIconAtSize(module, kProgramIconId, SystemMetricForDpi(SM_CXSMICON, dpi_));
    }
    if (!big && !small && !bigIcon_ && !smallIcon_) return;
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big ? big : ProgramIcon(false)));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small ? small : ProgramIcon(true)));
    if (bigIcon_) DestroyIcon(bigIcon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
    bigIcon_ = big;
    smallIcon_ = small;
}

void TForm::ChangeDpi(int dpi, const RECT* suggested) {
    if (dpi <= 0 || !Handle()) return;
    if (dpi != dpi_) {
        dpi_ = dpi;
        // Every control takes its font and designed bounds for the new DPI first; the window's
        // new size then lays them out (and snaps, where the program does) by the new sizes.
        ApplyDpi();
        UpdateIcons();
        for (TTrayIcon* icon : trayIcons_) icon->ReloadIcon();
    }
    if (suggested)
        SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    Realign();
    if (OnDpiChanged) OnDpiChanged(this);
}

namespace {
RECT FrameInsets(HWND hwnd, int dpi) {
    return WindowRectForDpi(RECT{0, 0, 0, 0}, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                            static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), dpi);
    // left and top negative, right and bottom positive
}

// The window's rectangle on screen in its normal (restored) state, also while it is
// minimised, maximised or hidden in the tray.
RECT NormalWindowRect(HWND hwnd) {
    RECT r{};
    if (!IsIconic(hwnd) && !IsZoomed(hwnd)) {
        GetWindowRect(hwnd, &r);
        return r;
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(hwnd, &wp);
    r = wp.rcNormalPosition;
    // The placement is in work-area coordinates; move it to screen coordinates.
    if (HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST)) {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        if (GetMonitorInfoW(monitor, &mi)) OffsetRect(&r, mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top);
    }
    return r;
}

void SetNormalWindowRect(HWND hwnd, const RECT& r) {
    if (!IsIconic(hwnd) && !IsZoomed(hwnd)) {
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        return;
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(hwnd, &wp);
    RECT placed = r;
    if (HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST)) {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        if (GetMonitorInfoW(monitor, &mi)) OffsetRect(&placed, mi.rcMonitor.left - mi.rcWork.left, mi.rcMonitor.top - mi.rcWork.top);
    }
    wp.rcNormalPosition = placed;
    wp.flags = 0;
    wp.showCmd = IsWindowVisible(hwnd) ? (IsIconic(hwnd) ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED) : SW_HIDE;
    SetWindowPlacement(hwnd, &wp);
}
}  // namespace

int TForm::Left() const { return NormalWindowRect(Handle()).left; }
int TForm::Top() const { return NormalWindowRect(Handle()).top; }

int TForm::Width() const {
    const RECT r = NormalWindowRect(Handle());
    const RECT f = FrameInsets(Handle(), Dpi());
    return (r.right - r.left) - (f.right - f.left);
}

int TForm::Height() const {
    const RECT r = NormalWindowRect(Handle());
    const RECT f = FrameInsets(Handle(), Dpi());
    return (r.bottom - r.top) - (f.bottom - f.top);
}

void TForm::SetLeft(int v) {
    RECT r = NormalWindowRect(Handle());
    OffsetRect(&r, v - r.left, 0);
    SetNormalWindowRect(Handle(), r);
}

void TForm::SetTop(int v) {
    RECT r = NormalWindowRect(Handle());
    OffsetRect(&r, 0, v - r.top);
    SetNormalWindowRect(Handle(), r);
}

void TForm::SetWidth(int v) { SetClientSize(v, Height()); }
void TForm::SetHeight(int v) { SetClientSize(Width(), v); }

void TForm::SetClientSize(int width, int height) {
    RECT r = NormalWindowRect(Handle());
    const RECT f = FrameInsets(Handle(), Dpi());
    r.right = r.left + std::max(0, width) + (f.right - f.left);
    r.bottom = r.top + std::max(0, height) + (f.bottom - f.top);
    SetNormalWindowRect(Handle(), r);
}

int TForm::LeftAt96() const { return UnscaleFromDpi(Left(), Dpi()); }
int TForm::TopAt96() const { return UnscaleFromDpi(Top(), Dpi()); }
int TForm::WidthAt96() const { return UnscaleFromDpi(Width(), Dpi()); }
int TForm::HeightAt96() const { return UnscaleFromDpi(Height(), Dpi()); }
void TForm::SetLeftAt96(int v) { SetLeft(Scaled(v)); }
void TForm::SetTopAt96(int v) { SetTop(Scaled(v)); }
void TForm::SetWidthAt96(int v) { SetWidth(Scaled(v)); }
void TForm::SetHeightAt96(int v) { SetHeight(Scaled(v)); }

void TForm::SetBoundsAt96(int left, int top, int width, int height) {
    const RECT f = FrameInsets(Handle(), Dpi());
    RECT r{Scaled(left), Scaled(top), 0, 0};
    r.right = r.left + std::max(0, Scaled(width)) + (f.right - f.left);
    r.bottom = r.top + std::max(0, Scaled(height)) + (f.bottom - f.top);
    SetNormalWindowRect(Handle(), r);
}

TWindowState TForm::WindowState() const {
    if (IsIconic(Handle())) return TWindowState::wsMinimized;
    if (IsZoomed(Handle())) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
    HWND hwnd = Handle();
    if (!IsWindowVisible(hwnd)) {
        // A hidden window keeps hidden; the state applies when it is shown. One that is to be
        // shown in its normal state, and is in it, needs nothing more.
        pendingState_ = state;
        if (state == TWindowState::wsNormal && !IsIconic(hwnd) && !IsZoomed(hwnd)) return;
        WINDOWPLACEMENT wp{};
        wp.length = sizeof(wp);
        GetWindowPlacement(hwnd, &wp);
        wp.showCmd = SW_HIDE;
        wp.flags = state == TWindowState::wsMaximized ? WPF_RESTORETOMAXIMIZED : 0;
        SetWindowPlacement(hwnd, &wp);
        return;
    }
    switch (state) {
    case TWindowState::wsMinimized: ShowWindow(hwnd, SW_MINIMIZE); break;
    case TWindowState::wsMaximized:
    case TWindowState::wsFullScreen: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case TWindowState::wsNormal:
        if (IsIconic(hwnd) || IsZoomed(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        break;
    }
}

void TForm::SetFormStyle(TFormStyle style) {
    formStyle_ = style;
    SetWindowPos(Handle(), style == TFormStyle::fsSystemStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Show() {
    HWND hwnd = Handle();
    if (!IsWindowVisible(hwnd)) {
        int cmd = SW_SHOWNORMAL;
        if (pendingState_ == TWindowState::wsMaximized) cmd = SW_SHOWMAXIMIZED;
        else if (pendingState_ == TWindowState::wsMinimized) cmd = SW_SHOWMINIMIZED;
        else if (!IsIconic(hwnd) && IsZoomed(hwnd)) cmd = SW_SHOWMAXIMIZED;
        if (cmd == SW_SHOWNORMAL && !SubtreeMade()) {
            // Shown at the size it has: its children are made and laid out, and its resize
            // handler has its say, while it is still hidden, so that the show itself changes
            // nothing of it and the window is laid out once.
            CreateChildHandles();
            if (OnResize) OnResize(this);
            profile::Mark("the rest of what the form shows made");
        }
        showing_ = true;
        ShowWindow(hwnd, cmd);
        showing_ = false;
        profile::Mark("window shown (its first size taken)");
    } else if (IsIconic(hwnd) && pendingState_ != TWindowState::wsMinimized) {
        ShowWindow(hwnd, SW_RESTORE);
    }
    // The children's windows, made once the window has taken the size its first show gives
    // it (a resize handler may change it then) and before anything is painted; made here
    // rather than inside the show, so that a window that cannot be made is the caller's error.
    if (!SubtreeMade()) {
        CreateChildHandles();
        profile::Mark("the rest of what the form shows made");
    }
    pendingState_ = TWindowState::wsNormal;
    if (formStyle_ == TFormStyle::fsSystemStayOnTop)
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // In front with the keyboard; where Windows refuses that, on top of the others at least.
    if (!SetForegroundWindow(hwnd)) BringWindowToTop(hwnd);
}

void TForm::PrepareHidden() {
    HWND hwnd = Handle();
    if (IsWindowVisible(hwnd) || SubtreeMade() || IsIconic(hwnd) || IsZoomed(hwnd)) return;
    CreateChildHandles();
    if (OnResize) OnResize(this);
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

bool TForm::IsShortCut(const MSG& msg) {
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    const TShortCutEvent& event = down ? OnShortCut : OnShortCutRelease;
    if ((!down && !up) || !event) return false;
    if (!Handle() || (msg.hwnd != Handle() && !IsChild(Handle(), msg.hwnd))) return false;
    bool handled = false;
    event(static_cast<WORD>(msg.wParam), KeyboardShiftState(), handled);
    return handled;
}

TControl* TForm::ActiveControl() const {
    HWND focus = GetFocus();
    if (!focus || !IsChild(Handle(), focus)) focus = lastFocus_;
    if (!focus || !IsChild(Handle(), focus)) return nullptr;
    return FromHandle(focus);
}

void TForm::SetActiveControl(TControl* control) {
    HWND target = control ? control->Handle() : nullptr;
    if (!target || !IsChild(Handle(), target)) return;
    if (GetActiveWindow() == Handle())
        ::SetFocus(target);
    else
        lastFocus_ = target;
}

void TForm::RaiseAboveTopmost() {
    // Only a window of another that is on screen above it can cover it: a window just brought
    // to the front has none but topmost ones above it. Without one it is above every window
    // already, and the change of band (a round trip to the window system) is left out.
    HWND hwnd = Handle();
    for (HWND above = GetWindow(hwnd, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (IsWindowVisible(above) && GetAncestor(above, GA_ROOTOWNER) != hwnd) {
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return;
        }
    }
}

void TForm::EndRaise(HWND below) {
    HWND hwnd = Handle();
    constexpr UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (formStyle_ == TFormStyle::fsSystemStayOnTop) {
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
        return;
    }
    // Placed after a window that is not on top, a window stops being on top itself, and
    // stays behind the window the user went to.
    if (below && below != hwnd && IsWindow(below) && !(GetWindowLongPtrW(below, GWL_EXSTYLE) & WS_EX_TOPMOST))
        SetWindowPos(hwnd, below, 0, 0, 0, 0, flags);
    if (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

void TForm::Close() {
    if (!Handle()) return;
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (canClose && Handle()) DestroyWindow(Handle());
}

bool TForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (OnAppMessage && (msg >= WM_APP || msg == WM_COPYDATA)) {
        if (OnAppMessage(msg, wParam, lParam, result)) return true;
    }
    switch (msg) {
    case WM_WINDOWPOSCHANGED:
        // Shown by any other way than Show: the children's windows are made as soon as the
        // window is on screen, before anything of it is painted.
        if (!(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)) return false;
        result = DefaultHandling(msg, wParam, lParam);
        if (!showing_) CreateChildHandles();
        return true;
    case WM_SIZE: {
        const TWindowState state = wParam == SIZE_MINIMIZED   ? TWindowState::wsMinimized
                                   : wParam == SIZE_MAXIMIZED ? TWindowState::wsMaximized
                                                              : TWindowState::wsNormal;
        if (wParam != SIZE_MINIMIZED && OnResize) OnResize(this);
        if (state != lastState_) {
            lastState_ = state;
            if (OnWindowStateChange) OnWindowStateChange(this);
        }
        result = 0;
        return true;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(Handle(), &ps);
        EndPaint(Handle(), &ps);
        if (OnPaint) OnPaint(this);
        result = 0;
        return true;
    }
    case WM_CLOSE:
        Close();
        result = 0;
        return true;
    case WM_QUERYENDSESSION: {
        // Windows is ending the session: nothing here may ask the user anything, and a
        // failure (of saving, say) never holds the session up. It is only recorded.
        SetSessionEnding(true);
        bool cancel = false;
        try {
            if (OnQueryEndSession) OnQueryEndSession(cancel);
        } catch (const std::exception& e) {
            RecordError(e);
            cancel = false;
        }
        result = cancel ? FALSE : TRUE;
        if (cancel) SetSessionEnding(false);
        return true;
    }
    case WM_ENDSESSION:
        // The session goes on after all when some other program held it up.
        SetSessionEnding(wParam != FALSE);
        // A session end that closes applications (an installer replacing the program's files,
        // or Windows' restart manager) ends the program without a question; a log-off or
        // shut-down leaves it to Windows.
        if (wParam && (lParam & ENDSESSION_CLOSEAPP) && Handle()) DestroyWindow(Handle());
        result = 0;
        return true;
    case WM_DESTROY: {
        const bool endsProgram = MainFormSlot() == this && !destroying_;
        if (OnHandleDestroying) OnHandleDestroying(this);
        try {
            if (OnDestroy) OnDestroy(this);
        } catch (const std::exception& e) {
            // Shown like any handler's error, and the program still ends: the quit
            // message is posted only after the box has been answered, since a pending
            // quit message would close the box at once.
            if (!endsProgram) throw;
            ShowException(e);
        }
        if (endsProgram) PostQuitMessage(0);
        result = 0;
        return true;
    }
    case WM_GETMINMAXINFO:
        return false;
    case WM_DPICHANGED:
        ChangeDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        result = 0;
        return true;
    case WM_HOTKEY:
        if (OnHotKey) OnHotKey(static_cast<int>(wParam));
        result = 0;
        return true;
    case WM_ACTIVATEAPP:
        if (!wParam && OnDeactivate) OnDeactivate(this);
        return false;
    case WM_ACTIVATE:
        // As a dialog does: the control that had the focus gets it back when the window is
        // activated again. The first time the window itself takes it, and Tab moves on.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
            return false;
        }
        if (HIWORD(wParam) || !RestoreFocus()) return false;  // minimised, or nothing to restore
        result = 0;
        return true;
    case WM_SETFOCUS:
        RestoreFocus();
        return false;
    default:
        return false;
    }
}

bool TForm::RestoreFocus() {
    HWND target = lastFocus_;
    if (!target || !IsChild(Handle(), target) || !IsWindowVisible(target) || !IsWindowEnabled(target)) return false;
    ::SetFocus(target);
    return true;
}

}  // namespace grinpad
