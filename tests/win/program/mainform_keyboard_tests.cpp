// The board by keyboard on the real window: focus, moves, type-ahead, the focus mark,
// page turns, copy to the real clipboard, and what screen readers see of it, also once the
// window has gone.

#include <gmock/gmock.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <optional>

#include "BoardAccessible.h"
#include "BoardGeometry.h"
#include "Clipboard.h"
#include "KeysAndClipboard.h"
#include "MainFormFixture.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;
using Microsoft::WRL::ComPtr;

namespace {

void TypeChar(wchar_t ch) {
    PostMessageW(GetFocus(), WM_CHAR, ch, 1);
    PumpThroughLoop();
}

void MoveOver(const TControl& control, int x, int y) {
    SendMessageW(control.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void ResizeBoardTo(TFormMain& f, int boardWidth, int boardHeight) {
    RECT window{};
    GetWindowRect(f.Handle(), &window);
    SetWindowPos(f.Handle(), nullptr, 0, 0, window.right - window.left + boardWidth - f.PaintBox->ClientWidth(),
                 window.bottom - window.top + boardHeight - f.PaintBox->ClientHeight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
}

// Pixels of the row just below a cell's picture (the gap that belongs to the cell) that
// differ from the page background, as the screen shows them.
int MarkedPixelsBelow(const TFormMain& f, int index) {
    UpdateWindow(f.PaintBox->Handle());
    const int columns = std::max(1, f.PaintBox->ClientWidth() / 25);
    const int x = 25 * (index % columns);
    const int y = 25 * (index / columns) + 24;
    HDC dc = GetDC(f.PaintBox->Handle());
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    int marked = 0;
    for (int dx = 0; dx < 25; ++dx)
        if (GetPixel(dc, x + dx, y) != background) ++marked;
    ReleaseDC(f.PaintBox->Handle(), dc);
    return marked;
}

VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::wstring NameOf(IAccessible* acc, LONG id) {
    BSTR name = nullptr;
    if (FAILED(acc->get_accName(Child(id), &name)) || !name) return L"<none>";
    std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

LONG StateOf(IAccessible* acc, LONG id) {
    VARIANT state;
    VariantInit(&state);
    EXPECT_EQ(acc->get_accState(Child(id), &state), S_OK);
    return state.vt == VT_I4 ? state.lVal : 0;
}

LONG FocusedChild(IAccessible* acc) {
    VARIANT focus;
    VariantInit(&focus);
    if (acc->get_accFocus(&focus) != S_OK || focus.vt != VT_I4) return -1;
    return focus.lVal;
}

// Win events the board raises, as an accessibility client receives them.
struct TRecordedEvent {
    DWORD Event;
    HWND Window;
    LONG Object;
    LONG Child;
};
std::vector<TRecordedEvent> g_events;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    g_events.push_back({event, hwnd, object, child});
}

}  // namespace

class BoardKeyboardTest : public MainFormTest {
protected:
    static void SetUpTestSuite() {
        MainFormTest::SetUpTestSuite();
        OleInitialize(nullptr);
    }
    static void TearDownTestSuite() { OleUninitialize(); }

    void SetUp() override {
        MainFormTest::SetUp();
        WriteBoardWindowSettings();
        Create().Show();
        PumpThroughLoop(50);
        ResizeBoardTo(*form, 474, 175);  // 18 columns; 7 rows fit a page
    }

    // Tab from the window to the board, as the user does after opening it.
    void TabToBoard() {
        TFormMain& f = *form;
        if (GetFocus() != f.Handle()) SetFocus(f.Handle());
        PressKey(VK_TAB);
        ASSERT_EQ(GetFocus(), f.PaintBox->Handle()) << "Tab reaches the board";
    }
};

TEST_F(BoardKeyboardTest, TabReachesTheBoardWhichStartsAtTheHoveredPicture) {
    TFormMain& f = *form;
    EXPECT_EQ(GetFocus(), f.Handle()) << "the window itself has the focus when it opens";
    EXPECT_EQ(f.CurrentEmoticon(), NoEmoticon);
    MoveOver(*f.PaintBox, 5 * 25 + 3, 3);  // wink
    TabToBoard();
    EXPECT_EQ(f.CurrentEmoticon(), 5);
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (wink) emoticon to Skype chat");
    // The board is the Main page's one tab stop: Tab and Shift+Tab never reach the controls
    // of the hidden pages.
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
    PressKey(VK_TAB, false, true);
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
    // Another window activated and this one again: the board gets the focus back.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetActiveWindow(other);
    PumpThroughLoop();
    EXPECT_NE(GetFocus(), f.PaintBox->Handle());
    SetActiveWindow(f.Handle());
    PumpThroughLoop();
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
    DestroyWindow(other);
}

TEST_F(BoardKeyboardTest, ClickGivesTheBoardTheFocusAndMakesThePictureCurrent) {
    TFormMain& f = *form;
    SetFocus(f.PageControl->Handle());
    const LPARAM at = MAKELPARAM(3 * 25 + 5, 25 + 5);  // row 1, column 3 of 18: picture 21, angry
    SendMessageW(f.PaintBox->Handle(), WM_MOUSEMOVE, 0, at);
    SendMessageW(f.PaintBox->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(f.PaintBox->Handle(), WM_LBUTTONUP, 0, at);
    PumpThroughLoop();
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
    EXPECT_EQ(f.CurrentEmoticon(), 21);
}

TEST_F(BoardKeyboardTest, KeysMoveTheCurrentPictureAndNameItButLeaveTheDraggedOneAlone) {
    TFormMain& f = *form;
    MoveOver(*f.PaintBox, 3, 3);  // smile, the picture a drag would carry
    TabToBoard();
    ASSERT_EQ(f.CurrentEmoticon(), 0);
    struct Step {
        WORD key;
        int current;
        const char* code;
    };
    // 18 columns, 7 rows; the last row holds 108..113. A page is 7 rows.
    const Step steps[] = {
        {VK_RIGHT, 1, "sad"},     {VK_DOWN, 19, "puke"}, {VK_LEFT, 18, "yawn"}, {VK_UP, 0, "smile"},
        {VK_END, 113, "rainbow"}, {VK_UP, 95, "oliver"}, {VK_PRIOR, 5, "wink"}, {VK_NEXT, 113, "rainbow"},
        {VK_HOME, 0, "smile"},    {VK_LEFT, 0, "smile"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.key) + " to " + s.code);
        PressKey(s.key);
        EXPECT_EQ(f.CurrentEmoticon(), s.current);
        EXPECT_EQ(f.StatusBar->SimpleText(), std::string("Drag and drop (") + s.code + ") emoticon to Skype chat");
        EXPECT_EQ(GetFocus(), f.PaintBox->Handle()) << "arrows stay on the board";
    }
    PressKey(VK_DOWN);
    std::string dragged;
    f.NativeDragSource->DoGetStringData(dragged);
    EXPECT_EQ(dragged, "(smile)") << "a drag carries the hovered picture, not the current one";
    EXPECT_EQ(f.NativeDragSource->Tag, 0);
    // The pointer names what it points at again, even the picture it pointed at before.
    MoveOver(*f.PaintBox, 4, 4);
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (smile) emoticon to Skype chat");
}

TEST_F(BoardKeyboardTest, TypedLettersFindCodesAndStartAfreshAfterAPause) {
    TFormMain& f = *form;
    TabToBoard();
    ASSERT_EQ(f.CurrentEmoticon(), 0);
    TypeChar(L's');
    EXPECT_EQ(f.CurrentEmoticon(), 1);  // sad
    TypeChar(L'm');
    EXPECT_EQ(f.CurrentEmoticon(), 43);  // smirk
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (smirk) emoticon to Skype chat");
    Sleep(1200);
    TypeChar(L'm');
    EXPECT_EQ(f.CurrentEmoticon(), 59) << "a new search: the next code with m after smirk is music";
}

TEST_F(BoardKeyboardTest, FocusMarkIsDrawnOnlyWhileTheBoardHasTheFocus) {
    TFormMain& f = *form;
    EXPECT_EQ(MarkedPixelsBelow(f, 0), 0) << "no mark before the board has the focus";
    TabToBoard();
    EXPECT_GT(MarkedPixelsBelow(f, 0), 5) << "the focus mark around picture 0";
    PressKey(VK_RIGHT);
    EXPECT_EQ(MarkedPixelsBelow(f, 0), 0);
    EXPECT_GT(MarkedPixelsBelow(f, 1), 5);
    SetFocus(f.PageControl->Handle());  // a click on the page tabs
    EXPECT_EQ(MarkedPixelsBelow(f, 1), 0) << "no mark once the focus has left";
}

TEST_F(BoardKeyboardTest, CtrlTabTurnsThePages) {
    TFormMain& f = *form;
    TabToBoard();
    PressKey(VK_TAB, true);
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetTools.get());
    EXPECT_TRUE(IsWindowVisible(f.GroupBoxOptions->Handle()));
    EXPECT_EQ(GetFocus(), f.CheckBoxAutoRun->Handle()) << "the focus follows into the page shown";
    PressKey(VK_TAB, true);
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetAbout.get());
    EXPECT_EQ(GetFocus(), f.PageControl->Handle()) << "a page without tab stops leaves the focus on the tabs";
    PressKey(VK_TAB, true);
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get()) << "from the last page round to the first";
    EXPECT_EQ(GetFocus(), f.PageControl->Handle());
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
    PressKey(VK_TAB, true);
    EXPECT_EQ(GetFocus(), f.CheckBoxAutoRun->Handle());
    PressKey(VK_TAB, true, true);
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle()) << "back on the board";
    PressKey(VK_TAB, true, true);
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetAbout.get()) << "Ctrl+Shift+Tab goes back";
    PressKey(VK_TAB, true, true);
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetTools.get());
    // From the page tabs the focus stays on the tabs.
    SetFocus(f.PageControl->Handle());
    PressKey(VK_NEXT, true);
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetAbout.get());
    EXPECT_EQ(GetFocus(), f.PageControl->Handle());
}

