#include "Controls.h"

#include <oleacc.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <windowsx.h>
#include <wrl/client.h>

#include <algorithm>
#include <stdexcept>

#include "Application.h"
#include "Dialogs.h"
#include "StartupProfile.h"
#include "WinText.h"

namespace grinpad {

namespace {

constexpr wchar_t kFormClass[] = L"GrinpadForm";
constexpr wchar_t kContainerClass[] = L"GrinpadContainer";
constexpr wchar_t kControlProp[] = L"Grinpad.Control";
constexpr UINT_PTR kSubclassId = 0x47726E70;  // "Grnp"

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The annotation service of the accessibility layer and the properties given through it.
// Defined here: mingw-w64's import library gives the bytes of a thunk for these symbols.
constexpr GUID kClsidAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIidAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kPropIdAccName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID kLiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLiveSettingPolite = 1;
#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
constexpr DWORD EVENT_OBJECT_LIVEREGIONCHANGED = 0x8019;
#endif

// Null where the service is missing (or COM is not initialised on this thread).
Microsoft::WRL::ComPtr<IAccPropServices> AccPropServices() {
    Microsoft::WRL::ComPtr<IAccPropServices> services;
    if (FAILED(CoCreateInstance(kClsidAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIidAccPropServices,
                                reinterpret_cast<void**>(services.GetAddressOf()))))
        return nullptr;
    return services;
}

void ClearAnnotations(HWND hwnd) {
    if (auto services = AccPropServices()) {
        MSAAPROPID props[] = {kPropIdAccName, kLiveSettingProperty};
        services->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 2);
    }
}

TShiftState ShiftFromKeys(WPARAM keys) {
    TShiftState s = 0;
    if (keys & MK_LBUTTON) s |= ssLeft;
    if (keys & MK_RBUTTON) s |= ssRight;
    if (keys & MK_MBUTTON) s |= ssMiddle;
    if (keys & MK_SHIFT) s |= ssShift;
    if (keys & MK_CONTROL) s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

}  // namespace

TShiftState KeyboardShiftState() {
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

namespace {

// Background of the areas inside the page control; plain dialog colour elsewhere.
HBRUSH BackgroundBrush() { return GetSysColorBrush(COLOR_BTNFACE); }

}  // namespace

struct ControlWindowProcs {
    static LRESULT CALLBACK Own(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        TControl* control = nullptr;
        if (msg == WM_NCCREATE) {
            control = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            if (control) control->Attach(hwnd);
        } else {
            control = TControl::FromHandle(hwnd);
        }
        if (!control) return DefWindowProcW(hwnd, msg, wParam, lParam);
        return control->Dispatch(msg, wParam, lParam);
    }

    static LRESULT CALLBACK Sub(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
        auto* control = reinterpret_cast<TControl*>(ref);
        if (!control || control->handle_ != hwnd) return DefSubclassProc(hwnd, msg, wParam, lParam);
        return control->Dispatch(msg, wParam, lParam);
    }

    static void Register() {
        static bool registered = false;
        if (registered) return;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &Own;
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hIcon = Application().Icon();
        wc.hIconSm = Application().SmallIcon();
        wc.lpszClassName = kFormClass;
        RegisterClassExW(&wc);
        wc.hIcon = nullptr;
        wc.hIconSm = nullptr;
        wc.lpszClassName = kContainerClass;
        RegisterClassExW(&wc);
        registered = true;
    }
};

HFONT MessageFont() {
    static HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }();
    return font;
}

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(TControl* parent) : parent_(parent) {
    if (!parent_) return;
    parent_->children_.push_back(this);
    // A new control is not yet made: its parents' subtrees are no longer complete.
    for (TControl* p = parent_; p; p = p->parent_) p->subtreeMade_ = false;
}

TControl::~TControl() {
    if (focusLabel_) focusLabel_->labelFor_ = nullptr;
    if (labelFor_) labelFor_->focusLabel_ = nullptr;
    DestroyHandle();
    if (parent_) parent_->RemoveChild(this);
    for (TControl* child : children_) child->parent_ = nullptr;
    // Dispatches still on the stack (the handler that destroyed this control) see it gone.
    *alive_ = false;
}

void TControl::RemoveChild(TControl* child) { std::erase(children_, child); }

TControl* TControl::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    return static_cast<TControl*>(GetPropW(hwnd, kControlProp));
}

void TControl::Attach(HWND hwnd) {
    handle_ = hwnd;
    SetPropW(hwnd, kControlProp, this);
}

void TControl::SetWindowClass(const wchar_t* className, DWORD style, DWORD exStyle) {
    className_ = className;
    style_ = style & ~static_cast<DWORD>(WS_VISIBLE | WS_DISABLED);
    exStyle_ = exStyle;
    visible_ = (style & WS_VISIBLE) != 0;
}

HWND TControl::Handle() const {
    // Asking for the window is needing it: made now, as every property says, and with it
    // what showing it would make, so that what is read from it is complete. A form's
    // children wait until it is shown.
    auto* self = const_cast<TControl*>(this);
    if (!handle_) self->HandleNeeded();
    if (handle_ && parent_ && !subtreeMade_) self->CreateChildHandles();
    return handle_;
}

