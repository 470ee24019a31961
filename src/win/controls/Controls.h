#pragma once
// The controls layer: one thin wrapper per control kind around its window, with
// std::function event slots named after the events they carry. A wrapper is attached to
// its window at creation and detached before the window goes, so no message reaches a
// destroyed wrapper. A handler may destroy its own control (and so the window the message
// was for); the dispatcher then touches neither again. Every message handler runs inside
// the default error handling.
//
// When windows are made. A control exists, holds its properties and raises its events from
// its construction on; its window is made only when it is first needed. Until then its
// caption or text, check state, items and selection, position and size (kept up to date by
// the alignment rules), visibility, enabled state, tab order and font live in the object,
// and every property reads back from there; the window is made with them. A window is made:
//  - when it is shown: a form's children when the form is first shown (WM_SHOWWINDOW, or a
//    SetWindowPos that shows it), a page's controls when the page first becomes current,
//    a control's children when the program shows it (SetVisible(true)). Showing makes the
//    whole subtree, hidden controls included (the hidden group boxes of a page come with
//    the page), except the pages of a page control that are not current;
//  - when code asks for it: Handle(), and the geometry that only a real window knows
//    (BoundsRect, ClientWidth, ClientHeight: the status bar's height and a page control's
//    page area come from the system). It is made with what showing it would make (so a
//    container asked for its window can be enumerated), and its parents' windows with it,
//    without their other children. A form is the exception: asking for its window makes
//    no children. Focus, accessibility, timers and messages go through Handle();
//  - once: after the window has been destroyed (the form closed) Handle() returns null.
// A form's own window is made with the object (the tray icon, message boxes and the notice
// of a second start need it), without children: the form takes its stored bounds first,
// and its children are made in one pass, each at its final place, when it is first shown
// (by Show once the window has taken the size its first show gives it, snapping included;
// shown any other way, as soon as it is on screen), always before anything is painted.
// So program code sets and reads properties (Caption, Checked, Text, Enabled, Visible,
// ItemIndex...) freely, but must not ask a control on a page not shown for its handle or
// geometry: that would make the page's windows at start. A new control kind sets its
// window class in its constructor (SetWindowClass), applies its own properties in
// InitializeWnd, and keeps each property in the object while HandleAllocated() is false.
// Tests that enumerate windows see only windows that have been made: they ask for the
// container's handle first (or turn to its page), never for a form's alone.
//
// Screen scale. Every length the program gives the layer (bounds, border spacing, a list's
// item height, a font of its own) is designed for 96 DPI. The layer keeps the design and
// scales it, in this one place, by the DPI of the control's form: when the control is
// placed, and again for the whole form when its DPI changes (WM_DPICHANGED, taking the
// rectangle Windows suggests). Every control gets the message font for that DPI, or its own
// font scaled. What the layer reports (BoundsRect, ClientWidth, a form's Width) is in the
// window's real pixels; a form's bounds in 96-DPI pixels are LeftAt96 and its kin.

#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Object.h"

namespace grinpad {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
// A key went down; a handler that takes it sets Key to 0.
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// A character was typed; a handler that takes it sets Key to 0.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
// A context menu is asked for: MousePos in client coordinates, or (-1, -1) from the keyboard.
using TContextPopupEvent = std::function<void(TObject* Sender, POINT MousePos, bool& Handled)>;
// Keys the window sees before its controls do.
using TShortCutEvent = std::function<void(WORD Key, TShiftState Shift, bool& Handled)>;

// Keys and buttons held now, as the keyboard reports them.
TShiftState KeyboardShiftState();

class TControl : public TMouseEventSource {
public:
    ~TControl() override;

    // The control's window, made now when it never was (see above). Null once the window
    // has been destroyed, or when its parent's window is gone.
    HWND Handle() const;
    bool HandleAllocated() const { return handle_ != nullptr; }
    TControl* Parent() const { return parent_; }
    const std::vector<TControl*>& Controls() const { return children_; }
    static TControl* FromHandle(HWND hwnd);

    std::string Name;

    // The DPI of the screen the control's form is on (96 at 100 %), and a designed length at
    // that DPI.
    int Dpi() const;
    int Scaled(int designLength) const;

