#include "Controls.h"

#include <oleacc.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <windowsx.h>
#include <wrl/client.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "Dialogs.h"
#include "ScreenDpi.h"
#include "ScreenScale.h"
#include "StartupProfile.h"
#include "WinText.h"

namespace grinpad {

namespace {

constexpr wchar_t kFormClass[] = L"GrinpadForm";
constexpr wchar_t kContainerClass[] = L"GrinpadContainer";
constexpr wchar_t kControlProp[] = L"Grinpad.Control";
constexpr UINT_PTR kSubclassId = 0x47726E70;  // "Grnp"
// Windows of the layer's own classes also keep their wrapper in their extra bytes.
constexpr int kOwnControlSlot = 0;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The annotation service of the accessibility layer and the properties given through it.
// Defined here: mingw-w64's import library gives the bytes of a thunk for these symbols.
constexpr GUID kClsidAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIidAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kPropIdAccName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID kLiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLiveSettingPolite = 1;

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

// Overwrites a text's characters (its whole buffer) before it is emptied.
template <typename Text>
void WipeText(Text& text) {
    text.resize(text.capacity());
    SecureZeroMemory(text.data(), text.size() * sizeof(typename Text::value_type));
    text.clear();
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

HBRUSH BackgroundBrush() { return GetSysColorBrush(COLOR_BTNFACE); }

struct ControlWindowProcs {
    static LRESULT CALLBACK Own(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        TControl* control = nullptr;
        if (msg == WM_NCCREATE) {
            control = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            if (control) control->Attach(hwnd);
            SetWindowLongPtrW(hwnd, kOwnControlSlot, reinterpret_cast<LONG_PTR>(control));
        } else {
            // The window's own slot, read in the process: the property would ask the window
            // server on every message.
            control = reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, kOwnControlSlot));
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
        wc.cbWndExtra = sizeof(LONG_PTR);  // kOwnControlSlot
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hIcon = ProgramIcon(false);
        wc.hIconSm = ProgramIcon(true);
        wc.lpszClassName = kFormClass;
        RegisterClassExW(&wc);
        wc.hIcon = nullptr;
        wc.hIconSm = nullptr;
        wc.lpszClassName = kContainerClass;
        RegisterClassExW(&wc);
        registered = true;
    }
};

HICON ProgramIcon(bool small) {
    static HICON icons[2] = {};
    HICON& icon = icons[small ? 1 : 0];
    if (!icon) icon = LoadIconAtMetric(GetModuleHandleW(nullptr), kProgramIconId, small);
    return icon;
}

TForm*& MainFormSlot() {
    static TForm* mainForm = nullptr;
    return mainForm;
}

HFONT MessageFont() { return MessageFont(SystemDpi()); }

HFONT MessageFont(int dpi) {
    // One font per DPI the program meets, for the whole run (as the system's own are).
    static std::map<int, HFONT> fonts;
    HFONT& font = fonts[dpi];
    if (!font) {
        const LOGFONTW design = MessageLogFontForDpi(dpi);
        font = CreateFontIndirectW(&design);
    }
    return font;
}

HFONT FontForDpi(HFONT designed, int dpi) {
    if (!designed || dpi == DesignDpi) return designed;
    static std::map<std::pair<HFONT, int>, HFONT> fonts;
    HFONT& font = fonts[{designed, dpi}];
    if (!font) {
        LOGFONTW design{};
        if (!GetObjectW(designed, sizeof(design), &design)) return designed;
        design.lfHeight = ScaleForDpi(design.lfHeight, dpi);
        design.lfWidth = ScaleForDpi(design.lfWidth, dpi);
        font = CreateFontIndirectW(&design);
        if (!font) return designed;
    }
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
    std::wstring text = Widen(caption_);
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
    if (secretCaption_) {
        // The window holds it now: the object's copies go.
        WipeText(text);
        WipeText(caption_);
    }
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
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
        if (!subclassed_) SetWindowLongPtrW(hwnd, kOwnControlSlot, 0);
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

int TControl::Dpi() const {
    const TControl* root = this;
    while (root->parent_) root = root->parent_;
    return root->dpi_ > 0 ? root->dpi_ : SystemDpi();
}

int TControl::Scaled(int designLength) const { return ScaleForDpi(designLength, Dpi()); }

void TControl::SetBounds(int left, int top, int width, int height) {
    design_ = TRect{left, top, std::max(0, width), std::max(0, height)};
    ScaleDesign();
    ApplyPosition();
}

void TControl::ScaleDesign() {
    if (!design_) return;
    const int dpi = Dpi();
    bounds_ = {ScaleForDpi(design_->Left, dpi), ScaleForDpi(design_->Top, dpi), ScaleForDpi(design_->Width, dpi),
               ScaleForDpi(design_->Height, dpi)};
    // The design fits its texts at 96 DPI; at another, a one-line caption may need a few
    // pixels more than the scale gives, since fonts do not grow exactly with it.
    if (dpi != DesignDpi && align_ == TAlign::alNone && rightGap_ < 0)
        bounds_.Width = std::max(bounds_.Width, CaptionWidth());
}

SIZE TControl::TextSize(std::string_view text) const {
    SIZE size{};
    HDC dc = GetDC(nullptr);
    if (!dc) return size;
    HGDIOBJ old = SelectObject(dc, Font());
    const std::wstring wide = Widen(text);
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

void TControl::SetPixelBounds(int left, int top, int width, int height) {
    bounds_ = {left, top, std::max(0, width), std::max(0, height)};
    ApplyPosition();
}

void TControl::ApplyDpi() {
    // Sizes first, everywhere, then the places: a container lays out its children from the
    // sizes they have now.
    RescaleSubtree();
    PlaceSubtree();
}

void TControl::RescaleSubtree() {
    ScaleDesign();
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), IsWindowVisible(handle_));
    DpiChanged();
    for (TControl* child : children_) child->RescaleSubtree();
}

void TControl::PlaceSubtree() {
    // The children placed as designed, then those the alignment places (and the anchored
    // ones' widths), then each child's own children.
    for (TControl* child : children_)
        if (child->design_ && child->align_ == TAlign::alNone) child->ApplyPosition();
    Realign();
    for (TControl* child : children_) child->PlaceSubtree();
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
    // Kept as designed, so that the gap grows with the scale like every other length.
    rightGap_ = parent_ ? UnscaleFromDpi(std::max(0, static_cast<int>(parent_->ClientArea().right) -
                                                          (bounds_.Left + bounds_.Width)),
                                         Dpi())
                        : -1;
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->Realign();
}

void TControl::Realign() {
    const RECT client = ClientArea();
    RECT area = client;
    const int dpi = Dpi();
    auto place = [dpi](TControl* c, RECT& area) {
        const int s = ScaleForDpi(c->BorderSpacing, dpi);
        const TRect b = c->bounds_;
        switch (c->align_) {
        case TAlign::alTop:
            c->SetPixelBounds(area.left + s, area.top + s, area.right - area.left - 2 * s, b.Height);
            area.top += b.Height + 2 * s;
            break;
        case TAlign::alBottom:
            c->SetPixelBounds(area.left + s, area.bottom - b.Height - s, area.right - area.left - 2 * s, b.Height);
            area.bottom -= b.Height + 2 * s;
            break;
        case TAlign::alLeft:
            c->SetPixelBounds(area.left + s, area.top + s, b.Width, area.bottom - area.top - 2 * s);
            area.left += b.Width + 2 * s;
            break;
        case TAlign::alRight:
            c->SetPixelBounds(area.right - b.Width - s, area.top + s, b.Width, area.bottom - area.top - 2 * s);
            area.right -= b.Width + 2 * s;
            break;
        case TAlign::alClient:
            c->SetPixelBounds(area.left + s, area.top + s, area.right - area.left - 2 * s,
                              area.bottom - area.top - 2 * s);
            break;
        case TAlign::alNone:
            break;
        }
    };
    for (TControl* c : children_) {
        if (c->align_ == TAlign::alNone && c->rightGap_ >= 0) {
            const TRect b = c->bounds_;
            c->SetPixelBounds(b.Left, b.Top, client.right - ScaleForDpi(c->rightGap_, dpi) - b.Left, b.Height);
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
    std::string caption = Narrow(text);
    if (secretCaption_) WipeText(text);
    return caption;
}

void TControl::SetCaption(std::string_view caption) {
    if (secretCaption_ && handle_) {
        // Kept in the window alone; the object holds no copy.
        std::wstring text = Widen(caption);
        SetWindowTextW(handle_, text.c_str());
        WipeText(text);
        return;
    }
    if (secretCaption_) WipeText(caption_);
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
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), IsWindowVisible(handle_) ? TRUE : FALSE);
}

HFONT TControl::Font() const { return font_ ? FontForDpi(font_, Dpi()) : MessageFont(Dpi()); }

void TControl::Invalidate() {
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

}  // namespace grinpad