bool TControl::HandleNeeded() {
    if (handle_) return true;
    if (windowGone_) return false;
    if (!parent_) {
        CreateWnd();
        return true;
    }
    if (!parent_->HandleNeeded()) return false;
    if (handle_) return true;
    // Aligned siblings share their parent's area: they are made with it, in their order,
    // so that each takes its place from the real sizes of those before it (a status bar's
    // height comes from the system).
    for (TControl* sibling : parent_->children_) {
        if (sibling == this) {
            CreateWnd();
        } else if (sibling->align_ != TAlign::alNone && align_ != TAlign::alNone && !sibling->handle_ &&
                   !sibling->windowGone_ && parent_->MadeWithParent(sibling)) {
            sibling->CreateWnd();
        }
    }
    // Among windows made one by one the tab order (which is the windows' Z order) is set
    // again; a container made with its children sorts them once.
    parent_->SortTabOrder();
    return true;
}

namespace {
// Marks a pass over a control's windows: while it runs, asking the control for its window
// makes no further windows of its subtree (its own code asks, to set its window up).
struct TMakingPass {
    bool& flag;
    bool was;
    explicit TMakingPass(bool& f) : flag(f), was(f) { flag = true; }
    ~TMakingPass() { flag = was; }
};
}  // namespace

void TControl::CreateWnd() {
    TMakingPass pass(makingChildren_);
    DWORD style = style_;
    if (visible_) style |= WS_VISIBLE;
    if (!enabled_) style |= WS_DISABLED;
    if (tabOrderSet_) {
        // Containers are no tab stops themselves: Tab walks into them.
        const bool container = (exStyle_ & WS_EX_CONTROLPARENT) != 0;
        style = tabOrder_ >= 0 && !container ? (style | WS_TABSTOP) : (style & ~static_cast<DWORD>(WS_TABSTOP));
    }
    const std::wstring text = Widen(caption_);
    HWND parentWindow = parent_ ? parent_->handle_ : nullptr;
    if (!className_) {
        ControlWindowProcs::Register();
        CreateWindowExW(exStyle_, parent_ ? kContainerClass : kFormClass, text.c_str(), style, bounds_.Left,
                        bounds_.Top, bounds_.Width, bounds_.Height, parentWindow, nullptr, Instance(), this);
        if (!handle_) throw std::runtime_error("Failed to create window");
    } else {
        HWND hwnd = CreateWindowExW(exStyle_, className_, text.c_str(), style, bounds_.Left, bounds_.Top,
                                    bounds_.Width, bounds_.Height, parentWindow, nullptr, Instance(), nullptr);
        if (!hwnd) throw std::runtime_error("Failed to create control");
        Attach(hwnd);
        SetWindowSubclass(hwnd, &ControlWindowProcs::Sub, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
        subclassed_ = true;
    }
    if (!font_) font_ = MessageFont();
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    InitializeWnd();
    // The name a label gives it, kept until the window was there to take it.
    if (focusLabel_) AnnotateName(Widen(focusLabel_->Caption()));
}

bool TControl::CreateChildWindows() {
    bool made = false;
    for (TControl* child : children_) {
        if (!MadeWithParent(child)) continue;
        if (!child->handle_) {
            if (child->windowGone_) continue;
            child->CreateWnd();
            made = true;
        }
        child->CreateChildHandles();
    }
    return made;
}

void TControl::CreateChildHandles() {
    // Making a window runs code of its own that asks for handles: one pass at a time.
    if (!handle_ || makingChildren_) return;
    TMakingPass pass(makingChildren_);
    if (CreateChildWindows()) SortTabOrder();
    subtreeMade_ = true;
}

void TControl::DestroyHandle() {
    if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
    handle_ = nullptr;
}

LRESULT TControl::DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (subclassed_) return DefSubclassProc(handle_, msg, wParam, lParam);
    return DefWindowProcW(handle_, msg, wParam, lParam);
}

void TControl::TrackMouse() {
    if (mouseInside_) return;
    mouseInside_ = true;
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, handle_, 0};
    TrackMouseEvent(&tme);
    if (OnMouseEnter) OnMouseEnter(this);
}