    // Bounds relative to the parent's client area, as the window has them (made on demand).
    TRect BoundsRect() const;
    // Places the control as designed, in 96-DPI pixels: it takes them scaled for its DPI,
    // now and whenever the DPI changes.
    void SetBounds(int left, int top, int width, int height);
    // Places the control in its window's own pixels, for a control that another one places
    // (alignment, a labelled edit's label, a page): nothing is kept as its design.
    void SetPixelBounds(int left, int top, int width, int height);
    // The bounds as designed (96-DPI pixels); none for a control placed by another.
    const std::optional<TRect>& DesignBounds() const { return design_; }
    // The designed gap to the parent's right edge of an anchored control; -1 when not anchored.
    int AnchorGap() const { return rightGap_; }
    // The window's client area (made on demand).
    int ClientWidth() const;
    int ClientHeight() const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    // Space kept free around an aligned control (designed, scaled like every length).
    int BorderSpacing = 0;
    // Keeps the control's right edge at its present distance from the parent's right edge,
    // so an unaligned control stretches with its parent.
    void AnchorRight();

    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::string Caption() const;
    void SetCaption(std::string_view caption);

    // Position in the tab order among the siblings; -1 for a control that takes no focus.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);

    // A font of the control's own, designed for 96 DPI (not owned); the control draws with it
    // scaled for its DPI. Without one it has the message font for its DPI.
    void SetFont(HFONT font);
    // The font the control draws with now.
    HFONT Font() const;
    // The pixels of a text in the control's font.
    SIZE TextSize(std::string_view text) const;
    void Invalidate();

    // The label that names this control for screen readers. Windows takes a control's name
    // from the text just before it in the tab order, so the label is kept there; its caption
    // is also given as the control's accessible name where the system takes one.
    void SetFocusLabel(TControl* label);
    TControl* FocusLabel() const { return focusLabel_; }

    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

    // Lays out the aligned children within the client area (in the objects, for children
    // without windows).
    void Realign();

protected:
    explicit TControl(TControl* parent);
    // The window the control is made with: a standard class (subclassed once made), or
    // null for a window of our own classes. WS_VISIBLE, WS_DISABLED and WS_TABSTOP follow
    // the object's properties.
    void SetWindowClass(const wchar_t* className, DWORD style, DWORD exStyle);
    // Applies the kind's own properties to its new window (items, check state, text...).
    virtual void InitializeWnd() {}
    // Whether showing this container makes the child's window too (not for pages not shown).
    virtual bool MadeWithParent(const TControl* /*child*/) const { return true; }
    // The frame and caption around the client area, for a control without a window.
    virtual RECT NonClientInsets() const { return {0, 0, 0, 0}; }
    // The width a one-line caption needs in the control's font, for kinds that show one
    // (0: none). Away from 96 DPI, where the system's font can grow faster than the scale, a
    // control placed as designed is never narrower than that.
    virtual int CaptionWidth() const { return 0; }
    // The form's DPI has changed and the control has its new font and bounds: a kind applies
    // what else it measures by the DPI (item heights, frames, its own fonts).
    virtual void DpiChanged() {}
    // Scales the whole subtree for the form's DPI: fonts, designed bounds, the kinds' own
    // metrics, then the alignment.
    void ApplyDpi();
    // A caption that is a secret (a password edit's text): once the window exists it is kept
    // there alone, and every copy the object makes on the way is wiped.
    void SetSecretCaption() { secretCaption_ = true; }
    void DestroyHandle();
    // Makes the windows of the whole subtree that showing this control shows.
    void CreateChildHandles();
    bool SubtreeMade() const { return subtreeMade_; }

    // Message handling. Returns true when handled, with the result in `result`.
    virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam);

    // Notifications a parent reflects back to the child that sent them.
    virtual void CommandNotify(WORD /*code*/) {}
    virtual bool NotifyNotify(NMHDR* /*hdr*/, LRESULT& /*result*/) { return false; }
    virtual HBRUSH CtlColor(HDC /*dc*/) { return nullptr; }

    virtual void ApplyPosition();
    void SortTabOrder();
    // The client area as the window has it, or as it will have it.
    RECT ClientArea() const;
    // Gives the window an accessible property through the system's annotation service
    // (PROPID_ACC_NAME, or the live-region setting); taken back when the window goes.
    bool AnnotateName(std::wstring_view name);
    void ClearAnnotatedName();
    void AnnotateLiveRegion();

