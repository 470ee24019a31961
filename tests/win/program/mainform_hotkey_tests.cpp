// Summon by hotkey on the real window: the settings of the hotkey (load, save, Cancel,
// Reset, damaged and unusable values), a chord another program holds, the round trip of
// the window's state over a target window with a text box, typing into it, and the
// clipboard used instead when the target is gone or refuses the typed text.

#include <gmock/gmock.h>
#include <oleacc.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "HotKey.h"
#include "KeysAndClipboard.h"
#include "MainFormFixture.h"
#include "TypedInput.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

// A chord pressed in the window that has the focus as a keyboard sends it: each modifier
// goes down before the key and up after it.
void PressChordKeys(std::initializer_list<WORD> modifiers, WORD key) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr) << "no window has the focus";
    BYTE saved[256];
    GetKeyboardState(saved);
    BYTE state[256];
    std::copy(std::begin(saved), std::end(saved), std::begin(state));
    auto send = [&](UINT msg, WORD vk) {
        const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        const bool up = msg == WM_KEYUP || msg == WM_SYSKEYUP;
        state[vk] = up ? 0 : 0x80;
        SetKeyboardState(state);
        SendMessageW(focus, msg, vk, static_cast<LPARAM>(1 | (scan << 16) | (up ? (3u << 30) : 0)));
    };
    const bool alt = std::find(modifiers.begin(), modifiers.end(), WORD{VK_MENU}) != modifiers.end();
    for (WORD m : modifiers) send(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, m);
    send(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key);
    send(alt ? WM_SYSKEYUP : WM_KEYUP, key);
    for (WORD m : modifiers) send(alt ? WM_SYSKEYUP : WM_KEYUP, m);
    SetKeyboardState(saved);
    PumpThroughLoop();
}

bool IsTopmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

constexpr WORD kDefaultControlValue = MAKEWORD(VK_F11, HOTKEYF_CONTROL | HOTKEYF_SHIFT);

// Another program's window in front, with a text box that has its focus (as Notepad keeps
// the focus in its edit control).
class TTargetWindow {
public:
    TTargetWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"GrinpadTestTarget";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"notes.txt - Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 300,
                                 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 280, 150, window, nullptr,
                               wc.hInstance, nullptr);
    }
    ~TTargetWindow() {
        if (IsWindow(window)) DestroyWindow(window);
    }
    void Activate() const {
        SetForegroundWindow(window);
        SetFocus(edit);
        PumpThroughLoop();
    }
    std::wstring Text() const { return TextOf(edit); }

    HWND window = nullptr;
    HWND edit = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_SETFOCUS) {
            if (HWND child = GetWindow(hwnd, GW_CHILD)) SetFocus(child);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

// Puts its own function in SendInput's place for its life.
class TSendInputStandIn {
public:
    explicit TSendInputStandIn(UINT answer) {
        SetSendInput([this, answer](UINT count, INPUT*, int) {
            calls.push_back(count);
            return answer;
        });
    }
    ~TSendInputStandIn() { SetSendInput(nullptr); }
    std::vector<UINT> calls;
};

// Win events of the live-region kind, as a screen reader receives them.
std::vector<HWND> g_liveRegionChanges;
void CALLBACK RecordLiveRegion(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (object == OBJID_CLIENT && child == CHILDID_SELF) g_liveRegionChanges.push_back(hwnd);
}

class TLiveRegionRecorder {
public:
    TLiveRegionRecorder() {
        g_liveRegionChanges.clear();
        hook_ = SetWinEventHook(0x8019, 0x8019, nullptr, &RecordLiveRegion, GetCurrentProcessId(), 0,
                                WINEVENT_OUTOFCONTEXT);
    }
    ~TLiveRegionRecorder() {
        if (hook_) UnhookWinEvent(hook_);
    }
    bool Hooked() const { return hook_ != nullptr; }

private:
    HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace

class HotKeyTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        WriteBoardWindowSettings();
        WriteDword(kOptionsKey, "AlwaysOnTop", 0);
    }

    // The chord pressed, as Windows reports it to the window that registered it.
    void PressChord() {
        SendMessageW(form->Handle(), WM_HOTKEY, TFormMain::SummonHotKeyId, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F11));
        PumpThroughLoop(50);
    }
};