LRESULT TControl::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = handle_;
    if (msg == WM_NCDESTROY) {
        // The window is going: detach before anything else can reach this wrapper.
        RemovePropW(hwnd, kControlProp);
        if (annotated_) ClearAnnotations(hwnd);
        annotated_ = false;
        const bool wasSubclassed = subclassed_;
        if (subclassed_) RemoveWindowSubclass(hwnd, &ControlWindowProcs::Sub, kSubclassId);
        subclassed_ = false;
        handle_ = nullptr;
        windowGone_ = true;
        return wasSubclassed ? DefSubclassProc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // A handler may destroy this control: a modal loop inside it (a message box) lets the
    // user turn the page it lives on or close the window. The token outlives the control,
    // and once it says the control is gone nothing here touches it again.
    const std::shared_ptr<const bool> alive = alive_;
    const auto gone = [&alive] { return !*alive; };
    try {
        LRESULT result = 0;
        switch (msg) {
        case WM_COMMAND:
            if (lParam) {
                TControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
                if (child && child != this) {
                    child->CommandNotify(HIWORD(wParam));
                    return 0;
                }
            }
            break;
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            TControl* child = FromHandle(hdr->hwndFrom);
            if (child && child != this && child->NotifyNotify(hdr, result)) return result;
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            TControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
            HDC dc = reinterpret_cast<HDC>(wParam);
            if (dynamic_cast<TEdit*>(child)) break;  // edits keep their own colours
            if (child) {
                if (HBRUSH brush = child->CtlColor(dc)) return reinterpret_cast<LRESULT>(brush);
            }
            SetBkMode(dc, TRANSPARENT);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(BackgroundBrush());
        }
        case WM_MOUSEMOVE:
            TrackMouse();
            if (gone()) return 0;
            if (OnMouseMove) OnMouseMove(this, ShiftFromKeys(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_MOUSELEAVE:
            mouseInside_ = false;
            if (OnMouseLeave) OnMouseLeave(this);
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            const TMouseButton button = msg == WM_LBUTTONDOWN   ? TMouseButton::mbLeft
                                        : msg == WM_RBUTTONDOWN ? TMouseButton::mbRight
                                                                : TMouseButton::mbMiddle;
            if (!subclassed_) SetCapture(hwnd);
            if (OnMouseDown)
                OnMouseDown(this, button, ShiftFromKeys(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (!subclassed_ && GetCapture() == hwnd && !(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
                ReleaseCapture();
            break;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                if (!subclassed_) Realign();
            }
            break;
        default:
            break;
        }
        if (gone() || !handle_) return 0;
        if (HandleMessage(msg, wParam, lParam, result)) return result;
        if (gone()) return 0;
        if (msg == WM_SIZE && wParam != SIZE_MINIMIZED && OnResize && parent_) OnResize(this);
    } catch (const std::exception& e) {
        ShowException(e);
        return 0;
    }
    if (gone() || !handle_) return 0;
    return DefaultHandling(msg, wParam, lParam);
}

bool TControl::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

TRect TControl::BoundsRect() const {
    // The real window's bounds: the system decides some sizes (a status bar's height).
    if (!Handle()) return bounds_;
    RECT r{};
    GetWindowRect(handle_, &r);
    if (parent_ && parent_->handle_) MapWindowPoints(HWND_DESKTOP, parent_->handle_, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = {left, top, std::max(0, width), std::max(0, height)};
    ApplyPosition();
}

void TControl::ApplyPosition() {
    if (handle_) {
        MoveWindow(handle_, bounds_.Left, bounds_.Top, bounds_.Width, bounds_.Height, TRUE);
        return;
    }
    // No window yet: the children take their places in the objects, so that each window
    // is made where it belongs.
    if (!children_.empty()) Realign();
}

RECT TControl::ClientArea() const {
    RECT r{};
    if (handle_) {
        GetClientRect(handle_, &r);
        return r;
    }
    const RECT insets = NonClientInsets();
    r.right = std::max<LONG>(0, bounds_.Width - insets.left - insets.right);
    r.bottom = std::max<LONG>(0, bounds_.Height - insets.top - insets.bottom);
    return r;
}

int TControl::ClientWidth() const {
    RECT r{};
    if (Handle()) GetClientRect(handle_, &r);
    return r.right - r.left;
}

int TControl::ClientHeight() const {
    RECT r{};
    if (Handle()) GetClientRect(handle_, &r);
    return r.bottom - r.top;
}

void TControl::AnchorRight() {
    rightGap_ = parent_ ? std::max(0, static_cast<int>(parent_->ClientArea().right) - (bounds_.Left + bounds_.Width)) : -1;
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->Realign();
}

void TControl::Realign() {
    const RECT client = ClientArea();
    RECT area = client;
    auto place = [](TControl* c, RECT& area) {
        const int s = c->BorderSpacing;
        const TRect b = c->bounds_;
        switch (c->align_) {
        case TAlign::alTop:
            c->SetBounds(area.left + s, area.top + s, area.right - area.left - 2 * s, b.Height);
            area.top += b.Height + 2 * s;
            break;
        case TAlign::alBottom:
            c->SetBounds(area.left + s, area.bottom - b.Height - s, area.right - area.left - 2 * s, b.Height);
            area.bottom -= b.Height + 2 * s;
            break;
        case TAlign::alLeft:
            c->SetBounds(area.left + s, area.top + s, b.Width, area.bottom - area.top - 2 * s);
            area.left += b.Width + 2 * s;
            break;
        case TAlign::alRight:
            c->SetBounds(area.right - b.Width - s, area.top + s, b.Width, area.bottom - area.top - 2 * s);
            area.right -= b.Width + 2 * s;
            break;
        case TAlign::alClient:
            c->SetBounds(area.left + s, area.top + s, area.right - area.left - 2 * s, area.bottom - area.top - 2 * s);
            break;
        case TAlign::alNone:
            break;
        }
    };
    for (TControl* c : children_) {
        if (c->align_ == TAlign::alNone && c->rightGap_ >= 0) {
            const TRect b = c->bounds_;
            c->SetBounds(b.Left, b.Top, client.right - c->rightGap_ - b.Left, b.Height);
        }
    }
    // The order in which aligned controls take their share of the area.
    for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight}) {
        for (TControl* c : children_)
            if (c->align_ == pass) place(c, area);
    }
    const RECT rest = area;
    for (TControl* c : children_) {
        if (c->align_ == TAlign::alClient) {
            area = rest;
            place(c, area);
        }
    }
}

bool TControl::Visible() const {
    if (handle_) return (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
    return visible_;
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (!handle_) return;
    // Shown by the program: what it holds is made first, so that it shows complete.
    if (visible) CreateChildHandles();
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Enabled() const {
    if (handle_) return IsWindowEnabled(handle_) != FALSE;
    return enabled_;
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (handle_) EnableWindow(handle_, enabled);
}

std::string TControl::Caption() const {
    // Once made, the window's text is the caption (the user types into edits).
    if (!handle_) return caption_;
    const int length = GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(handle_, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(0, got)));
    return Narrow(text);
}

void TControl::SetCaption(std::string_view caption) {
    caption_ = std::string(caption);
    if (handle_) SetWindowTextW(handle_, Widen(caption).c_str());
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
    tabOrderSet_ = true;
    if (!handle_) return;
    // Containers are no tab stops themselves: Tab walks into them.
    const bool container = (GetWindowLongPtrW(handle_, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0;
    LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
    style = order >= 0 && !container ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(handle_, GWL_STYLE, style);
    if (parent_) parent_->SortTabOrder();
}

void TControl::SortTabOrder() {
    // A control's focus label goes just before it; the label has no place of its own.
    auto labels = [this](const TControl* c) { return c->labelFor_ && c->labelFor_->parent_ == this; };
    std::vector<TControl*> ordered;
    for (TControl* c : children_)
        if (c->handle_ && !labels(c)) ordered.push_back(c);
    // One control alone has no order to keep, unless its label must come before it.
    if (ordered.empty() || (ordered.size() == 1 && !ordered[0]->focusLabel_)) return;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        const int ka = a->tabOrder_ < 0 ? INT_MAX : a->tabOrder_;
        const int kb = b->tabOrder_ < 0 ? INT_MAX : b->tabOrder_;
        return ka < kb;
    });
    HWND after = HWND_TOP;
    for (TControl* c : ordered) {
        if (c->focusLabel_ && c->focusLabel_->handle_ && labels(c->focusLabel_)) {
            SetWindowPos(c->focusLabel_->handle_, after, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            after = c->focusLabel_->handle_;
        }
        SetWindowPos(c->handle_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        after = c->handle_;
    }
}

void TControl::SetFocusLabel(TControl* label) {
    if (focusLabel_) focusLabel_->labelFor_ = nullptr;
    focusLabel_ = label;
    if (label) {
        label->labelFor_ = this;
        AnnotateName(Widen(label->Caption()));
    }
    if (parent_) parent_->SortTabOrder();
}

bool TControl::AnnotateName(std::wstring_view name) {
    if (!handle_) return false;
    if (auto services = AccPropServices()) {
        const std::wstring text(name);
        if (SUCCEEDED(services->SetHwndPropStr(handle_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kPropIdAccName,
                                               text.c_str()))) {
            annotated_ = true;
            return true;
        }
    }
    return false;
}

void TControl::ClearAnnotatedName() {
    if (!handle_) return;
    if (auto services = AccPropServices()) {
        MSAAPROPID props[] = {kPropIdAccName};
        services->ClearHwndProps(handle_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 1);
    }
}

void TControl::AnnotateLiveRegion() {
    if (!handle_) return;
    if (auto services = AccPropServices()) {
        VARIANT polite;
        VariantInit(&polite);
        polite.vt = VT_I4;
        polite.lVal = kLiveSettingPolite;
        if (SUCCEEDED(services->SetHwndProp(handle_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                            kLiveSettingProperty, polite)))
            annotated_ = true;
    }
}

void TControl::SetFont(HFONT font) {
    font_ = font;
    // A window not yet shown has nothing to redraw.
    if (handle_)
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), IsWindowVisible(handle_) ? TRUE : FALSE);
}

HFONT TControl::Font() const { return font_ ? font_ : MessageFont(); }

void TControl::Invalidate() {
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------
// TForm

TForm::TForm() : TControl(nullptr) {
    bounds_ = {CW_USEDEFAULT, CW_USEDEFAULT, 400, 300};
    SetWindowClass(nullptr, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    // The form's own window comes with it; its children's wait until it is first shown.
    Handle();
}

TForm::TForm(DWORD style, std::string_view caption, int left, int top, int clientWidth, int clientHeight)
    : TControl(nullptr) {
    SetWindowClass(nullptr, (style & ~static_cast<DWORD>(WS_VISIBLE)) | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    RECT frame{0, 0, std::max(0, clientWidth), std::max(0, clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    bounds_ = {left, top, frame.right - frame.left, frame.bottom - frame.top};
    SetCaption(caption);
    Handle();
}

TForm::~TForm() {
    destroying_ = true;
    DestroyHandle();
}

namespace {
RECT FrameInsets(HWND hwnd) {
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    return r;  // left and top negative, right and bottom positive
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
    const RECT f = FrameInsets(Handle());
    return (r.right - r.left) - (f.right - f.left);
}

int TForm::Height() const {
    const RECT r = NormalWindowRect(Handle());
    const RECT f = FrameInsets(Handle());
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
    const RECT f = FrameInsets(Handle());
    r.right = r.left + std::max(0, width) + (f.right - f.left);
    r.bottom = r.top + std::max(0, height) + (f.bottom - f.top);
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
        // A hidden window keeps hidden; the state applies when it is shown.
        WINDOWPLACEMENT wp{};
        wp.length = sizeof(wp);
        GetWindowPlacement(hwnd, &wp);
        wp.showCmd = SW_HIDE;
        wp.flags = state == TWindowState::wsMaximized ? WPF_RESTORETOMAXIMIZED : 0;
        SetWindowPlacement(hwnd, &wp);
        pendingState_ = state;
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
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (formStyle_ == TFormStyle::fsSystemStayOnTop)
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

bool TForm::IsShortCut(const MSG& msg) {
    if (!OnShortCut || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return false;
    if (!Handle() || (msg.hwnd != Handle() && !IsChild(Handle(), msg.hwnd))) return false;
    bool handled = false;
    OnShortCut(static_cast<WORD>(msg.wParam), KeyboardShiftState(), handled);
    return handled;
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
        Application().SetSessionEnding(true);
        bool cancel = false;
        try {
            if (OnQueryEndSession) OnQueryEndSession(cancel);
        } catch (const std::exception& e) {
            RecordError(e);
            cancel = false;
        }
        result = cancel ? FALSE : TRUE;
        if (cancel) Application().SetSessionEnding(false);
        return true;
    }
    case WM_ENDSESSION:
        // The session goes on after all when some other program held it up.
        Application().SetSessionEnding(wParam != FALSE);
        // A session end that closes applications (an installer replacing the program's files,
        // or Windows' restart manager) ends the program without a question; a log-off or
        // shut-down leaves it to Windows.
        if (wParam && (lParam & ENDSESSION_CLOSEAPP) && Handle()) DestroyWindow(Handle());
        result = 0;
        return true;
    case WM_DESTROY: {
        const bool endsProgram = Application().MainForm == this && !destroying_;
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

// ---------------------------------------------------------------------------------------
// Containers

TPanel::TPanel(TControl* parent) : TControl(parent) {
    SetWindowClass(nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

bool TPanel::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, BackgroundBrush());
        result = 1;
        return true;
    }
    return false;
}

namespace {
int CaptionHeight(HFONT font) {
    // Asked at every frame calculation of every group box: measured once per font.
    static HFONT measured = nullptr;
    static int height = 0;
    if (font == measured && height > 0) return height;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    measured = font;
    height = tm.tmHeight;
    return height;
}
}  // namespace

TGroupBox::TGroupBox(TControl* parent, std::string_view caption) : TControl(parent) {
    SetWindowClass(nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    SetCaption(caption);
}

RECT TGroupBox::NonClientInsets() const {
    // As WM_NCCALCSIZE below gives them.
    return {2, CaptionHeight(MessageFont()) + 1, 2, 2};
}

bool TGroupBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_NCCALCSIZE: {
        // The frame and the caption lie outside the client area, so children are placed
        // relative to the inside of the box.
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int caption = CaptionHeight(MessageFont());
        r->left += 2;
        r->right -= 2;
        r->top += caption + 1;
        r->bottom -= 2;
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
        result = 0;
        return true;
    }
    case WM_NCPAINT: {
        HDC dc = GetWindowDC(Handle());
        RECT w;
        GetWindowRect(Handle(), &w);
        OffsetRect(&w, -w.left, -w.top);
        RECT client;
        GetClientRect(Handle(), &client);
        MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT win;
        GetWindowRect(Handle(), &win);
        OffsetRect(&client, -win.left, -win.top);
        ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
        FillRect(dc, &w, BackgroundBrush());
        const int caption = CaptionHeight(MessageFont());
        RECT frame = w;
        frame.top += caption / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        const std::wstring text = Widen(Caption());
        HGDIOBJ old = SelectObject(dc, MessageFont());
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(IsWindowEnabled(Handle()) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        RECT textRect{8, 0, w.right - 8, caption};
        DrawTextW(dc, (L" " + text + L" ").c_str(), -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(Handle(), dc);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, BackgroundBrush());
        result = 1;
        return true;
    }
    case WM_SETTEXT:
        result = DefaultHandling(msg, wParam, lParam);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return true;
    default:
        return false;
    }
}

TPaintBox::TPaintBox(TControl* parent) : TControl(parent) {
    SetWindowClass(nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0);
}

bool TPaintBox::TabStop() const {
    return HandleAllocated() && (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_TABSTOP);
}

bool TPaintBox::Focused() const { return HandleAllocated() && GetFocus() == Handle(); }

void TPaintBox::SetFocus() {
    if (Handle()) ::SetFocus(Handle());
}

bool TPaintBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_SIZE:
        // What is painted depends on the size (the board wraps at its width): a new size
        // repaints the whole box, whoever else redraws or not.
        InvalidateRect(Handle(), nullptr, FALSE);
        return false;
    case WM_GETDLGCODE: {
        if (!TabStop()) return false;
        // Arrows and typed letters belong to the box; Enter too, instead of the dialog's
        // default button. Tab still moves on.
        result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* pending = reinterpret_cast<const MSG*>(lParam);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN) result |= DLGC_WANTMESSAGE;
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (TabStop() && !Focused()) SetFocus();
        return false;
    case WM_LBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(this, TMouseButton::mbLeft, KeyboardShiftState(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return false;
    case WM_LBUTTONDBLCLK:
        if (OnDblClick)
            OnDblClick(this, TMouseButton::mbLeft, KeyboardShiftState(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return false;
    case WM_SETFOCUS:
        if (OnEnter) OnEnter(this);
        return false;
    case WM_KILLFOCUS:
        if (OnExit) OnExit(this);
        return false;
    case WM_UPDATEUISTATE:
        // Focus marks shown or hidden (hidden until the keyboard is used, as the user's
        // setting has it): the system records the new state, then the box paints by it.
        result = DefaultHandling(msg, wParam, lParam);
        if (HIWORD(wParam) & UISF_HIDEFOCUS) InvalidateRect(Handle(), nullptr, FALSE);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const WORD key = static_cast<WORD>(wParam);
        // The keyboard is in use: focus marks show from now on, as on any standard control.
        if (msg == WM_KEYDOWN && TabStop())
            SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        // The menu key and Shift+F10 ask for the context menu, as on any Windows control.
        if (key == VK_APPS || (key == VK_F10 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_MENU) >= 0)) {
            swallowKeyUp_ = key;
            SendMessageW(Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), static_cast<LPARAM>(-1));
            result = 0;
            return true;
        }
        if (msg == WM_SYSKEYDOWN || !OnKeyDown) return false;
        WORD taken = key;
        OnKeyDown(this, taken, KeyboardShiftState());
        result = 0;
        return taken == 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (swallowKeyUp_ && wParam == swallowKeyUp_) {
            swallowKeyUp_ = 0;
            result = 0;
            return true;
        }
        return false;
    case WM_CHAR: {
        if (!OnKeyPress) return false;
        char32_t ch = static_cast<char32_t>(wParam);
        OnKeyPress(this, ch);
        result = 0;
        return ch == 0;
    }
    case WM_CONTEXTMENU: {
        if (!OnContextPopup) return false;
        POINT at{-1, -1};
        if (lParam != -1) {
            at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(Handle(), &at);
        }
        bool handled = false;
        OnContextPopup(this, at, handled);
        result = 0;
        return handled;
    }
    case WM_GETOBJECT:
        if (OnGetObject) {
            result = OnGetObject(static_cast<DWORD>(wParam), static_cast<LONG>(static_cast<DWORD>(lParam)));
            return result != 0;
        }
        return false;
    case WM_ERASEBKGND:
        result = 1;  // painted together with the content below
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        FillRect(dc, &ps.rcPaint, BackgroundBrush());
        canvas_ = dc;
        paintRect_ = ps.rcPaint;
        struct Reset {
            TPaintBox* box;
            PAINTSTRUCT* ps;
            ~Reset() {
                box->canvas_ = nullptr;
                EndPaint(box->Handle(), ps);
            }
        } reset{this, &ps};
        if (OnPaint) OnPaint(this);
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Standard controls

TStatusBar::TStatusBar(TControl* parent) : TControl(parent) {
    SetWindowClass(STATUSCLASSNAMEW, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0);
}

void TStatusBar::InitializeWnd() {
    SendMessageW(Handle(), SB_SIMPLE, TRUE, 0);
    if (!simpleText_.empty())
        SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Widen(simpleText_).c_str()));
    TakeSystemHeight();
}

void TStatusBar::TakeSystemHeight() {
    RECT r{};
    GetWindowRect(Handle(), &r);
    const int height = r.bottom - r.top;
    if (height > 0 && height != bounds_.Height) {
        bounds_.Height = height;
        if (Parent()) Parent()->Realign();
    }
}

void TStatusBar::ApplyPosition() {
    if (!HandleAllocated()) return;  // placed when made
    // The bar keeps the height the system gives it.
    SendMessageW(Handle(), WM_SIZE, 0, 0);
    RECT r{};
    GetWindowRect(Handle(), &r);
    const int height = r.bottom - r.top;
    if (height > 0 && height != bounds_.Height && Parent()) {
        bounds_.Height = height;
        Parent()->Realign();
        return;
    }
    MoveWindow(Handle(), bounds_.Left, bounds_.Top, bounds_.Width, bounds_.Height, TRUE);
}

void TStatusBar::SetSimpleText(std::string_view text) {
    if (text == simpleText_) return;
    simpleText_ = std::string(text);
    ++updateCount_;
    if (HandleAllocated())
        SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Widen(simpleText_).c_str()));
    // The name given with an announcement is taken back: the bar's own name is its text.
    if (nameAnnotated_) {
        ClearAnnotatedName();
        nameAnnotated_ = false;
    }
}

void TStatusBar::Announce() {
    if (!Handle()) return;
    if (!liveRegion_) {
        AnnotateLiveRegion();
        liveRegion_ = true;
    }
    nameAnnotated_ = AnnotateName(Widen(simpleText_));
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, Handle(), OBJID_CLIENT, CHILDID_SELF);
}

TButton::TButton(TControl* parent, std::string_view caption) : TControl(parent) {
    SetWindowClass(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0);
    SetCaption(caption);
}

void TButton::CommandNotify(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(this);
}

TCheckBox::TCheckBox(TControl* parent, std::string_view caption) : TControl(parent) {
    SetWindowClass(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0);
    SetCaption(caption);
}

void TCheckBox::InitializeWnd() {
    if (checked_) SendMessageW(Handle(), BM_SETCHECK, BST_CHECKED, 0);
}

bool TCheckBox::Checked() const { return checked_; }

void TCheckBox::SetChecked(bool checked) {
    if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (checked == checked_) return;
    checked_ = checked;
    if (OnChange) OnChange(this);
}

void TCheckBox::CommandNotify(WORD code) {
    if (code != BN_CLICKED) return;
    const bool now = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (now == checked_) return;
    checked_ = now;
    if (OnChange) OnChange(this);
}

TListBox::TListBox(TControl* parent, std::vector<std::string> items, int itemHeight)
    : TControl(parent), items_(std::move(items)), itemHeight_(itemHeight) {
    SetWindowClass(L"LISTBOX", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                   WS_EX_CLIENTEDGE);
}

void TListBox::InitializeWnd() {
    for (const auto& item : items_)
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, itemHeight_);
    if (itemIndex_ >= 0) SendMessageW(Handle(), LB_SETCURSEL, itemIndex_, 0);
}

int TListBox::ItemIndex() const {
    // Once made, the list's own selection (the user's clicks and keys).
    if (HandleAllocated()) return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TListBox::SetItemIndex(int index) {
    // As the list itself does: -1 selects nothing, an index outside the items changes nothing.
    if (index >= -1 && index < static_cast<int>(items_.size())) itemIndex_ = index;
    if (HandleAllocated()) SendMessageW(Handle(), LB_SETCURSEL, index, 0);
}

int TListBox::Count() const { return static_cast<int>(items_.size()); }

std::string TListBox::Item(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    return items_[static_cast<size_t>(index)];
}

void TListBox::CommandNotify(WORD code) {
    if (code == LBN_SELCHANGE || code == LBN_SELCANCEL) itemIndex_ = ItemIndex();
    if ((code == LBN_SELCHANGE || code == LBN_SELCANCEL) && OnSelectionChange) OnSelectionChange(this);
}

TLabel::TLabel(TControl* parent, std::string_view caption, DWORD alignStyle) : TControl(parent) {
    SetWindowClass(L"STATIC", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_NOPREFIX | alignStyle, 0);
    SetCaption(caption);
}

void TLabel::SetFontColor(COLORREF color) {
    color_ = color;
    Invalidate();
}

HBRUSH TLabel::CtlColor(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color_ == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : color_);
    return BackgroundBrush();
}

bool TLabel::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg == WM_SETCURSOR && handCursor_) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        result = TRUE;
        return true;
    }
    if (msg == WM_NCHITTEST) {
        result = HTCLIENT;  // the whole label, margins included, takes the pointer
        return true;
    }
    return false;
}

void TLabel::CommandNotify(WORD code) {
    if (code == STN_CLICKED && OnClick) OnClick(this);
}

TEdit::TEdit(TControl* parent, bool password) : TControl(parent), password_(password) {
    SetWindowClass(L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (password ? ES_PASSWORD : 0),
                   WS_EX_CLIENTEDGE);
}

void TEdit::InitializeWnd() {
    if (password_) SendMessageW(Handle(), EM_SETPASSWORDCHAR, L'*', 0);
}

TLabeledEdit::TLabeledEdit(TControl* parent, std::string_view label, bool password)
    : TEdit(parent, password), label_(std::make_unique<TLabel>(parent, label)) {}

void TLabeledEdit::ApplyPosition() {
    TControl::ApplyPosition();
    // The caption label sits directly above the edit, as wide as the edit.
    if (label_) label_->SetBounds(bounds_.Left, bounds_.Top - 18, bounds_.Width, 15);
}

THotKey::THotKey(TControl* parent) : TControl(parent) {
    SetWindowClass(HOTKEY_CLASSW, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE);
}

void THotKey::InitializeWnd() {
    if (hotKey_) SendMessageW(Handle(), HKM_SETHOTKEY, hotKey_, 0);
}

void THotKey::SetHotKey(WORD hotKey) {
    if (HandleAllocated()) SendMessageW(Handle(), HKM_SETHOTKEY, hotKey, 0);
    if (hotKey == hotKey_) return;
    hotKey_ = hotKey;
    if (OnChange) OnChange(this);
}

bool THotKey::Focused() const { return HandleAllocated() && GetFocus() == Handle(); }

void THotKey::CommandNotify(WORD code) {
    if (code != EN_CHANGE) return;
    const WORD now = LOWORD(SendMessageW(Handle(), HKM_GETHOTKEY, 0, 0));
    if (now == hotKey_) return;
    hotKey_ = now;
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------------------
// Page control

TTabSheet::TTabSheet(TPageControl* pageControl, std::string_view caption) : TPanel(pageControl) {
    pageControl->AddPage(this, caption);
}

TPageControl::TPageControl(TControl* parent) : TControl(parent) {
    SetWindowClass(WC_TABCONTROLW, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                   WS_EX_CONTROLPARENT);
}

void TPageControl::AddPage(TTabSheet* page, std::string_view caption) {
    page->pageIndex_ = static_cast<int>(pages_.size());
    pages_.push_back(page);
    captions_.emplace_back(caption);
    // The first page becomes the current one, as the tab control has it.
    if (activeIndex_ < 0) activeIndex_ = 0;
    if (HandleAllocated()) {
        InsertTab(page->pageIndex_, captions_.back());
        PlacePages();
    }
    ShowActive();
}

void TPageControl::InsertTab(int index, const std::string& caption) {
    std::wstring text = Widen(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(Handle(), TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
}

void TPageControl::InitializeWnd() {
    for (size_t i = 0; i < captions_.size(); ++i) InsertTab(static_cast<int>(i), captions_[i]);
    if (activeIndex_ >= 0) SendMessageW(Handle(), TCM_SETCURSEL, activeIndex_, 0);
    PlacePages();
}

bool TPageControl::MadeWithParent(const TControl* child) const {
    const auto* page = dynamic_cast<const TTabSheet*>(child);
    return !page || page->pageIndex_ == ActivePageIndex();
}

void TPageControl::PlacePages() {
    const RECT r = DisplayRect();
    for (TTabSheet* page : pages_) page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT TPageControl::DisplayRect() const {
    RECT r{};
    GetClientRect(Handle(), &r);
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

int TPageControl::ActivePageIndex() const {
    // Once made, the tabs' own selection (the user turns the pages there).
    if (HandleAllocated()) return static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    return activeIndex_;
}

TTabSheet* TPageControl::ActivePage() const {
    const int index = ActivePageIndex();
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (!page) return;
    activeIndex_ = page->pageIndex_;
    if (HandleAllocated()) SendMessageW(Handle(), TCM_SETCURSEL, page->pageIndex_, 0);
    ShowActive();
}

void TPageControl::ShowActive() {
    activeIndex_ = ActivePageIndex();
    for (TTabSheet* page : pages_) {
        if (page->pageIndex_ != activeIndex_) {
            page->SetVisible(false);
            continue;
        }
        if (!HandleAllocated()) {
            page->visible_ = true;  // shown with the page control
            continue;
        }
        // The page's windows are made hidden, all at once, and then shown.
        if (!page->HandleAllocated()) page->visible_ = false;
        if (!page->Handle()) continue;
        page->CreateChildHandles();
        page->visible_ = true;
        SetWindowPos(page->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
}

void TPageControl::SelectNextPage(bool forward) {
    const int count = static_cast<int>(pages_.size());
    if (count < 2) return;
    TTabSheet* left = ActivePage();
    HWND focus = GetFocus();
    const bool focusInPage =
        left && left->HandleAllocated() && focus && (focus == left->Handle() || IsChild(left->Handle(), focus));
    const int next = (std::max(0, ActivePageIndex()) + (forward ? 1 : count - 1)) % count;
    SendMessageW(Handle(), TCM_SETCURSEL, next, 0);
    ShowActive();
    if (focusInPage) {
        // Into the page shown: its first tab stop, or the tabs when it has none.
        TTabSheet* shown = ActivePage();
        HWND first = shown ? GetNextDlgTabItem(shown->Handle(), nullptr, FALSE) : nullptr;
        const bool usable = first && IsChild(shown->Handle(), first) && IsWindowVisible(first) && IsWindowEnabled(first);
        ::SetFocus(usable ? first : Handle());
    }
    if (OnChange) OnChange(this);
}

bool TPageControl::NotifyNotify(NMHDR* hdr, LRESULT& result) {
    if (hdr->code == TCN_SELCHANGE) {
        TTabSheet* page = ActivePage();
        const std::string name = profile::Enabled() && page ? page->Name : std::string();
        if (profile::Enabled()) profile::detail::Write("turn to " + name + ": asked");
        ShowActive();
        if (profile::Enabled()) profile::detail::Write("turn to " + name + ": page shown");
        if (OnChange) OnChange(this);
        if (profile::Enabled()) {
            profile::detail::Write("turn to " + name + ": change handler done");
            profile::detail::WriteAtIdle("turn to " + name + ": painted, message loop idle");
        }
        result = 0;
        return true;
    }
    return false;
}

bool TPageControl::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_SIZE) PlacePages();
    return false;
}

TImage::TImage(TControl* parent) : TControl(parent) { SetWindowClass(L"STATIC", WS_CHILD | SS_LEFT, 0); }

// ---------------------------------------------------------------------------------------
// Tray icon

TTrayIcon::TTrayIcon(TForm& owner) : owner_(owner) {
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
}

namespace {
TTrayIcon::TShellNotify& ShellNotify() {
    static TTrayIcon::TShellNotify notify;
    return notify;
}
}  // namespace

void TTrayIcon::SetShellNotify(TShellNotify notify) { ShellNotify() = std::move(notify); }

TTrayIcon::~TTrayIcon() { RemoveFromShell(); }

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
    if (shown_) Update(NIM_MODIFY);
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
        // The shell restarted: put the icon back.
        shown_ = false;
        if (visible_) Update(NIM_ADD);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Image list

TImageList::TImageList(int width, int height) : width_(width), height_(height) {
    list_ = ImageList_Create(width, height, ILC_COLOR32, 0, 16);
    if (!list_) throw std::runtime_error("Failed to create image list");
}

TImageList::~TImageList() {
    if (list_) ImageList_Destroy(list_);
}

int TImageList::Count() const { return ImageList_GetImageCount(list_); }

void TImageList::LoadFromBlock(const unsigned char* data, size_t size) {
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    };
    if (!data || size < 14 || data[0] != 'L' || data[1] != 'i') throw std::runtime_error("Invalid picture block");
    const uint32_t count = u32(2), width = u32(6), height = u32(10);
    if (width != static_cast<uint32_t>(width_) || height != static_cast<uint32_t>(height_) || count == 0 ||
        count > 4096 || size != 14 + static_cast<size_t>(count) * width * height * 4)
        throw std::runtime_error("Invalid picture block");

    // One strip of all pictures side by side; the list cuts it into pictures.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = static_cast<LONG>(width * count);
    bi.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!strip) throw std::runtime_error("Failed to create bitmap");
    auto* out = static_cast<unsigned char*>(bits);
    const size_t stride = static_cast<size_t>(width) * count * 4;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* picture = data + 14 + static_cast<size_t>(i) * width * height * 4;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned char* p = picture + (static_cast<size_t>(y) * width + x) * 4;
                unsigned char* q = out + y * stride + (static_cast<size_t>(i) * width + x) * 4;
                const unsigned a = p[3];
                // Premultiplied, as alpha blending expects: a transparent pixel adds nothing.
                q[0] = static_cast<unsigned char>(p[0] * a / 255);
                q[1] = static_cast<unsigned char>(p[1] * a / 255);
                q[2] = static_cast<unsigned char>(p[2] * a / 255);
                q[3] = static_cast<unsigned char>(a);
            }
        }
    }
    const int added = ImageList_Add(list_, strip, nullptr);
    DeleteObject(strip);
    if (added < 0) throw std::runtime_error("Failed to fill image list");
}

void TImageList::Draw(HDC dc, int x, int y, int index, bool enabled) const {
    ImageList_Draw(list_, index, dc, x, y, enabled ? ILD_TRANSPARENT : (ILD_TRANSPARENT | ILD_BLEND50));
}

}  // namespace grinpad
