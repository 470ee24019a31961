// TPaintBox: a control that paints itself, and may take the focus and keys.
#include "Controls.h"

#include <windowsx.h>

namespace grinpad {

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

}  // namespace grinpad