    TRect bounds_;
    // Where the program placed the control, in 96-DPI pixels; none for a control that is
    // placed by another.
    std::optional<TRect> design_;
    // The DPI of a form (the root of a tree of controls); 0 until its window tells.
    int dpi_ = 0;

private:
    friend class TApplication;
    friend class TPageControl;
    friend struct ControlWindowProcs;
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    void Attach(HWND hwnd);
    void RemoveChild(TControl* child);
    void TrackMouse();
    // Makes this window (and its parents'), without children; false when it cannot be made.
    bool HandleNeeded();
    void CreateWnd();
    // Makes the children's windows; true when any was made.
    bool CreateChildWindows();
    void RescaleSubtree();
    void PlaceSubtree();
    // bounds_ from the design at the control's DPI.
    void ScaleDesign();

    HWND handle_ = nullptr;
    bool subclassed_ = false;
    bool windowGone_ = false;  // made once and destroyed: never made again
    bool subtreeMade_ = false;  // every window that showing this one makes has been made
    bool makingChildren_ = false;
    TControl* parent_ = nullptr;
    std::vector<TControl*> children_;
    TAlign align_ = TAlign::alNone;
    int tabOrder_ = -1;
    bool tabOrderSet_ = false;
    int rightGap_ = -1;  // distance to the parent's right edge while anchored there (96-DPI pixels)
    HFONT font_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    const wchar_t* className_ = nullptr;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    bool mouseInside_ = false;
    // True while the control exists; shared with the dispatches under way.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TControl* focusLabel_ = nullptr;
    TControl* labelFor_ = nullptr;  // the control this one names
    bool annotated_ = false;
    bool secretCaption_ = false;
};

class TTrayIcon;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized, wsFullScreen };
enum class TFormStyle { fsNormal, fsSystemStayOnTop };

class TForm : public TControl {
public:
    TForm();
    ~TForm() override;

    // Left and Top are the window's position on screen; Width and Height are the size
    // of its client area (the frame is added outside).
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetClientSize(int width, int height);
    // The same bounds in 96-DPI pixels, what a program that knows nothing of screen scale sees
    // (settings keep them so): scaled for the window's DPI when set, and back when read.
    int LeftAt96() const;
    int TopAt96() const;
    int WidthAt96() const;
    int HeightAt96() const;
    void SetLeftAt96(int v);
    void SetTopAt96(int v);
    void SetWidthAt96(int v);
    void SetHeightAt96(int v);
    // All four at once: the window moves and takes its size in one step.
    void SetBoundsAt96(int left, int top, int width, int height);

    // The window has moved to a screen of another DPI (WM_DPICHANGED): everything is scaled
    // for it, the window takes the suggested rectangle (when there is one), the tray icons
    // are loaded again, and OnDpiChanged runs.
    void ChangeDpi(int dpi, const RECT* suggested);
    TNotifyEvent OnDpiChanged;

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);

    void Show();  // makes the window visible and brings it to the front
    // A form that stays hidden for now (in the tray) makes the windows its first show would
    // make, laid out at its size, so that it comes up as quickly as it does every later time.
    void PrepareHidden();
    void Hide();
    void Close();  // asks OnCloseQuery, then destroys the window

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnPaint;
    TNotifyEvent OnWindowStateChange;
    // Windows asks whether the session may end; Cancel holds it up.
    std::function<void(bool& Cancel)> OnQueryEndSession;
    // Messages the form does not handle itself (tray and single-instance notices).
    std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)> OnAppMessage;
    // The window is being destroyed and still exists: the last moment to take back what
    // was registered with its handle (the tray icon). Runs before OnDestroy.
    TNotifyEvent OnHandleDestroying;
    TShortCutEvent OnShortCut;
    // A key released in a window of the form, before the window sees it.
    TShortCutEvent OnShortCutRelease;
    // The message loop asks this for every key going to a window of the form, pressed and
    // released; true when OnShortCut (or OnShortCutRelease) took the key.
    bool IsShortCut(const MSG& msg);
    // The control that has the keyboard focus while the form is active, or that gets it back
    // when the form is next activated; null for none.
    TControl* ActiveControl() const;
    // Gives the control the focus now when the form is active, else when it is next activated.
    void SetActiveControl(TControl* control);
    // Puts the window above every other, topmost windows included, for a while, whatever its
    // form style (a window with nothing of another above it stays as it is); EndRaise puts back what the form style says. A window that is not on top
    // by its style is then left just below `below` when that is given (the window the user
    // went to meanwhile), else at the top of the windows that are not on top.
    void RaiseAboveTopmost();
    void EndRaise(HWND below = nullptr);
    // A hotkey registered for the window was pressed: its id.
    std::function<void(int Id)> OnHotKey;
    // A window of another program became active: this program lost the activation.
    TNotifyEvent OnDeactivate;