TEST_F(BoardKeyboardTest, EnterCtrlCAndCtrlInsertCopyTheCodeInBothTextFormats) {
    TFormMain& f = *form;
    PutOnClipboard(L"before");
    TabToBoard();
    // Moving and dragging never touch the clipboard.
    PressKey(VK_RIGHT);
    std::string dragged;
    f.NativeDragSource->DoGetStringData(dragged);
    EXPECT_EQ(ClipboardUnicode(), L"before");
    PressKey(VK_LEFT);

    PressKey(VK_RETURN);
    EXPECT_EQ(ClipboardUnicode(), L"(smile)");
    EXPECT_EQ(ClipboardAnsi(), "(smile)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (smile) to the clipboard");
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle()) << "Enter stays on the board";

    PressKey(VK_END);
    PressKey('C', true);
    EXPECT_EQ(ClipboardUnicode(), L"(rainbow)");
    EXPECT_EQ(ClipboardAnsi(), "(rainbow)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (rainbow) to the clipboard");
    EXPECT_EQ(f.CurrentEmoticon(), 113) << "Ctrl+C types no 'c' into the type-ahead";

    PressKey(VK_HOME);
    PutOnClipboard(L"before");
    PressKey(VK_INSERT);
    EXPECT_EQ(ClipboardUnicode(), L"before") << "Insert alone copies nothing";
    PressKey(VK_INSERT, true);
    EXPECT_EQ(ClipboardUnicode(), L"(smile)");
    EXPECT_EQ(ClipboardAnsi(), "(smile)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (smile) to the clipboard");
}