// ---------------------------------------------------------------------------------------
// Settings

TEST_F(HotKeyTest, NothingStoredRegistersTheDefaultChord) {
    TFormMain& f = Create();
    EXPECT_EQ(f.HotKeySummon->HotKey(), kDefaultControlValue);
    EXPECT_TRUE(f.CheckBoxUseHotKey->Checked());
    EXPECT_TRUE(f.HotKeyRegistered());
    EXPECT_TRUE(f.HotKeySummon->Enabled());
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+F11 brings Grinpad up from any program");
    // Registered for real: nobody else can have the chord now.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(RegisterHotKey(probe, 7, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_F11));
    DestroyWindow(probe);
    // The window that goes gives it back.
    Destroy();
    HWND after = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(RegisterHotKey(after, 7, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_F11));
    UnregisterHotKey(after, 7);
    DestroyWindow(after);
}

TEST_F(HotKeyTest, StoredValuesLoadSaveCancelAndReset) {
    // Ctrl+Shift+E, switched off.
    WriteDword(kOptionsKey, "HotKey", 0x645);
    WriteDword(kOptionsKey, "UseHotKey", 0);
    TFormMain& f = Create();
    EXPECT_EQ(f.HotKeySummon->HotKey(), MAKEWORD('E', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_FALSE(f.CheckBoxUseHotKey->Checked());
    EXPECT_FALSE(f.HotKeyRegistered());
    EXPECT_FALSE(f.HotKeySummon->Enabled()) << "the chord is chosen only while the hotkey is on";
    EXPECT_EQ(f.LabelHotKey->Caption(), "The hotkey is off");

    // Switched on by the user: registered at once, stored only by Save.
    SendMessageW(f.CheckBoxUseHotKey->Handle(), BM_SETCHECK, BST_CHECKED, 0);
    Click(*f.CheckBoxUseHotKey);
    EXPECT_TRUE(f.HotKeyRegistered());
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+E brings Grinpad up from any program");
    EXPECT_EQ(ReadDword(kOptionsKey, "UseHotKey"), 0u);
    Click(*f.ButtonSave);
    EXPECT_EQ(ReadDword(kOptionsKey, "HotKey"), 0x645u);
    EXPECT_EQ(ReadDword(kOptionsKey, "UseHotKey"), 1u);
    EXPECT_EQ(ValueType(kOptionsKey, "HotKey"), static_cast<DWORD>(REG_DWORD));

    // Another chord, then Cancel: back to the stored one, registered again.
    f.HotKeySummon->SetHotKey(MAKEWORD(VK_F9, HOTKEYF_ALT | HOTKEYF_SHIFT));
    EXPECT_EQ(f.LabelHotKey->Caption(), "Alt+Shift+F9 brings Grinpad up from any program");
    Click(*f.ButtonCancel);
    EXPECT_EQ(f.HotKeySummon->HotKey(), MAKEWORD('E', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+E brings Grinpad up from any program");

    // Reset: the default chord, on.
    Click(*f.ButtonReset);
    EXPECT_EQ(ValueType(kOptionsKey, "HotKey"), static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(f.HotKeySummon->HotKey(), kDefaultControlValue);
    EXPECT_TRUE(f.CheckBoxUseHotKey->Checked());
    EXPECT_TRUE(f.HotKeyRegistered());

    // The end-of-program save stores what the page shows.
    f.HotKeySummon->SetHotKey(MAKEWORD(VK_HOME, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_SHIFT));
    Destroy();
    EXPECT_EQ(ReadDword(kOptionsKey, "HotKey"), static_cast<DWORD>((MOD_CONTROL | MOD_ALT | MOD_SHIFT) << 8 | VK_HOME));
    EXPECT_EQ(ReadDword(kOptionsKey, "UseHotKey"), 1u);
}

TEST_F(HotKeyTest, WrongTypedValuesAreReportedLikeTheOthers) {
    for (const char* name : {"HotKey", "UseHotKey"}) {
        SCOPED_TRACE(name);
        Destroy();
        ClearProgramSettings();
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        WriteDword(kOptionsKey, "HotKey", 0x645);
        WriteText(kOptionsKey, name, "1");
        boxes.reset();  // the old recorder's end must not come after the new one's start
        boxes = std::make_unique<TMessageBoxRecorder>(IDOK);
        TFormMain& f = Create();
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].Text, std::string("Invalid registry data type: \"") + name + "\"");
        EXPECT_NE(f.Handle(), nullptr);
        // The end of the program writes nothing over what is stored.
        Destroy();
        EXPECT_EQ(ValueType(kOptionsKey, name), static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(ReadDword(kOptionsKey, "AutoUpdate"), 0u);
    }
}

TEST_F(HotKeyTest, UnusableStoredChordIsShownAndNotRegistered) {
    const struct {
        DWORD stored;
        const char* text;
    } cases[] = {
        {(MOD_CONTROL | MOD_ALT) << 8 | 'E',
         "Ctrl+Alt+E types a character on some keyboard layouts: choose a key such as F11"},
        {MOD_CONTROL << 8 | 'S', "Ctrl+S is too easily taken from other programs: use two of Ctrl, Alt and Shift"},
        {0x12345678, "Press the hotkey: two of Ctrl, Alt and Shift with a key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Destroy();
        WriteDword(kOptionsKey, "HotKey", c.stored);
        TFormMain& f = Create();
        EXPECT_TRUE(boxes->Shown().empty());
        EXPECT_FALSE(f.HotKeyRegistered());
        EXPECT_EQ(f.LabelHotKey->Caption(), c.text);
        EXPECT_EQ(f.StatusBar->SimpleText(), c.text);
    }
}

TEST_F(HotKeyTest, ChordTypedIntoTheControlIsRegisteredAtOnce) {
    TFormMain& f = Create();
    f.Show();
    f.PageControl->SetActivePage(f.TabSheetTools.get());
    f.ListBoxTools->SetItemIndex(5);
    f.ListBoxToolsSelectionChange(f.ListBoxTools.get());
    ASSERT_TRUE(f.GroupBoxHotKey->Visible());
    SetFocus(f.HotKeySummon->Handle());
    PumpThroughLoop();
    ASSERT_TRUE(f.HotKeySummon->Focused());
    // Ctrl+Shift+F9 pressed in the control: the control reports it, the program takes it.
    PressChordKeys({VK_CONTROL, VK_SHIFT}, VK_F9);
    EXPECT_EQ(f.HotKeySummon->HotKey(), MAKEWORD(VK_F9, HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_TRUE(f.HotKeyRegistered());
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+F9 brings Grinpad up from any program");
    // Ctrl+Alt+Q: refused with its reason on the page; no hotkey meanwhile.
    PressChordKeys({VK_CONTROL, VK_MENU}, 'Q');
    EXPECT_FALSE(f.HotKeyRegistered());
    EXPECT_THAT(f.LabelHotKey->Caption(), ::testing::StartsWith("Ctrl+Alt+Q types a character"));
}

TEST_F(HotKeyTest, ChordHeldByAnotherProgramIsSaidOnceAndGrinpadGoesOn) {
    OleInitialize(nullptr);
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(other, 9, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_F11));
    {
        TLiveRegionRecorder announced;
        ASSERT_TRUE(announced.Hooked());
        TFormMain& f = Create();
        f.Show();
        PumpThroughLoop(100);
        EXPECT_FALSE(f.HotKeyRegistered());
        EXPECT_EQ(f.StatusBar->SimpleText(), "Ctrl+Shift+F11 is in use by another program");
        EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+F11 is in use by another program");
        EXPECT_TRUE(boxes->Shown().empty()) << "no message box: the status bar and the Tools page say it";
        EXPECT_EQ(std::count(g_liveRegionChanges.begin(), g_liveRegionChanges.end(), f.StatusBar->Handle()), 1)
            << "screen readers are told once";
        // Grinpad works without it: the board copies by keyboard.
        SetFocus(f.PaintBox->Handle());
        PressKey(VK_RETURN);
        EXPECT_EQ(ClipboardUnicode(), L"(smile)");
        // Another chord chosen on the page is free and taken.
        f.HotKeySummon->SetHotKey(MAKEWORD(VK_F11, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_SHIFT));
        EXPECT_TRUE(f.HotKeyRegistered());
        Destroy();
    }
    UnregisterHotKey(other, 9);
    DestroyWindow(other);
    OleUninitialize();
}

// ---------------------------------------------------------------------------------------
// The round trip and typing

namespace {

enum class TBefore { Hidden, Minimized, Normal, Maximized, NormalOnTop };

struct TLookSeen {
    bool Visible;
    bool Iconic;
    bool Zoomed;
    bool Topmost;
    int Page;
    bool operator==(const TLookSeen&) const = default;
};

// What the user sees of the window: a hidden window is hidden, whether it was minimised
// before it went to the tray or not.
TLookSeen LookOf(const TFormMain& f) {
    const bool visible = IsWindowVisible(f.Handle()) != FALSE;
    return {visible, visible && IsIconic(f.Handle()), visible && IsZoomed(f.Handle()), IsTopmost(f.Handle()),
            f.PageControl->ActivePageIndex()};
}

std::string Describe(const TLookSeen& l) {
    return std::string(l.Visible ? "visible" : "hidden") + (l.Iconic ? " minimised" : "") +
           (l.Zoomed ? " maximised" : "") + (l.Topmost ? " on top" : "") + " page " + std::to_string(l.Page);
}

}  // namespace

class HotKeyRoundTripTest : public HotKeyTest {
protected:
    // The window as the user left it before pressing the chord.
    TFormMain& Prepare(TBefore before) {
        if (before == TBefore::NormalOnTop) WriteDword(kOptionsKey, "AlwaysOnTop", 1);
        WriteDword(kOptionsKey, "HideOnMinimize", before == TBefore::Hidden ? 1 : 0);
        TFormMain& f = Create();
        switch (before) {
            case TBefore::Hidden:
                f.Show();
                PumpThroughLoop();
                ShowWindow(f.Handle(), SW_MINIMIZE);  // hides to the tray
                break;
            case TBefore::Minimized:
                f.Show();
                f.PageControl->SetActivePage(f.TabSheetTools.get());
                PumpThroughLoop();
                ShowWindow(f.Handle(), SW_MINIMIZE);
                break;
            case TBefore::Maximized:
                f.Show();
                ShowWindow(f.Handle(), SW_MAXIMIZE);
                break;
            case TBefore::Normal:
            case TBefore::NormalOnTop:
                f.Show();
                f.PageControl->SetActivePage(f.TabSheetTools.get());
                break;
        }
        PumpThroughLoop(50);
        return f;
    }
};

TEST_F(HotKeyRoundTripTest, EachStateComesBackAsItWas) {
    const struct {
        const char* what;
        TBefore before;
        bool byEsc;  // else the chord again
    } cases[] = {
        {"hidden, Esc", TBefore::Hidden, true},
        {"hidden, chord", TBefore::Hidden, false},
        {"minimised, Esc", TBefore::Minimized, true},
        {"normal, chord", TBefore::Normal, false},
        {"maximised, Esc", TBefore::Maximized, true},
        {"always on top, Esc", TBefore::NormalOnTop, true},
        {"always on top, chord", TBefore::NormalOnTop, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Destroy();
        TFormMain& f = Prepare(c.before);
        const TLookSeen before = LookOf(f);
        if (c.before == TBefore::Hidden) {
            ASSERT_FALSE(before.Visible);
        }
        if (c.before == TBefore::Minimized) {
            ASSERT_TRUE(before.Iconic && before.Visible);
        }
        TTargetWindow target;
        target.Activate();
        ASSERT_EQ(GetForegroundWindow(), target.window);

        PressChord();
        EXPECT_TRUE(f.Summoned());
        EXPECT_EQ(f.HotKeyTarget(), target.window);
        EXPECT_EQ(GetForegroundWindow(), f.Handle());
        EXPECT_TRUE(IsWindowVisible(f.Handle()) && !IsIconic(f.Handle()));
        EXPECT_EQ(IsZoomed(f.Handle()) != FALSE, c.before == TBefore::Maximized) << "shown where it is";
        EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());
        EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
        EXPECT_EQ(f.StatusBar->SimpleText(), "Enter types (smile) into Target");

        if (c.byEsc)
            PressKey(VK_ESCAPE);
        else
            PressChord();
        PumpThroughLoop(50);
        EXPECT_FALSE(f.Summoned());
        EXPECT_EQ(GetForegroundWindow(), target.window);
        const TLookSeen after = LookOf(f);
        EXPECT_EQ(after, before) << "before: " << Describe(before) << "; after: " << Describe(after);
        EXPECT_EQ(target.Text(), L"") << "nothing typed";
        Destroy();
    }
}

TEST_F(HotKeyRoundTripTest, EnterAndDoubleClickTypeTheCodeWithoutTheClipboard) {
    for (bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "double click" : "Enter");
        Destroy();
        TFormMain& f = Prepare(TBefore::Hidden);
        TTargetWindow target;
        target.Activate();
        PutOnClipboard(L"before");
        const DWORD sequence = GetClipboardSequenceNumber();

        PressChord();
        ASSERT_TRUE(f.Summoned());
        if (byDoubleClick) {
            const LPARAM at = MAKELPARAM(5 * 25 + 12, 12);  // wink
            SendMessageW(f.PaintBox->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(f.PaintBox->Handle(), WM_LBUTTONUP, 0, at);
            SendMessageW(f.PaintBox->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            SendMessageW(f.PaintBox->Handle(), WM_LBUTTONUP, 0, at);
        } else {
            // Type-ahead picks the picture: "wi" is wink.
            PostMessageW(GetFocus(), WM_CHAR, L'w', 1);
            PostMessageW(GetFocus(), WM_CHAR, L'i', 1);
            PumpThroughLoop();
            EXPECT_EQ(f.StatusBar->SimpleText(), "Enter types (wink) into Target");
            PressKey(VK_RETURN);
        }
        PumpThroughLoop(200);
        EXPECT_EQ(target.Text(), L"(wink)");
        EXPECT_FALSE(IsWindowVisible(f.Handle())) << "back in the tray";
        EXPECT_EQ(GetForegroundWindow(), target.window);
        EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was not touched";
        EXPECT_EQ(ClipboardUnicode(), L"before");
        EXPECT_EQ(f.StatusBar->SimpleText(), "Typed (wink) into Target");
        Destroy();
    }
}

TEST_F(HotKeyRoundTripTest, EnterWithoutTheHotkeyStillCopies) {
    TFormMain& f = Prepare(TBefore::Normal);
    f.PageControl->SetActivePage(f.TabSheetMain.get());
    SetFocus(f.PaintBox->Handle());
    PumpThroughLoop();
    PressKey(VK_RETURN);
    EXPECT_FALSE(f.Summoned());
    EXPECT_EQ(ClipboardUnicode(), L"(smile)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (smile) to the clipboard");
    // The chord with Grinpad itself in front brings no round trip: Enter still copies.
    PressChord();
    EXPECT_FALSE(f.Summoned());
    EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
}

TEST_F(HotKeyRoundTripTest, TargetThatRefusesOrIsGoneGetsTheClipboardAndGrinpadSaysSo) {
    const struct {
        const char* what;
        bool destroyTarget;
        const char* status;
    } cases[] = {
        {"input refused", false, "Target did not take typed text: copied (smile) to the clipboard"},
        {"target gone", true, "The window you came from is gone: copied (smile) to the clipboard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Destroy();
        OleInitialize(nullptr);
        TFormMain& f = Prepare(TBefore::Hidden);
        auto target = std::make_unique<TTargetWindow>();
        target->Activate();
        PutOnClipboard(L"before");
        TSendInputStandIn refusing(0);  // as SendInput answers when the input is blocked
        TLiveRegionRecorder announced;

        PressChord();
        ASSERT_TRUE(f.Summoned());
        if (c.destroyTarget) target.reset();
        PressKey(VK_RETURN);
        PumpThroughLoop(100);
        EXPECT_EQ(ClipboardUnicode(), L"(smile)");
        EXPECT_EQ(f.StatusBar->SimpleText(), c.status);
        EXPECT_TRUE(IsWindowVisible(f.Handle()) && !IsIconic(f.Handle())) << "Grinpad stays up to say it";
        EXPECT_FALSE(f.Summoned());
        EXPECT_GE(std::count(g_liveRegionChanges.begin(), g_liveRegionChanges.end(), f.StatusBar->Handle()), 1);
        if (target) {
            EXPECT_EQ(refusing.calls, std::vector<UINT>{14u}) << "seven characters, each pressed and released";
            EXPECT_EQ(target->Text(), L"");
        } else {
            EXPECT_TRUE(refusing.calls.empty()) << "nothing is typed when there is no target";
        }
        Destroy();
        OleUninitialize();
    }
}

TEST_F(HotKeyRoundTripTest, AWindowComingUpUnderAStillPointerKeepsTheAnnouncedText) {
    TFormMain& f = Prepare(TBefore::Hidden);
    TTargetWindow target;
    target.Activate();
    PressChord();
    ASSERT_EQ(f.StatusBar->SimpleText(), "Enter types (smile) into Target");
    // The system's move for the window that appeared under the pointer, which stood still.
    POINT pointer{};
    ASSERT_TRUE(GetCursorPos(&pointer));
    ScreenToClient(f.PaintBox->Handle(), &pointer);
    SendMessageW(f.PaintBox->Handle(), WM_MOUSEMOVE, 0,
                 MAKELPARAM(static_cast<WORD>(pointer.x), static_cast<WORD>(pointer.y)));
    EXPECT_EQ(f.StatusBar->SimpleText(), "Enter types (smile) into Target");
    // A real move names the picture under the pointer, as always.
    SendMessageW(f.PaintBox->Handle(), WM_MOUSEMOVE, 0,
                 MAKELPARAM(static_cast<WORD>(pointer.x == 5 * 25 + 12 ? 12 : 5 * 25 + 12), 12));
    EXPECT_THAT(f.StatusBar->SimpleText(), ::testing::StartsWith("Drag and drop ("));
}

TEST_F(HotKeyRoundTripTest, GoingToAnotherProgramEndsTheRoundTrip) {
    TFormMain& f = Prepare(TBefore::Hidden);
    TTargetWindow target;
    target.Activate();
    PressChord();
    ASSERT_TRUE(f.Summoned());
    // Another program became active (the system tells the window it lost the activation).
    SendMessageW(f.Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(f.Summoned());
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (smile) emoticon to Skype chat");
    // Back in Grinpad, Enter copies as it does when Grinpad was opened normally.
    f.Show();
    SetFocus(f.PaintBox->Handle());
    PumpThroughLoop();
    PressKey(VK_RETURN);
    EXPECT_EQ(ClipboardUnicode(), L"(smile)");
    EXPECT_EQ(target.Text(), L"");
}

TEST_F(HotKeyTest, TheKeysLabelNamesTheControlWhereWindowsLooksForIt) {
    TFormMain& f = Create();
    EXPECT_EQ(f.LabelSummonHotKey->Caption(), "Hotkey");
    EXPECT_EQ(f.HotKeySummon->FocusLabel(), f.LabelSummonHotKey.get());
    // Windows names a control from the text just before it in the tab order.
    EXPECT_EQ(GetWindow(f.HotKeySummon->Handle(), GW_HWNDPREV), f.LabelSummonHotKey->Handle());
    EXPECT_EQ(GetWindow(f.LabelSummonHotKey->Handle(), GW_HWNDPREV), f.CheckBoxUseHotKey->Handle());
    EXPECT_FALSE(GetWindowLongPtrW(f.LabelSummonHotKey->Handle(), GWL_STYLE) & WS_TABSTOP);
}

// ---------------------------------------------------------------------------------------
// Typing the emoji

namespace {

// Records every SendInput call and passes it on.
class TSendInputRecorder {
public:
    TSendInputRecorder() {
        SetSendInput([this](UINT count, INPUT* inputs, int size) {
            calls.emplace_back(inputs, inputs + count);
            return SendInput(count, inputs, size);
        });
    }
    ~TSendInputRecorder() { SetSendInput(nullptr); }
    std::vector<std::vector<INPUT>> calls;
};

// The UTF-16 units a call types, each from a Unicode key-down followed by its key-up.
std::wstring UnitsTyped(const std::vector<INPUT>& inputs) {
    std::wstring units;
    for (std::size_t i = 0; i + 1 < inputs.size(); i += 2) {
        const KEYBDINPUT& down = inputs[i].ki;
        const KEYBDINPUT& up = inputs[i + 1].ki;
        const bool pair = inputs[i].type == INPUT_KEYBOARD && inputs[i + 1].type == INPUT_KEYBOARD &&
                          down.dwFlags == KEYEVENTF_UNICODE && up.dwFlags == (KEYEVENTF_UNICODE | KEYEVENTF_KEYUP) &&
                          down.wVk == 0 && up.wVk == 0 && down.wScan == up.wScan;
        if (!pair) return L"<not a Unicode key-down and key-up pair at " + std::to_wstring(i) + L">";
        units += static_cast<wchar_t>(down.wScan);
    }
    if (inputs.size() % 2) units += L"<odd event count>";
    return units;
}

}  // namespace

TEST_F(HotKeyRoundTripTest, TheEmojiIsTypedWholeInOneCallWithoutTheClipboard) {
    WriteDword(kOptionsKey, "InsertAs", 1);
    TFormMain& f = Prepare(TBefore::Hidden);
    TTargetWindow target;
    PutOnClipboard(L"before");
    const DWORD sequence = GetClipboardSequenceNumber();
    const struct {
        const wchar_t* letters;
        const char* code;
        std::wstring units;
    } picks[] = {
        {L"whe", "whew", L"\U0001F62E\u200D\U0001F4A8"},  // joined by a zero-width joiner
        {L"hea", "heart", L"\u2764\uFE0F"},               // with its variation selector
    };
    std::wstring typed;
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.code);
        target.Activate();
        PressChord();
        ASSERT_TRUE(f.Summoned());
        PressKey(VK_HOME);  // the letters start a search of their own
        for (const wchar_t* c = pick.letters; *c; ++c) PostMessageW(GetFocus(), WM_CHAR, *c, 1);
        PumpThroughLoop();
        EXPECT_EQ(f.StatusBar->SimpleText(), std::string("Enter types the (") + pick.code + ") emoji into Target");
        TSendInputRecorder sent;
        PressKey(VK_RETURN);
        PumpThroughLoop(200);
        ASSERT_EQ(sent.calls.size(), 1u) << "the whole sequence in one call";
        EXPECT_EQ(UnitsTyped(sent.calls[0]), pick.units) << "each unit pressed and released, high surrogate first";
        typed += pick.units;
        EXPECT_EQ(target.Text(), typed);
        EXPECT_EQ(f.StatusBar->SimpleText(), std::string("Typed the (") + pick.code + ") emoji into Target");
        EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was not touched";
    }
    EXPECT_EQ(ClipboardUnicode(), L"before");

    // A target that refuses the keys gets the emoji on the clipboard instead.
    target.Activate();
    PressChord();
    ASSERT_TRUE(f.Summoned());
    TSendInputStandIn refusing(0);
    PressKey(VK_RETURN);
    PumpThroughLoop(100);
    EXPECT_EQ(ClipboardUnicode(), L"\u2764\uFE0F");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Target did not take typed text: copied the (heart) emoji to the clipboard");
    EXPECT_EQ(refusing.calls, std::vector<UINT>{4u});
}
