// The standard controls: panels, group boxes, status bar, button, check box, radio button, list box,
// label, edits and the hotkey control.
#include "Controls.h"

#include <uxtheme.h>

#include <algorithm>

#include "ScreenDpi.h"
#include "ScreenScale.h"
#include "WinText.h"

namespace grinpad {

namespace {
#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
constexpr DWORD EVENT_OBJECT_LIVEREGIONCHANGED = 0x8019;
#endif
}  // namespace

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

namespace {
// The etched frame's width: 2 pixels of the design.
int FrameWidth(const TControl& box) { return box.Scaled(2); }
}  // namespace

RECT TGroupBox::NonClientInsets() const {
    // As WM_NCCALCSIZE below gives them.
    const int frame = FrameWidth(*this);
    return {frame, CaptionHeight(Font()) + 1, frame, frame};
}

void TGroupBox::DpiChanged() {
    // The frame and the caption's height follow the DPI: the client area is measured again.
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool TGroupBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_NCCALCSIZE: {
        // The frame and the caption lie outside the client area, so children are placed
        // relative to the inside of the box.
        auto* r = reinterpret_cast<RECT*>(lParam);
        const RECT insets = NonClientInsets();
        r->left += insets.left;
        r->right -= insets.right;
        r->top += insets.top;
        r->bottom -= insets.bottom;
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
        const int caption = CaptionHeight(Font());
        RECT frame = w;
        frame.top += caption / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        const std::wstring text = Widen(Caption());
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(IsWindowEnabled(Handle()) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        RECT textRect{Scaled(8), 0, w.right - Scaled(8), caption};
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

void TStatusBar::DpiChanged() {
    // The bar's height follows its new font.
    if (HandleAllocated()) {
        SendMessageW(Handle(), WM_SIZE, 0, 0);
        TakeSystemHeight();
    }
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

int TCheckBox::CaptionWidth() const {
    // The box, the gap after it and the text.
    const std::string caption = Caption();
    if (caption.empty()) return 0;
    return SystemMetricForDpi(SM_CXMENUCHECK, Dpi()) + Scaled(4) + TextSize(caption).cx;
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

TRadioButton::TRadioButton(TControl* parent, std::string_view caption, bool groupStart)
    : TControl(parent), groupStart_(groupStart) {
    SetWindowClass(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (groupStart ? WS_GROUP : 0), 0);
    SetCaption(caption);
}

std::vector<TRadioButton*> TRadioButton::Group() {
    std::vector<TRadioButton*> group;
    if (!Parent()) return {this};
    bool inGroup = false;
    for (TControl* control : Parent()->Controls()) {
        auto* radio = dynamic_cast<TRadioButton*>(control);
        if (radio && radio->groupStart_) {
            if (inGroup) break;
            group.clear();
        }
        if (!radio) {
            if (inGroup) break;
            group.clear();
            continue;
        }
        group.push_back(radio);
        if (radio == this) inGroup = true;
    }
    return group;
}

void TRadioButton::InitializeWnd() {
    SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
    ApplyTabStops();
}

void TRadioButton::ApplyTabStops() {
    const std::vector<TRadioButton*> group = Group();
    const bool anyChecked = std::any_of(group.begin(), group.end(), [](const TRadioButton* r) { return r->checked_; });
    for (TRadioButton* radio : group) {
        if (!radio->HandleAllocated() || radio->TabOrder() < 0) continue;
        const bool stop = radio->checked_ || (!anyChecked && radio == group.front());
        const LONG_PTR style = GetWindowLongPtrW(radio->Handle(), GWL_STYLE);
        const LONG_PTR wanted = stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        if (wanted != style) SetWindowLongPtrW(radio->Handle(), GWL_STYLE, wanted);
    }
}

void TRadioButton::TakeState(bool checked) {
    if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (checked == checked_) return;
    checked_ = checked;
    if (OnChange) OnChange(this);
}

void TRadioButton::SetChecked(bool checked) {
    if (checked) {
        for (TRadioButton* radio : Group())
            if (radio != this && radio->checked_) radio->TakeState(false);
    }
    TakeState(checked);
    ApplyTabStops();
}

void TRadioButton::CommandNotify(WORD code) {
    // The button checks itself and unchecks the others of its group; their objects follow.
    if (code != BN_CLICKED) return;
    if (SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED) SetChecked(true);
}

TListBox::TListBox(TControl* parent, std::vector<std::string> items, int itemHeight)
    : TControl(parent), items_(std::move(items)), itemHeight_(itemHeight) {
    SetWindowClass(L"LISTBOX", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                   WS_EX_CLIENTEDGE);
}

namespace {
// A list's item: its designed height at the DPI, but never lower than a line of its font.
int ItemHeight(const TControl& list, int designed) {
    const int scaled = list.Scaled(designed);
    return list.Dpi() == DesignDpi ? scaled : std::max<int>(scaled, list.TextSize("X").cy);
}
}  // namespace

void TListBox::InitializeWnd() {
    for (const auto& item : items_)
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, ItemHeight(*this, itemHeight_));
    if (itemIndex_ >= 0) SendMessageW(Handle(), LB_SETCURSEL, itemIndex_, 0);
}

void TListBox::DpiChanged() {
    if (HandleAllocated()) SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, ItemHeight(*this, itemHeight_));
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

int TLabel::CaptionWidth() const {
    // A label too low for two lines shows one: it takes the width of its text. A taller one
    // wraps its words in the width it has.
    const std::string caption = Caption();
    if (caption.empty() || bounds_.Height >= 2 * TextSize("X").cy) return 0;
    return TextSize(caption).cx;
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

void TLabel::Announce() {
    if (!Handle()) return;
    if (!liveRegion_) {
        AnnotateLiveRegion();
        liveRegion_ = true;
    }
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, Handle(), OBJID_CLIENT, CHILDID_SELF);
}

void TLabel::CommandNotify(WORD code) {
    if (code == STN_CLICKED && OnClick) OnClick(this);
}

TEdit::TEdit(TControl* parent, bool password) : TControl(parent), password_(password) {
    SetWindowClass(L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (password ? ES_PASSWORD : 0),
                   WS_EX_CLIENTEDGE);
    if (password) SetSecretCaption();
}

void TEdit::InitializeWnd() {
    if (password_) SendMessageW(Handle(), EM_SETPASSWORDCHAR, L'*', 0);
}

TLabeledEdit::TLabeledEdit(TControl* parent, std::string_view label, bool password)
    : TEdit(parent, password), label_(std::make_unique<TLabel>(parent, label)) {
    // Windows names an edit by the label just before it in the window order: the label is
    // kept there, and its caption is given as the edit's accessible name too.
    SetFocusLabel(label_.get());
}

void TLabeledEdit::ApplyPosition() {
    TControl::ApplyPosition();
    // The caption label sits directly above the edit, as wide as the edit: its top 18 pixels
    // of the design above the edit's, 15 high.
    if (label_) label_->SetPixelBounds(bounds_.Left, bounds_.Top - Scaled(18), bounds_.Width, Scaled(15));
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
    lastEdit_ = THotKeyEdit::ByProgram;
    if (OnChange) OnChange(this);
}

bool THotKey::Focused() const { return HandleAllocated() && GetFocus() == Handle(); }

bool THotKey::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_KEYDOWN:
        // Backspace or Delete alone clears the control, as its "None" says; with a modifier
        // they are keys of a chord.
        if ((wParam == VK_BACK || wParam == VK_DELETE) && !(KeyboardShiftState() & (ssShift | ssCtrl | ssAlt))) {
            result = DefaultHandling(msg, wParam, lParam);
            SendMessageW(Handle(), HKM_SETHOTKEY, 0, 0);
            hotKey_ = 0;
            lastEdit_ = THotKeyEdit::Cleared;
            if (OnChange) OnChange(this);
            return true;
        }
        return false;
    case WM_KILLFOCUS:
        result = DefaultHandling(msg, wParam, lParam);
        if (OnExit) OnExit(this);
        return true;
    default:
        return false;
    }
}

void THotKey::CommandNotify(WORD code) {
    if (code != EN_CHANGE) return;
    const WORD now = LOWORD(SendMessageW(Handle(), HKM_GETHOTKEY, 0, 0));
    if (now == hotKey_) return;
    hotKey_ = now;
    lastEdit_ = THotKeyEdit::Typed;
    if (OnChange) OnChange(this);
}

}  // namespace grinpad