TEST_F(BoardKeyboardTest, ContextMenuItemCopies) {
    TFormMain& f = *form;
    TabToBoard();
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);  // wink
    PutOnClipboard(L"before");

    // The menu key opens the menu; Escape closes it without a copy.
    PostMessageW(f.PaintBox->Handle(), WM_KEYDOWN, VK_APPS, 1);
    PostMessageW(f.PaintBox->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpThroughLoop(100);
    EXPECT_EQ(ClipboardUnicode(), L"before");

    // The menu key, then Down and Enter choose "Copy (wink)".
    PostMessageW(f.PaintBox->Handle(), WM_KEYDOWN, VK_APPS, 1);
    PostMessageW(f.PaintBox->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(f.PaintBox->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    PumpThroughLoop(100);
    EXPECT_EQ(ClipboardUnicode(), L"(wink)");
    EXPECT_EQ(ClipboardAnsi(), "(wink)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (wink) to the clipboard");

    // Shift+F10 and the item's access key C.
    PressKey(VK_RIGHT);  // cry
    {
        TModifiers shift(false, true);
        PostMessageW(f.PaintBox->Handle(), WM_SYSKEYDOWN, VK_F10, 1);
        PostMessageW(f.PaintBox->Handle(), WM_CHAR, L'c', 1);
        PumpThroughLoop(100);
    }
    EXPECT_EQ(ClipboardUnicode(), L"(cry)");

    // A right click on a picture makes it current and offers it.
    const LPARAM at = MAKELPARAM(2 * 25 + 5, 5);  // laugh
    PostMessageW(f.PaintBox->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(f.PaintBox->Handle(), WM_RBUTTONUP, 0, at);
    PostMessageW(f.PaintBox->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(f.PaintBox->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    PumpThroughLoop(100);
    EXPECT_EQ(f.CurrentEmoticon(), 2);
    EXPECT_EQ(ClipboardUnicode(), L"(laugh)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (laugh) to the clipboard");
}

TEST_F(BoardKeyboardTest, ScreenReadersSeeAListOfTheCodesThatFollowsTheKeys) {
    TFormMain& f = *form;
    ComPtr<IAccessible> acc;
    ASSERT_EQ(AccessibleObjectFromWindow(f.PaintBox->Handle(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(acc.GetAddressOf())),
              S_OK);
    ASSERT_TRUE(acc);

    LONG count = 0;
    EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 114);
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(acc->get_accRole(Child(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LIST);
    EXPECT_EQ(acc->get_accRole(Child(1), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LISTITEM);
    EXPECT_EQ(NameOf(acc.Get(), 1), L"smile");
    EXPECT_EQ(NameOf(acc.Get(), 6), L"wink");
    EXPECT_EQ(NameOf(acc.Get(), 114), L"rainbow");
    BSTR action = nullptr;
    EXPECT_EQ(acc->get_accDefaultAction(Child(1), &action), S_OK);
    EXPECT_EQ(std::wstring(action ? action : L""), L"Copy");
    SysFreeString(action);

    // Locations: inside the board on screen; child 20, picture 19, is in row 1, column 1 of 18.
    RECT board{};
    GetClientRect(f.PaintBox->Handle(), &board);
    MapWindowPoints(f.PaintBox->Handle(), nullptr, reinterpret_cast<POINT*>(&board), 2);
    LONG x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(acc->accLocation(&x, &y, &w, &h, Child(20)), S_OK);
    EXPECT_EQ(x, board.left + 25);
    EXPECT_EQ(y, board.top + 25);
    EXPECT_EQ(w, 25);
    EXPECT_EQ(h, 25);
    EXPECT_TRUE(x >= board.left && y >= board.top && x + w <= board.right && y + h <= board.bottom);
    VARIANT hit;
    VariantInit(&hit);
    EXPECT_EQ(acc->accHitTest(x + 12, y + 12, &hit), S_OK);
    EXPECT_EQ(hit.lVal, 20);

    // The focused child follows the keys, and the board says so as it happens.
    EXPECT_EQ(FocusedChild(acc.Get()), -1) << "nothing focused before the board has the focus";
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION, nullptr, &RecordEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    g_events.clear();
    TabToBoard();
    EXPECT_EQ(FocusedChild(acc.Get()), 1);
    PressKey(VK_DOWN);
    PressKey(VK_RIGHT);
    EXPECT_EQ(FocusedChild(acc.Get()), 20);
    const LONG current = StateOf(acc.Get(), 20);
    EXPECT_TRUE(current & STATE_SYSTEM_FOCUSED);
    EXPECT_TRUE(current & STATE_SYSTEM_SELECTED);
    EXPECT_TRUE(current & STATE_SYSTEM_FOCUSABLE);
    EXPECT_TRUE(current & STATE_SYSTEM_SELECTABLE);
    const LONG other = StateOf(acc.Get(), 1);
    EXPECT_FALSE(other & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED));
    EXPECT_TRUE(other & STATE_SYSTEM_SELECTABLE);
    PumpThroughLoop(50);
    if (hook) UnhookWinEvent(hook);
    auto raised = [&](DWORD event, LONG child) {
        for (const TRecordedEvent& e : g_events)
            if (e.Event == event && e.Window == f.PaintBox->Handle() && e.Object == OBJID_CLIENT && e.Child == child)
                return true;
        return false;
    };
    EXPECT_TRUE(raised(EVENT_OBJECT_FOCUS, 19));
    EXPECT_TRUE(raised(EVENT_OBJECT_FOCUS, 20));
    EXPECT_TRUE(raised(EVENT_OBJECT_SELECTION, 20));

    // A picture the window is too small to show is invisible; one it shows is not.
    ResizeBoardTo(f, 474, 100);  // four rows: pictures 0..71
    EXPECT_FALSE(StateOf(acc.Get(), 72) & STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(StateOf(acc.Get(), 73) & STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(StateOf(acc.Get(), 114) & STATE_SYSTEM_INVISIBLE);

    // The default action copies.
    EXPECT_EQ(acc->accDoDefaultAction(Child(6)), S_OK);
    EXPECT_EQ(ClipboardUnicode(), L"(wink)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (wink) to the clipboard");

    // Selecting through the object makes the picture current.
    EXPECT_EQ(acc->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(3)), S_OK);
    EXPECT_EQ(f.CurrentEmoticon(), 2);

    // A client that keeps the object past the window gets an error, not a crash.
    Destroy();
    EXPECT_EQ(acc->get_accChildCount(&count), RPC_E_DISCONNECTED);
}

TEST_F(BoardKeyboardTest, TheAccessibleObjectLetsGoWhenTheWindowIsDestroyed) {
    TFormMain& f = *form;
    ComPtr<IAccessible> acc;
    ASSERT_EQ(AccessibleObjectFromWindow(f.PaintBox->Handle(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(acc.GetAddressOf())),
              S_OK);
    TabToBoard();
    ASSERT_EQ(f.CurrentEmoticon(), 0);
    PutOnClipboard(L"before");
    const std::string status = f.StatusBar->SimpleText();

    // The window goes while the form lives on (a session end that closes the program, say).
    DestroyWindow(f.Handle());
    PumpMessages();
    ASSERT_EQ(f.PaintBox->Handle(), nullptr);

    // Another program's window, fully painted: nothing of this program may repaint it.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    UpdateWindow(other);
    ValidateRect(other, nullptr);

    LONG count = 0;
    EXPECT_EQ(acc->get_accChildCount(&count), RPC_E_DISCONNECTED);
    EXPECT_EQ(acc->accSelect(SELFLAG_TAKESELECTION, Child(6)), RPC_E_DISCONNECTED);
    EXPECT_EQ(acc->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(7)), RPC_E_DISCONNECTED);
    EXPECT_EQ(acc->accDoDefaultAction(Child(6)), RPC_E_DISCONNECTED);
    EXPECT_EQ(NameOf(acc.Get(), 6), L"<none>");
    EXPECT_EQ(f.CurrentEmoticon(), 0) << "no client call reaches the form";
    EXPECT_EQ(f.StatusBar->SimpleText(), status);
    EXPECT_EQ(ClipboardUnicode(), L"before");
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(other, &update, FALSE)) << "another window was made to repaint";
    DestroyWindow(other);
}

// The copy puts Unicode text on the clipboard; a program that asks for 8-bit text gets it in
// the ANSI code page of the copy's locale, as from any Unicode program, never as UTF-8.
TEST_F(BoardKeyboardTest, CopiedTextReachesEightBitReadersInTheirCodePage) {
    TFormMain& f = *form;
    const std::wstring texts[] = {L"(smile)", L"(caf\u00e9)", L"(\u00e0 \u00f7 \u00b1)", L"(\u65e5\u672c)"};
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(Narrow(text));
        ASSERT_TRUE(CopyTextToClipboard(f.Handle(), Narrow(text)));
        EXPECT_EQ(ClipboardUnicode(), text);

        ASSERT_TRUE(OpenClipboard(nullptr));
        LCID locale = MAKELCID(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))), SORT_DEFAULT);
        if (HANDLE data = GetClipboardData(CF_LOCALE)) {
            if (const auto* lcid = static_cast<const LCID*>(GlobalLock(data))) {
                locale = *lcid;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        UINT codePage = 0;
        ASSERT_GT(GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                 reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t)),
                  0);
        ASSERT_NE(codePage, static_cast<UINT>(CP_UTF8)) << "an 8-bit code page tells the two apart";
        const int size = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string expected(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(codePage, 0, text.c_str(), -1, expected.data(), size, nullptr, nullptr);
        expected.resize(static_cast<size_t>(size) - 1);
        EXPECT_EQ(ClipboardAnsi(), expected);
        if (text != L"(smile)") {
            EXPECT_NE(ClipboardAnsi(), Narrow(text)) << "UTF-8 bytes as 8-bit text";
        }
    }
}

TEST_F(BoardKeyboardTest, SelectingThroughTheObjectTakesTheFocusOnlyWhileTheBoardIsShown) {
    TFormMain& f = *form;
    ComPtr<IAccessible> acc;
    ASSERT_EQ(AccessibleObjectFromWindow(f.PaintBox->Handle(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(acc.GetAddressOf())),
              S_OK);
    struct Case {
        const char* name;
        TTabSheet* page;
        bool hideWindow;
        bool boardTakesFocus;
    };
    const Case cases[] = {
        {"Main page", f.TabSheetMain.get(), false, true},
        {"Tools page", f.TabSheetTools.get(), false, false},
        {"About page", f.TabSheetAbout.get(), false, false},
        {"window in the tray", f.TabSheetMain.get(), true, false},
    };
    LONG child = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Show();
        f.PageControl->SetActivePage(c.page);
        f.PageControlChange(f.PageControl.get());
        SetFocus(f.PageControl->Handle());
        if (c.hideWindow) f.Hide();
        PumpThroughLoop();
        const HWND before = GetFocus();
        ASSERT_NE(before, f.PaintBox->Handle());

        ++child;
        EXPECT_EQ(acc->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(child)), S_OK);
        EXPECT_EQ(f.CurrentEmoticon(), child - 1) << "the picture becomes current in any case";
        EXPECT_EQ(GetFocus(), c.boardTakesFocus ? f.PaintBox->Handle() : before);
        PumpThroughLoop();
    }
}

namespace {

// Windows keeps each window's "hide focus marks" state: WM_QUERYUISTATE answers it, and a
// WM_CHANGEUISTATE that changes it comes back as WM_UPDATEUISTATE. Wine 8 keeps none
// (measured: WM_QUERYUISTATE answers 0 and WM_CHANGEUISTATE changes nothing), so this plays
// the system's part for the board's window, on top of the board's own handling.
struct TUiState {
    LRESULT state = 0;
    std::vector<WPARAM> changes;  // the WM_CHANGEUISTATE requests the board sent
};

LRESULT CALLBACK UiStateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
    auto* ui = reinterpret_cast<TUiState*>(ref);
    auto apply = [&](LRESULT state) {
        return LOWORD(wParam) == UIS_SET     ? state | HIWORD(wParam)
               : LOWORD(wParam) == UIS_CLEAR ? state & ~static_cast<LRESULT>(HIWORD(wParam))
                                             : state;
    };
    switch (msg) {
    case WM_QUERYUISTATE:
        return ui->state;
    case WM_CHANGEUISTATE:
        ui->changes.push_back(wParam);
        if (apply(ui->state) != ui->state) SendMessageW(hwnd, WM_UPDATEUISTATE, wParam, 0);
        return 0;
    case WM_UPDATEUISTATE:
        ui->state = apply(ui->state);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

constexpr UINT_PTR kUiStateSubclass = 0x5549;

}  // namespace

TEST_F(BoardKeyboardTest, FocusMarkHonoursTheHideFocusStateUntilTheKeyboardIsUsed) {
    TFormMain& f = *form;
    TUiState ui;
    HWND board = f.PaintBox->Handle();
    ASSERT_TRUE(SetWindowSubclass(board, &UiStateProc, kUiStateSubclass, reinterpret_cast<DWORD_PTR>(&ui)));
    TabToBoard();
    ASSERT_GT(MarkedPixelsBelow(f, 0), 5);

    // The system hides focus marks, as Windows does for a user who works by mouse: the mark
    // goes at once, and a click shows none.
    SendMessageW(board, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(GetFocus(), board);
    EXPECT_EQ(MarkedPixelsBelow(f, 0), 0) << "the mark goes at once";
    const LPARAM at = MAKELPARAM(25 + 5, 5);  // sad
    SendMessageW(board, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(board, WM_LBUTTONUP, 0, at);
    PumpThroughLoop();
    ASSERT_EQ(f.CurrentEmoticon(), 1);
    EXPECT_EQ(MarkedPixelsBelow(f, 1), 0) << "a click shows no mark";
    EXPECT_THAT(ui.changes, testing::IsEmpty()) << "a click is no keyboard use";

    // A key in the board: the board asks for the marks, and the mark shows.
    PressKey(VK_RIGHT);
    ASSERT_EQ(f.CurrentEmoticon(), 2);
    EXPECT_THAT(ui.changes, testing::Contains(MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS)));
    EXPECT_EQ(ui.state & UISF_HIDEFOCUS, 0);
    EXPECT_GT(MarkedPixelsBelow(f, 2), 5);

    // Hidden and shown again by the system: the mark follows at once each time.
    SendMessageW(board, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(MarkedPixelsBelow(f, 2), 0);
    SendMessageW(board, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    EXPECT_GT(MarkedPixelsBelow(f, 2), 5);
    RemoveWindowSubclass(board, &UiStateProc, kUiStateSubclass);
}