protected:
    // A form whose window is made with its design: frame style, caption, position on screen
    // and client size (in 96-DPI pixels, scaled for the screen), so that it needs no changes
    // before it is used.
    TForm(DWORD style, std::string_view caption, int left, int top, int clientWidth, int clientHeight);
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void ApplyPosition() override {}

private:
    friend class TTrayIcon;
    bool RestoreFocus();
    // The window's own icons for its DPI (the class's serve at the system's DPI).
    void UpdateIcons();
    std::vector<TTrayIcon*> trayIcons_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TWindowState lastState_ = TWindowState::wsNormal;
    TWindowState pendingState_ = TWindowState::wsNormal;
    bool destroying_ = false;
    bool showing_ = false;  // inside Show's own showing of the window
    HWND lastFocus_ = nullptr;  // the control that had the focus when the window went inactive
};

// A plain container: panels, tab pages.
class TPanel : public TControl {
public:
    explicit TPanel(TControl* parent);

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class TGroupBox : public TControl {
public:
    TGroupBox(TControl* parent, std::string_view caption);

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    RECT NonClientInsets() const override;
    void DpiChanged() override;
};

// A control that paints itself through OnPaint. As a tab stop (a tab order of 0 or more) it
// also takes the keyboard focus, from Tab and from a click, and reports keys. It repaints
// when the window shows or hides focus marks, and a key pressed in it shows them.
class TPaintBox : public TControl {
public:
    explicit TPaintBox(TControl* parent);
    TNotifyEvent OnPaint;
    // The device context of the paint under way; null outside OnPaint.
    HDC Canvas() const { return canvas_; }
    RECT PaintRect() const { return paintRect_; }

    bool Focused() const;
    void SetFocus();
    TNotifyEvent OnEnter;  // the box got the keyboard focus
    TNotifyEvent OnExit;   // and lost it
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    // Right click, Shift+F10 or the menu key.
    TContextPopupEvent OnContextPopup;
    TMouseEvent OnMouseUp;
    // The left button was double-clicked, at X, Y.
    TMouseEvent OnDblClick;
    // Accessibility clients ask for an object (WM_GETOBJECT); 0 leaves it to the system.
    std::function<LRESULT(DWORD Flags, LONG ObjectId)> OnGetObject;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool TabStop() const;
    HDC canvas_ = nullptr;
    RECT paintRect_{};
    WORD swallowKeyUp_ = 0;  // the key whose release belongs to a context menu already shown
};

class TStatusBar : public TControl {
public:
    explicit TStatusBar(TControl* parent);
    const std::string& SimpleText() const { return simpleText_; }
    // Sends the text to the window only when it differs from the one shown.
    void SetSimpleText(std::string_view text);
    int UpdateCount() const { return updateCount_; }
    // Asks screen readers to read the text shown now, politely (after what they are saying):
    // the bar becomes a live region and reports a change of it.
    void Announce();

protected:
    void ApplyPosition() override;
    void InitializeWnd() override;
    void DpiChanged() override;

private:
    // The bar takes the height the system gives it: the parent lays out again around it.
    void TakeSystemHeight();
    std::string simpleText_;
    int updateCount_ = 0;
    bool liveRegion_ = false;
    bool nameAnnotated_ = false;
};

class TButton : public TControl {
public:
    TButton(TControl* parent, std::string_view caption);

protected:
    void CommandNotify(WORD code) override;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TControl* parent, std::string_view caption);
    bool Checked() const;
    // Raises OnChange when the state changes, also when the program sets it.
    void SetChecked(bool checked);
    TNotifyEvent OnChange;

protected:
    void CommandNotify(WORD code) override;
    void InitializeWnd() override;
    int CaptionWidth() const override;

private:
    bool checked_ = false;
};

// One of a group of radio buttons: the buttons that follow a group's first button among
// their parent's controls belong to its group. Tab reaches the group's checked button only,
// and the arrow keys move between the buttons and check them, as in any dialog.
class TRadioButton : public TControl {
public:
    TRadioButton(TControl* parent, std::string_view caption, bool groupStart);
    bool Checked() const { return checked_; }
    // Checking a button unchecks the others of its group. OnChange is raised for each button
    // whose state changes, also when the program sets it.
    void SetChecked(bool checked);
    TNotifyEvent OnChange;

protected:
    void CommandNotify(WORD code) override;
    void InitializeWnd() override;

private:
    std::vector<TRadioButton*> Group();
    void TakeState(bool checked);
    // The group's checked button is its tab stop (the first one when none is checked).
    void ApplyTabStops();
    bool groupStart_;
    bool checked_ = false;
};

class TListBox : public TControl {
public:
    TListBox(TControl* parent, std::vector<std::string> items, int itemHeight);
    int ItemIndex() const;
    // Selecting from the program raises no selection change.
    void SetItemIndex(int index);
    int Count() const;
    std::string Item(int index) const;
    TNotifyEvent OnSelectionChange;

protected:
    void CommandNotify(WORD code) override;
    void InitializeWnd() override;
    void DpiChanged() override;

private:
    std::vector<std::string> items_;
    int itemHeight_;
    int itemIndex_ = -1;
};

class TLabel : public TControl {
public:
    TLabel(TControl* parent, std::string_view caption, DWORD alignStyle = SS_LEFT);
    void SetFontColor(COLORREF color);
    COLORREF FontColor() const { return color_; }
    void SetHandCursor(bool hand) { handCursor_ = hand; }
    // Asks screen readers to read the caption shown now, politely: the label becomes a live
    // region and reports a change of it.
    void Announce();

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    HBRUSH CtlColor(HDC dc) override;
    void CommandNotify(WORD code) override;
    int CaptionWidth() const override;

private:
    COLORREF color_ = CLR_INVALID;
    bool handCursor_ = false;
    bool liveRegion_ = false;
};

class TEdit : public TControl {
public:
    explicit TEdit(TControl* parent, bool password = false);
    std::string Text() const { return Caption(); }
    void SetText(std::string_view text) { SetCaption(text); }

protected:
    void InitializeWnd() override;

private:
    bool password_;
};

// An edit with its caption label just above it, which names it for screen readers. A
// password edit keeps its text in its window alone once that is made.
class TLabeledEdit : public TEdit {
public:
    TLabeledEdit(TControl* parent, std::string_view label, bool password = false);
    TLabel* EditLabel() const { return label_.get(); }

protected:
    void ApplyPosition() override;

private:
    std::unique_ptr<TLabel> label_;
};

// How the hotkey control's value last changed.
enum class THotKeyEdit {
    ByProgram,  // SetHotKey
    Typed,      // the user pressed keys in it: a whole chord, or (value 0) modifiers so far
    Cleared,    // the user cleared it: Backspace or Delete pressed alone
};

// The common hotkey control: the user presses a chord and it shows it ("Ctrl + Alt + F11").
// Its value is the control's own: the virtual-key code in the low byte and the HOTKEYF_
// modifier flags in the high byte. While modifiers are being pressed it shows them and its
// value is 0, as after Backspace or Delete; LastEdit tells the two apart.
class THotKey : public TControl {
public:
    explicit THotKey(TControl* parent);
    WORD HotKey() const { return hotKey_; }
    // Raises OnChange when the value changes, also when the program sets it.
    void SetHotKey(WORD hotKey);
    THotKeyEdit LastEdit() const { return lastEdit_; }
    bool Focused() const;
    TNotifyEvent OnChange;
    TNotifyEvent OnExit;  // the control lost the keyboard focus

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;

private:
    WORD hotKey_ = 0;
    THotKeyEdit lastEdit_ = THotKeyEdit::ByProgram;
};

class TPageControl;

class TTabSheet : public TPanel {
public:
    TTabSheet(TPageControl* pageControl, std::string_view caption);
    int PageIndex() const { return pageIndex_; }

private:
    friend class TPageControl;
    int pageIndex_ = 0;
};

class TPageControl : public TControl {
public:
    explicit TPageControl(TControl* parent);
    TTabSheet* ActivePage() const;
    int ActivePageIndex() const;
    // A page chosen by the program raises no OnChange; only the user's choice does.
    void SetActivePage(TTabSheet* page);
    // The user turns the pages (Ctrl+Tab, Ctrl+Shift+Tab), as in a property sheet: OnChange
    // is raised, and a focus inside the page left moves into the page shown.
    void SelectNextPage(bool forward);
    const std::vector<TTabSheet*>& Pages() const { return pages_; }
    TNotifyEvent OnChange;

protected:
    bool NotifyNotify(NMHDR* hdr, LRESULT& result) override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void InitializeWnd() override;
    // Only the current page is made with the page control.
    bool MadeWithParent(const TControl* child) const override;
    void DpiChanged() override;

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page, std::string_view caption);
    void InsertTab(int index, const std::string& caption);
    void ShowActive();
    // Places the pages in the page area (the window's; only a made window knows it).
    void PlacePages();
    RECT DisplayRect() const;
    std::vector<TTabSheet*> pages_;
    std::vector<std::string> captions_;
    int activeIndex_ = -1;
};

// A picture held for others to use; the control itself stays hidden.
class TImage : public TControl {
public:
    explicit TImage(TControl* parent);
    std::vector<unsigned char> PictureData;  // the picture as stored (PNG)
};

// The notification-area icon; it talks to the window that owns it.
class TTrayIcon : public TObject {
public:
    explicit TTrayIcon(TForm& owner);
    ~TTrayIcon() override;
    void SetHint(std::string_view hint);
    const std::string& Hint() const { return hint_; }
    void SetIcon(HICON icon);
    HICON Icon() const { return icon_; }
    // The icon from the program's resource at the notification area's size (LoadIconMetric),
    // loaded again when the DPI changes and when the taskbar is made again.
    void SetIconResource(int resourceId);
    void ReloadIcon();
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    // Whether the shell took the icon.
    bool Shown() const { return shown_; }
    TNotifyEvent OnClick;

    // Handles the icon's callback and the taskbar's re-creation; true when handled.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    static constexpr UINT CallbackMessage = WM_APP + 1;
    // Takes the icon out of the notification area with the window it was added with. The
    // owner calls it while its window still exists; the icon stays wanted (Visible), so a
    // new window of the owner would show it again.
    void RemoveFromShell();

    // Every call to the shell goes through this function; tests put a recorder in its place.
    using TShellNotify = std::function<BOOL(DWORD action, NOTIFYICONDATAW& data)>;
    static void SetShellNotify(TShellNotify notify);

private:
    void Update(DWORD action);
    void LoadIconResource();
    TForm& owner_;
    HWND addedWith_ = nullptr;
    std::string hint_;
    HICON icon_ = nullptr;
    int iconResource_ = 0;
    HICON loadedIcon_ = nullptr;  // owned: the icon loaded from the resource
    bool visible_ = false;
    bool shown_ = false;
    UINT taskbarCreated_ = 0;
};

// A 32-bit image list with alpha.
class TImageList : public TObject {
public:
    TImageList(int width, int height);
    ~TImageList() override;
    // Adds pictures from the program's picture block ("Li" signature, count, width,
    // height, then BGRA pixels). Throws when the block is malformed.
    void LoadFromBlock(const unsigned char* data, size_t size);
    // Adds the pictures of a strip: count pictures of the list's size side by side, pixels
    // 0xAARRGGBB premultiplied, rows top to bottom. Throws when it cannot.
    void LoadFromStrip(const std::uint32_t* pixels, int count);
    int Count() const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Draw(HDC dc, int x, int y, int index, bool enabled = true) const;
    HIMAGELIST Handle() const { return list_; }

private:
    int width_;
    int height_;
    HIMAGELIST list_ = nullptr;
};

// The message font, for the system's DPI or for a given one; every control without a font of
// its own uses the one for its DPI.
HFONT MessageFont();
HFONT MessageFont(int dpi);
// A font designed for 96 DPI at another DPI (the font itself at 96); kept for the process.
HFONT FontForDpi(HFONT designed, int dpi);
// The background of the controls' areas: the dialog colour.
HBRUSH BackgroundBrush();

// The program's icon: the module's icon resource 1 (the one Explorer shows for the file), at
// the size of Alt+Tab or, small, of a title bar, at the system's DPI. Forms carry it, and
// take it again for their own DPI when it differs.
constexpr int kProgramIconId = 1;
HICON ProgramIcon(bool small);

// The program's main form: the end of its window ends the message loop. The application
// object names it (TApplication::MainForm).
TForm*& MainFormSlot();

}  // namespace grinpad
