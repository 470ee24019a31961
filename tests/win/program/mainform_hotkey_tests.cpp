// Summon by hotkey on the real window: the settings of the hotkey (load, save, Cancel,
// Reset, damaged and unusable values, numbers kept as stored), the hotkey field (what
// changes the hotkey and what does not, what is announced), a chord another program holds,
// and the round trip over a program to type into that runs in a process of its own: the
// chord pressed on the keyboard as Windows takes it (SendInput), the window's state and
// focus coming back, Enter and Esc taken whole, typing that waits for the modifier keys, a
// target on top of all, a switch to the front that Windows refuses, a message box open, and
// the clipboard used instead when the target is gone or refuses typed text.

#include <gmock/gmock.h>
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <thread>

#include "Dialogs.h"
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
    if (key) {
        send(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key);
        send(alt ? WM_SYSKEYUP : WM_KEYUP, key);
    }
    for (WORD m : modifiers) send(alt ? WM_SYSKEYUP : WM_KEYUP, m);
    SetKeyboardState(saved);
    PumpThroughLoop();
}

// A key pressed or released on the keyboard, as Windows takes it: it goes to whatever window
// has the keyboard, in whichever program, and a registered hotkey is taken on the way.
void KeyboardKey(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ASSERT_EQ(SendInput(1, &input, sizeof(input)), 1u);
}
void KeyDown(WORD vk) { KeyboardKey(vk, false); }
void KeyUp(WORD vk) { KeyboardKey(vk, true); }

bool ModifierHeldNow() {
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN})
        if (GetAsyncKeyState(vk) < 0) return true;
    return false;
}

// Runs the program's message loop until the condition holds (true) or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        PumpThroughLoop(10);
    }
}

// A retry made on evidence that the environment failed, written where the end of the test
// run shows it (the build's artifacts/retries.log) and in the test's own output.
void NoteRetry(const std::string& what, const std::string& evidence) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    const std::string line = std::string(stamp) + " mainform_tests: retried " + what + "; evidence: " + evidence;
    std::printf("note: %s\n", line.c_str());
    const std::wstring folder = WinPath(std::string(GRINPAD_BINARY_DIR) + "/artifacts");
    CreateDirectoryW(folder.c_str(), nullptr);
    if (FILE* log = _wfopen((folder + L"\\retries.log").c_str(), L"ab")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

bool IsTopmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Whether the first window is above the second in the windows' order on the screen.
bool Above(HWND first, HWND second) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == first) return true;
        if (w == second) return false;
    }
    return false;
}

// Whether nobody holds the chord: a window of the test can register it.
bool ChordFree(UINT modifiers, UINT key) {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const bool free = RegisterHotKey(probe, 7, modifiers | MOD_NOREPEAT, key) != FALSE;
    if (free) UnregisterHotKey(probe, 7);
    DestroyWindow(probe);
    return free;
}

constexpr WORD kDefaultControlValue = MAKEWORD(VK_F11, HOTKEYF_CONTROL | HOTKEYF_SHIFT);

// A program to type into, in a process of its own (hotkeyprobe's target): a window with a
// text box that has its focus (as Notepad keeps the focus in its edit control), which logs
// every key and character the box receives with the modifier keys its program sees held.
class TTargetProcess {
public:
    explicit TTargetProcess(const wchar_t* mode = L"plain", std::wstring title = L"notes.txt - Target")
        : title_(std::move(title)) {
        static int count = 0;
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        log_ = std::wstring(temp) + L"grinpad-target-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++count) + L".log";
        std::wstring command =
            L"\"" + WinPath(GRINPAD_HOTKEYPROBE) + L"\" target \"" + title_ + L"\" " + mode + L" \"" + log_ + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                            &process_)) {
            ADD_FAILURE() << "could not start the target: " << GetLastError();
            return;
        }
        // Its text box, once made and focused (the log file is opened before the window).
        PumpUntil([&] {
            window = WindowOfProcess(process_.dwProcessId);
            edit = window ? FindWindowExW(window, nullptr, L"Edit", nullptr) : nullptr;
            return edit != nullptr;
        });
        if (!edit) ADD_FAILURE() << "the target's window did not come";
        // Its start finished: a window that has just come up still gets the display's focus
        // news, and Wine then takes the keys' state from the display afresh, which would
        // forget keys pressed meanwhile.
        WaitForInputIdle(process_.hProcess, 5000);
        PumpThroughLoop(300);
    }
    ~TTargetProcess() {
        Close();
        if (process_.hProcess) {
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        DeleteFileW(log_.c_str());
    }
    TTargetProcess(const TTargetProcess&) = delete;
    TTargetProcess& operator=(const TTargetProcess&) = delete;

    // In front with the caret in its text, as after a click into it.
    void Activate() const {
        SetForegroundWindow(window);
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        const bool ready = PumpUntil([&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) && info.hwndFocus == edit;
        });
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(thread, &info);
        ASSERT_TRUE(ready) << "the target did not come to the front: foreground " << GetForegroundWindow() << " window "
                           << window << " active " << info.hwndActive << " focus " << info.hwndFocus << " edit "
                           << edit;
    }
    // Its text, asked of the text box itself (another process's control answers WM_GETTEXT).
    std::wstring Text() const {
        wchar_t text[512] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(edit, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
        return std::wstring(text, static_cast<size_t>(copied));
    }
    // Empties its text; the log is read from here on.
    void Clear() {
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_ABORTIFHUNG, 2000, nullptr);
        logFrom_ = ReadLog().size();
    }
    // What the text box received since the last Clear, a line each ("down 0D -", "char 0028 -").
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadLog().substr(logFrom_));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }
    // The characters received since the last Clear, and each received with a modifier held.
    std::vector<std::string> Chars() const { return Matching("char "); }
    std::vector<std::string> EnterOrEscKeys() const {
        std::vector<std::string> keys;
        for (const std::string& line : Log())
            if (line.find(" 0D ") != std::string::npos || line.find(" 1B ") != std::string::npos)
                if (line.rfind("char", 0) != 0) keys.push_back(line);
        return keys;
    }
    // Its window closed, and its process ended.
    void Close() {
        if (window && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
        if (process_.hProcess && WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 1);
        PumpUntil([&] { return !window || !IsWindow(window); }, 2000);
    }

    HWND window = nullptr;
    HWND edit = nullptr;

private:
    // The target window of that process (several targets may share a caption).
    static HWND WindowOfProcess(DWORD processId) {
        struct TSearch {
            DWORD ProcessId;
            HWND Found;
        } search{processId, nullptr};
        EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                auto& s = *reinterpret_cast<TSearch*>(param);
                DWORD owner = 0;
                GetWindowThreadProcessId(hwnd, &owner);
                wchar_t name[64] = {};
                GetClassNameW(hwnd, name, 64);
                if (owner != s.ProcessId || std::wstring(name) != L"GrinpadProbeTarget") return TRUE;
                s.Found = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }
    std::string ReadLog() const {
        std::string text;
        if (FILE* f = _wfopen(log_.c_str(), L"rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }
    std::vector<std::string> Matching(const std::string& start) const {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.rfind(start, 0) == 0) lines.push_back(line);
        return lines;
    }
    std::wstring title_;
    std::wstring log_;
    size_t logFrom_ = 0;
    PROCESS_INFORMATION process_{};
};

// The characters a text arrives as in the target's log, each with no modifier held.
std::vector<std::string> PlainChars(const std::wstring& text) {
    std::vector<std::string> lines;
    for (wchar_t c : text) {
        char line[32];
        std::snprintf(line, sizeof(line), "char %04X -", static_cast<unsigned>(c));
        lines.push_back(line);
    }
    return lines;
}

// Grinpad's calls of SendInput: the number of events, and whether a modifier key was held on
// the keyboard at that moment. The events go on to the real SendInput, or get `answer`.
class TSendInputRecorder {
public:
    explicit TSendInputRecorder(std::optional<UINT> answer = std::nullopt) {
        SetSendInput([this, answer](UINT count, INPUT* inputs, int size) -> UINT {
            calls.push_back(count);
            events.emplace_back(inputs, inputs + count);
            if (ModifierHeldNow()) withModifierHeld++;
            return answer ? *answer : ::SendInput(count, inputs, size);
        });
    }
    ~TSendInputRecorder() { SetSendInput(nullptr); }
    TSendInputRecorder(const TSendInputRecorder&) = delete;
    TSendInputRecorder& operator=(const TSendInputRecorder&) = delete;
    std::vector<UINT> calls;
    std::vector<std::vector<INPUT>> events;  // each call's events
    int withModifierHeld = 0;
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
    static int Count(HWND hwnd) {
        PumpThroughLoop(20);  // the events come as messages of this thread
        return static_cast<int>(std::count(g_liveRegionChanges.begin(), g_liveRegionChanges.end(), hwnd));
    }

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

    // Ctrl+Shift+F11 (or another chord with F11) pressed and let go on the keyboard, in one
    // go: Windows hands it to the window that registered it, whichever window has the
    // keyboard.
    void PressChord(WORD first = VK_CONTROL, WORD second = VK_SHIFT) {
        std::vector<INPUT> inputs;
        for (auto [vk, up] : {std::pair{first, false},
                              {second, false},
                              {WORD{VK_F11}, false},
                              {WORD{VK_F11}, true},
                              {second, true},
                              {first, true}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = vk;
            input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        }
        ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
        PumpThroughLoop(20);
    }
    // The same keys one by one, as a person's hand gives them time to arrive in the window
    // that has the keyboard (there the chord's own key is taken before the modifiers' keys
    // arrive when they come all at once).
    void PressChordKeyByKey() {
        for (auto [vk, up] : {std::pair{WORD{VK_CONTROL}, false},
                              {WORD{VK_SHIFT}, false},
                              {WORD{VK_F11}, false},
                              {WORD{VK_F11}, true},
                              {WORD{VK_SHIFT}, true},
                              {WORD{VK_CONTROL}, true}}) {
            KeyboardKey(vk, up);
            PumpThroughLoop(5);
        }
    }

    // The Tools page's hotkey group shown.
    void ShowTheHotKeyGroup(TFormMain& f) {
        f.Show();
        ClickTab(f, *f.TabSheetTools);
        f.ListBoxTools->SetItemIndex(5);
        f.ListBoxToolsSelectionChange(f.ListBoxTools.get());
        ASSERT_TRUE(f.GroupBoxHotKey->Visible());
    }
    // And the focus in the hotkey field.
    void FocusTheHotKeyField(TFormMain& f) {
        ShowTheHotKeyGroup(f);
        SetFocus(f.HotKeySummon->Handle());
        PumpThroughLoop();
        ASSERT_TRUE(f.HotKeySummon->Focused());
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
    EXPECT_FALSE(ChordFree(MOD_CONTROL | MOD_SHIFT, VK_F11));
    // The window that goes gives it back.
    Destroy();
    EXPECT_TRUE(ChordFree(MOD_CONTROL | MOD_SHIFT, VK_F11));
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
    ShowTheHotKeyGroup(f);
    SendMessageW(f.CheckBoxUseHotKey->Handle(), BM_SETCHECK, BST_CHECKED, 0);
    Click(*f.CheckBoxUseHotKey);
    EXPECT_TRUE(f.HotKeyRegistered());
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+E brings Grinpad up from any program");
    EXPECT_EQ(ReadDword(kOptionsKey, "UseHotKey"), 0u);
    Click(*f.ButtonSave);
    EXPECT_EQ(ReadDword(kOptionsKey, "HotKey"), 0x645u);
    EXPECT_EQ(ReadDword(kOptionsKey, "UseHotKey"), 1u);
    EXPECT_EQ(ValueType(kOptionsKey, "HotKey"), static_cast<DWORD>(REG_DWORD));

    // Another chord typed, then Cancel: back to the stored one, registered again.
    SetFocus(f.HotKeySummon->Handle());
    PressChordKeys({VK_MENU, VK_SHIFT}, VK_F9);
    EXPECT_EQ(f.LabelHotKey->Caption(), "Alt+Shift+F9 brings Grinpad up from any program");
    EXPECT_FALSE(ChordFree(MOD_ALT | MOD_SHIFT, VK_F9));
    Click(*f.ButtonCancel);
    EXPECT_EQ(f.HotKeySummon->HotKey(), MAKEWORD('E', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+E brings Grinpad up from any program");
    EXPECT_TRUE(ChordFree(MOD_ALT | MOD_SHIFT, VK_F9));
    EXPECT_FALSE(ChordFree(MOD_CONTROL | MOD_SHIFT, 'E'));

    // Reset: the default chord, on.
    Click(*f.ButtonReset);
    EXPECT_EQ(ValueType(kOptionsKey, "HotKey"), static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(f.HotKeySummon->HotKey(), kDefaultControlValue);
    EXPECT_TRUE(f.CheckBoxUseHotKey->Checked());
    EXPECT_TRUE(f.HotKeyRegistered());

    // A chord typed but not saved works at once, and the end of the program keeps the chord
    // that is stored (the default here): only Save stores a chord.
    SetFocus(f.HotKeySummon->Handle());
    PressChordKeys({VK_CONTROL, VK_MENU, VK_SHIFT}, VK_HOME);
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Alt+Shift+Home brings Grinpad up from any program");
    Destroy();
    EXPECT_EQ(ReadDword(kOptionsKey, "HotKey"), 0x67Au);
    EXPECT_EQ(ReadDword(kOptionsKey, "UseHotKey"), 1u);

    // Typed and saved: stored.
    TFormMain& again = Create();
    FocusTheHotKeyField(again);
    PressChordKeys({VK_CONTROL, VK_MENU, VK_SHIFT}, VK_HOME);
    Click(*again.ButtonSave);
    EXPECT_EQ(ReadDword(kOptionsKey, "HotKey"), static_cast<DWORD>((MOD_CONTROL | MOD_ALT | MOD_SHIFT) << 8 | VK_HOME));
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

TEST_F(HotKeyTest, UnusableStoredChordIsShownNotRegisteredAndKeptByteForByte) {
    const struct {
        DWORD stored;
        const char* text;
        WORD field;  // what the hotkey field shows
    } cases[] = {
        {(MOD_CONTROL | MOD_ALT) << 8 | 'E',
         "Ctrl+Alt+E types a character on some keyboard layouts: choose a key such as F11",
         MAKEWORD('E', HOTKEYF_CONTROL | HOTKEYF_ALT)},
        {MOD_CONTROL << 8 | 'S', "Ctrl+S is too easily taken from other programs: use two of Ctrl, Alt and Shift",
         MAKEWORD('S', HOTKEYF_CONTROL)},
        {0x12345678, "Press the hotkey: two of Ctrl, Alt and Shift with a key", 0},
        // The default chord with a stray bit above the stored form.
        {0x0010067A, "Press the hotkey: two of Ctrl, Alt and Shift with a key", 0},
        // The Windows key: the field has no place for it, and the chord is not registered
        // without it (Ctrl+Shift+F11 stays free).
        {0x87A, "Win+F11 belongs to Windows: use Ctrl, Alt and Shift", 0},
        {0xE7A, "Ctrl+Shift+Win+F11 belongs to Windows: use Ctrl, Alt and Shift", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Destroy();
        WriteDword(kOptionsKey, "HotKey", c.stored);
        const std::vector<unsigned char> stored = ReadBytes(kOptionsKey, "HotKey");
        TFormMain& f = Create();
        EXPECT_TRUE(boxes->Shown().empty());
        EXPECT_FALSE(f.HotKeyRegistered());
        EXPECT_TRUE(ChordFree(MOD_CONTROL | MOD_SHIFT, VK_F11));
        EXPECT_EQ(f.LabelHotKey->Caption(), c.text);
        EXPECT_EQ(f.StatusBar->SimpleText(), c.text);
        EXPECT_EQ(f.HotKeySummon->HotKey(), c.field);
        // A start and an end without Save leave the number as it was stored.
        Destroy();
        EXPECT_EQ(ValueType(kOptionsKey, "HotKey"), static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(ReadBytes(kOptionsKey, "HotKey"), stored);
    }
}

TEST_F(HotKeyTest, ExtendedKeysReachTheFieldAsThemselves) {
    // Without the extended flag the field would name Home's scan code as the keypad's 7.
    const struct {
        DWORD stored;
        WORD field;
    } cases[] = {
        {(MOD_CONTROL | MOD_ALT | MOD_SHIFT) << 8 | VK_HOME,
         MAKEWORD(VK_HOME, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_SHIFT | HOTKEYF_EXT)},
        {(MOD_CONTROL | MOD_ALT) << 8 | VK_NEXT, MAKEWORD(VK_NEXT, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT)},
        {(MOD_CONTROL | MOD_SHIFT) << 8 | VK_INSERT,
         MAKEWORD(VK_INSERT, HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_EXT)},
        {(MOD_CONTROL | MOD_ALT) << 8 | VK_NUMPAD7, MAKEWORD(VK_NUMPAD7, HOTKEYF_CONTROL | HOTKEYF_ALT)},
        {(MOD_CONTROL | MOD_SHIFT) << 8 | VK_F11, kDefaultControlValue},
    };
    TFormMain& f = Create();
    ShowTheHotKeyGroup(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteDword(kOptionsKey, "HotKey", c.stored);
        Click(*f.ButtonCancel);  // loads what is stored
        EXPECT_EQ(f.HotKeySummon->HotKey(), c.field);
        EXPECT_EQ(LOWORD(SendMessageW(f.HotKeySummon->Handle(), HKM_GETHOTKEY, 0, 0)), c.field) << "the control's own";
        EXPECT_TRUE(f.HotKeyRegistered()) << "the chord is the stored one, the flag only names the key";
    }
}

TEST_F(HotKeyTest, TheFieldChangesTheHotkeyOnlyForAWholeUsableChordOrWhenCleared) {
    // Alt+Shift+F8, held by another program.
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(other, 9, MOD_ALT | MOD_SHIFT | MOD_NOREPEAT, VK_F8));
    const std::string ready = "Ctrl+Shift+F11 brings Grinpad up from any program";
    const struct {
        const char* what;
        std::function<void()> keys;
        bool defaultHeld;   // Ctrl+Shift+F11 still registered
        const char* label;  // right after the keys
        bool announced;     // screen readers are told
        bool statusSaysIt;  // the status bar shows the label's text
    } cases[] = {
        {"Ctrl and Alt alone",
         [] {
             PressChordKeys({VK_CONTROL, VK_MENU}, 0);
         },
         true, ready.c_str(), false, false},
        {"a chord that types a character",
         [] {
             PressChordKeys({VK_CONTROL, VK_MENU}, 'Q');
         },
         true, "Ctrl+Alt+Q types a character on some keyboard layouts: choose a key such as F11", true, true},
        {"a key with one modifier", [] { PressChordKeys({VK_CONTROL}, 'S'); }, true,
         "Ctrl+S is too easily taken from other programs: use two of Ctrl, Alt and Shift", true, true},
        {"a chord another program holds",
         [] {
             PressChordKeys({VK_MENU, VK_SHIFT}, VK_F8);
         },
         true, "Alt+Shift+F8 is in use by another program", true, true},
        {"a usable chord",
         [] {
             PressChordKeys({VK_CONTROL, VK_SHIFT}, VK_F9);
         },
         false, "Ctrl+Shift+F9 brings Grinpad up from any program", true, false},
        {"Backspace", [] { PressChordKeys({}, VK_BACK); }, false,
         "Press the hotkey: two of Ctrl, Alt and Shift with a key", true, true},
        {"Delete", [] { PressChordKeys({}, VK_DELETE); }, false,
         "Press the hotkey: two of Ctrl, Alt and Shift with a key", true, true},
        // Shift pressed on its own (on the way to Shift+Tab) is a chord not yet typed.
        {"Shift alone", [] { PressChordKeys({VK_SHIFT}, 0); }, true, ready.c_str(), false, false},
    };
    OleInitialize(nullptr);
    TFormMain& f = Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored settings again: nothing stored, so the default chord.
        Click(*f.ButtonCancel);
        FocusTheHotKeyField(f);
        ASSERT_EQ(f.LabelHotKey->Caption(), ready);
        ASSERT_TRUE(f.HotKeyRegistered());
        TLiveRegionRecorder announced;
        ASSERT_TRUE(announced.Hooked());
        c.keys();
        EXPECT_EQ(!ChordFree(MOD_CONTROL | MOD_SHIFT, VK_F11), c.defaultHeld);
        EXPECT_EQ(f.HotKeyRegistered(), c.defaultHeld || std::string(c.what) == "a usable chord");
        EXPECT_EQ(f.LabelHotKey->Caption(), c.label);
        EXPECT_EQ(TLiveRegionRecorder::Count(f.LabelHotKey->Handle()), c.announced ? 1 : 0);
        EXPECT_EQ(f.StatusBar->SimpleText() == c.label, c.statusSaysIt);
        // Leaving the field: it shows the chord in use again, the label says what it is.
        SetFocus(f.ListBoxTools->Handle());
        PumpThroughLoop();
        if (c.defaultHeld) {
            EXPECT_EQ(f.HotKeySummon->HotKey(), kDefaultControlValue);
            EXPECT_EQ(f.LabelHotKey->Caption(), ready);
        }
    }
    // Nothing the field showed is stored by the end of the program without Save (the last
    // keys were Shift alone, which used to store "no hotkey").
    Destroy();
    EXPECT_EQ(ReadDword(kOptionsKey, "HotKey"), 0x67Au);
    OleUninitialize();
    UnregisterHotKey(other, 9);
    DestroyWindow(other);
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
        EXPECT_EQ(TLiveRegionRecorder::Count(f.StatusBar->Handle()), 1) << "screen readers are told once";
        // Grinpad works without it: the board copies by keyboard.
        SetFocus(f.PaintBox->Handle());
        PressKey(VK_RETURN);
        EXPECT_EQ(ClipboardUnicode(), L"(smile)");
        // Another chord typed on the page is free and taken.
        FocusTheHotKeyField(f);
        PressChordKeys({VK_CONTROL, VK_MENU, VK_SHIFT}, VK_F11);
        EXPECT_TRUE(f.HotKeyRegistered());
        EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Alt+Shift+F11 brings Grinpad up from any program");
        Destroy();
    }
    UnregisterHotKey(other, 9);
    DestroyWindow(other);
    OleUninitialize();
}

TEST_F(HotKeyTest, TheChordInTheHotkeyFieldIsTheFieldsInput) {
    TFormMain& f = Create();
    FocusTheHotKeyField(f);
    // Something else shown in the field first, so that the chord's arrival can be seen.
    PressChordKeys({VK_CONTROL}, 'S');
    ASSERT_NE(f.LabelHotKey->Caption(), "Ctrl+Shift+F11 brings Grinpad up from any program");
    PressChordKeyByKey();
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetTools.get()) << "the user stays on the Tools page";
    EXPECT_EQ(GetFocus(), f.HotKeySummon->Handle());
    EXPECT_EQ(f.HotKeySummon->HotKey(), kDefaultControlValue);
    EXPECT_EQ(f.LabelHotKey->Caption(), "Ctrl+Shift+F11 brings Grinpad up from any program");
    EXPECT_FALSE(f.Summoned());
    EXPECT_TRUE(f.HotKeyRegistered());
}

TEST_F(HotKeyTest, LabelsNameTheirControlsWhereWindowsLooksForThem) {
    TFormMain& f = Create();
    f.Show();
    ClickTab(f, *f.TabSheetTools);
    PumpThroughLoop();
    EXPECT_EQ(f.LabelSummonHotKey->Caption(), "Hotkey");
    // Windows names a control from the text just before it in the window order; the label
    // takes no focus of its own.
    const std::vector<std::pair<TControl*, TControl*>> named = {
        {f.HotKeySummon.get(), f.LabelSummonHotKey.get()},     {f.EditProxyHost.get(), f.EditProxyHost->EditLabel()},
        {f.EditProxyPort.get(), f.EditProxyPort->EditLabel()}, {f.EditProxyUser.get(), f.EditProxyUser->EditLabel()},
        {f.EditProxyPass.get(), f.EditProxyPass->EditLabel()},
    };
    for (const auto& [control, label] : named) {
        SCOPED_TRACE(label->Caption());
        EXPECT_EQ(control->FocusLabel(), label);
        EXPECT_EQ(GetWindow(control->Handle(), GW_HWNDPREV), label->Handle());
        EXPECT_FALSE(GetWindowLongPtrW(label->Handle(), GWL_STYLE) & WS_TABSTOP);
    }
    EXPECT_EQ(f.EditProxyHost->EditLabel()->Caption(), "Host");
    EXPECT_EQ(f.EditProxyPass->EditLabel()->Caption(), "Password");
    EXPECT_EQ(GetWindow(f.LabelSummonHotKey->Handle(), GW_HWNDPREV), f.CheckBoxUseHotKey->Handle());
    // The tab order still walks the edits as designed.
    EXPECT_EQ(GetWindow(f.EditProxyHost->EditLabel()->Handle(), GW_HWNDPREV), f.ButtonDetectIEProxy->Handle());
    EXPECT_EQ(GetWindow(f.EditProxyPort->EditLabel()->Handle(), GW_HWNDPREV), f.EditProxyHost->Handle());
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
    // One program to type into serves the tests that need no special one.
    static TTargetProcess& SharedTarget() {
        if (!shared_) shared_ = std::make_unique<TTargetProcess>();
        return *shared_;
    }
    static void TearDownTestSuite() { shared_.reset(); }
    static inline std::unique_ptr<TTargetProcess> shared_;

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

    // The chord pressed over the target: Grinpad comes up summoned, in front.
    void Summon(TFormMain& f, TTargetProcess& target) {
        target.Activate();
        PressChordOver(f, target);
        ASSERT_TRUE(PumpUntil([&] { return f.Summoned() && GetForegroundWindow() == f.Handle(); }))
            << "not summoned: summoned " << f.Summoned() << ", in front " << GetForegroundWindow() << ", Grinpad "
            << f.Handle() << ", target " << target.window << ", registered " << f.HotKeyRegistered() << ", target got "
            << ::testing::PrintToString(target.Log());
        target.Clear();
    }

    // The chord pressed over the target, until Grinpad has it. Wine may take the keys' state
    // afresh from the X display (which knows nothing of keys pressed by SendInput) while a
    // window's focus news arrive, most often on a loaded machine: the chord's own key then
    // reaches the target with a modifier up, as the target's log shows. Only on that evidence
    // the chord is pressed once more, and the retry is written to the run's retry record.
    void PressChordOver(TFormMain& f, TTargetProcess& target, WORD first = VK_CONTROL, WORD second = VK_SHIFT) {
        const auto letter = [](WORD vk) { return vk == VK_CONTROL ? 'C' : vk == VK_MENU ? 'A' : 'S'; };
        for (int attempt = 1;; ++attempt) {
            target.Clear();
            PressChord(first, second);
            if (PumpUntil([&] { return f.Summoned(); }, 3000) || attempt == 2) return;
            std::string evidence;
            for (const std::string& line : target.Log())
                if (line.rfind("down 7A ", 0) == 0 && (line.find(letter(first), 8) == std::string::npos ||
                                                       line.find(letter(second), 8) == std::string::npos))
                    evidence = "the target got \"" + line + "\": F11 with a modifier the test held seen up";
            if (evidence.empty()) return;
            NoteRetry("the hotkey pressed over the target", evidence);
        }
    }

    // A modifier key held down on the keyboard. After a switch to the front Wine takes the
    // keys' state afresh from the X display (which knows nothing of a key pressed by
    // SendInput) once the display's news of the switch are handled, as this thread handles its
    // messages: they are let through first. Only when Wine's key state still shows the key
    // up while the test holds it, it is pressed once more, and the retry is written to the
    // run's retry record.
    static void HoldDown(WORD vk) {
        PumpThroughLoop(200);
        for (int attempt = 1;; ++attempt) {
            KeyDown(vk);
            PumpThroughLoop(150);
            if (GetAsyncKeyState(vk) < 0 || attempt == 2) return;
            NoteRetry("a modifier key held by the test",
                      "Wine's key state shows key " + std::to_string(vk) + " up 150 ms after the test pressed it");
        }
    }

    // After typing or going back: the target in front again.
    static bool BackInTarget(const TTargetProcess& target) {
        return PumpUntil([&] { return GetForegroundWindow() == target.window; });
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
    TTargetProcess& target = SharedTarget();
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
        Summon(f, target);
        EXPECT_EQ(f.HotKeyTarget(), target.window);
        EXPECT_TRUE(IsWindowVisible(f.Handle()) && !IsIconic(f.Handle()));
        EXPECT_EQ(IsZoomed(f.Handle()) != FALSE, c.before == TBefore::Maximized) << "shown where it is";
        EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());
        EXPECT_EQ(GetFocus(), f.PaintBox->Handle());
        EXPECT_EQ(f.StatusBar->SimpleText(), "Enter types (smile) into Target");

        if (c.byEsc)
            PressKey(VK_ESCAPE);
        else
            PressChord();
        EXPECT_TRUE(BackInTarget(target));
        EXPECT_FALSE(f.Summoned());
        const TLookSeen after = LookOf(f);
        EXPECT_EQ(after, before) << "before: " << Describe(before) << "; after: " << Describe(after);
        EXPECT_EQ(target.Text(), L"") << "nothing typed";
        // Enter copies again, and the status bar says what it says when nothing is summoned.
        EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (smile) emoticon to Skype chat");
        Destroy();
    }
}

TEST_F(HotKeyRoundTripTest, TheFocusComesBackToTheControlThatHadIt) {
    const struct {
        const char* what;
        TBefore before;
    } cases[] = {{"normal", TBefore::Normal}, {"minimised", TBefore::Minimized}};
    TTargetProcess& target = SharedTarget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Destroy();
        TFormMain& f = Prepare(c.before);
        if (c.before == TBefore::Minimized) ShowWindow(f.Handle(), SW_RESTORE);
        ClickTab(f, *f.TabSheetTools);
        SetFocus(f.ListBoxTools->Handle());
        PumpThroughLoop();
        if (c.before == TBefore::Minimized) ShowWindow(f.Handle(), SW_MINIMIZE);
        Summon(f, target);
        ASSERT_EQ(GetFocus(), f.PaintBox->Handle());
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(BackInTarget(target));
        ASSERT_EQ(f.PageControl->ActivePage(), f.TabSheetTools.get());
        // The user comes back to Grinpad: the list has the keyboard again, not the bare form.
        if (IsIconic(f.Handle())) ShowWindow(f.Handle(), SW_RESTORE);
        f.Show();
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == f.Handle(); }));
        EXPECT_EQ(GetFocus(), f.ListBoxTools->Handle());
        Destroy();
    }
}

TEST_F(HotKeyRoundTripTest, ATopmostTargetLeavesGrinpadOnTopForTheSummonAndItsOwnStateAfter) {
    TTargetProcess target(L"topmost", L"video - Pinned Player");
    for (bool alwaysOnTop : {false, true}) {
        SCOPED_TRACE(alwaysOnTop ? "Grinpad always on top" : "Grinpad not on top");
        Destroy();
        TFormMain& f = Prepare(alwaysOnTop ? TBefore::NormalOnTop : TBefore::Normal);
        ASSERT_TRUE(IsTopmost(target.window));
        Summon(f, target);
        EXPECT_TRUE(IsTopmost(f.Handle()));
        EXPECT_TRUE(Above(f.Handle(), target.window)) << "the user sees what they pick";
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(BackInTarget(target));
        EXPECT_EQ(IsTopmost(f.Handle()), alwaysOnTop) << "its own on-top state again";
        EXPECT_EQ(f.FormStyle(), alwaysOnTop ? TFormStyle::fsSystemStayOnTop : TFormStyle::fsNormal);
        if (!alwaysOnTop) {
            EXPECT_TRUE(Above(target.window, f.Handle()));
        }
        Destroy();
    }
}

TEST_F(HotKeyRoundTripTest, EnterShiftEnterAndDoubleClickTypeTheCodeWithoutTheClipboard) {
    TTargetProcess& target = SharedTarget();
    for (const char* way : {"Enter", "Shift+Enter", "double click"}) {
        SCOPED_TRACE(way);
        Destroy();
        TFormMain& f = Prepare(TBefore::Hidden);
        PutOnClipboard(L"before");
        const DWORD sequence = GetClipboardSequenceNumber();
        TSendInputRecorder sent;

        Summon(f, target);
        if (std::string(way) == "double click") {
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
            PressKey(VK_RETURN, false, std::string(way) == "Shift+Enter");
        }
        EXPECT_TRUE(BackInTarget(target));
        EXPECT_TRUE(PumpUntil([&] { return target.Text() == L"(wink)"; })) << Narrow(target.Text());
        EXPECT_EQ(target.Chars(), PlainChars(L"(wink)"));
        // The hotkey's Ctrl and Shift let go in the target's eyes (left and right keys), then
        // six characters, each pressed and released, once.
        EXPECT_EQ(sent.calls, (std::vector<UINT>{4u, 12u}));
        EXPECT_FALSE(f.Summoned());
        EXPECT_FALSE(IsWindowVisible(f.Handle())) << "back in the tray";
        EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was not touched";
        EXPECT_EQ(ClipboardUnicode(), L"before");
        EXPECT_EQ(f.StatusBar->SimpleText(), "Typed (wink) into Target");
        Destroy();
    }
}

TEST_F(HotKeyRoundTripTest, AChordWithAltIsLetGoWithoutOpeningTheTargetsMenu) {
    // Alt+Shift+F11, Alt pressed last: the target saw Shift and Alt go down. Told that they
    // are up again, it must not take that for an Alt pressed alone, which opens the window
    // menu and turns typed letters into menu choices. (Wine opens no menu here even without
    // the key that guards against it; Windows takes an Alt released after no other key
    // went down for a menu press.)
    WriteDword(kOptionsKey, "HotKey", (MOD_ALT | MOD_SHIFT) << 8 | VK_F11);
    TFormMain& f = Prepare(TBefore::Hidden);
    TTargetProcess& target = SharedTarget();
    target.Activate();
    PressChordOver(f, target, VK_SHIFT, VK_MENU);
    ASSERT_TRUE(PumpUntil([&] { return f.Summoned() && GetForegroundWindow() == f.Handle(); }));
    target.Clear();
    PressKey(VK_RETURN);
    EXPECT_TRUE(BackInTarget(target));
    EXPECT_TRUE(PumpUntil([&] { return target.Text() == L"(smile)"; })) << Narrow(target.Text());
    EXPECT_EQ(target.Chars(), PlainChars(L"(smile)"));
}

TEST_F(HotKeyRoundTripTest, TypingWaitsUntilTheModifierKeysAreLetGo) {
    // A modifier held on the keyboard while Enter is pressed (the hotkey's own Ctrl and
    // Shift, still down) or through a double click: the code goes only once it is let go,
    // as plain characters, never as Ctrl+( or Alt+w.
    TTargetProcess& target = SharedTarget();
    for (WORD modifier : {WORD{VK_SHIFT}, WORD{VK_CONTROL}, WORD{VK_MENU}}) {
        for (bool byDoubleClick : {false, true}) {
            SCOPED_TRACE(std::string(modifier == VK_SHIFT     ? "Shift"
                                     : modifier == VK_CONTROL ? "Ctrl"
                                                              : "Alt") +
                         (byDoubleClick ? ", double click" : ", Enter"));
            // False when Wine took the keys' state afresh from the display before the click or
            // Enter came, and so let go of the modifier the test holds (see HoldDown).
            auto attempt = [&]() -> bool {
                Destroy();
                TFormMain& f = Prepare(TBefore::Hidden);
                TSendInputRecorder sent;
                Summon(f, target);
                const LPARAM at = MAKELPARAM(5 * 25 + 12, 12);  // wink
                SendMessageW(f.PaintBox->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
                SendMessageW(f.PaintBox->Handle(), WM_LBUTTONUP, 0, at);
                HoldDown(modifier);
                // Held as the click or Enter comes (what Grinpad then does is its own).
                if (GetAsyncKeyState(modifier) >= 0) {
                    KeyUp(modifier);
                    Destroy();
                    return false;
                }
                if (byDoubleClick) {
                    SendMessageW(f.PaintBox->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                    SendMessageW(f.PaintBox->Handle(), WM_LBUTTONUP, 0, at);
                } else {
                    PressKey(VK_RETURN);
                }
                PumpThroughLoop(100);  // the keys and the click are handled by now
                EXPECT_TRUE(sent.calls.empty()) << "typed with the modifier held";
                EXPECT_TRUE(f.Summoned());
                EXPECT_EQ(GetForegroundWindow(), f.Handle());
                KeyUp(modifier);
                EXPECT_TRUE(BackInTarget(target));
                EXPECT_TRUE(PumpUntil([&] { return target.Text() == L"(wink)"; })) << Narrow(target.Text());
                EXPECT_EQ(target.Chars(), PlainChars(L"(wink)"));
                EXPECT_EQ(sent.withModifierHeld, 0);
                EXPECT_EQ(sent.calls, (std::vector<UINT>{4u, 12u}));
                EXPECT_EQ(f.StatusBar->SimpleText(), "Typed (wink) into Target");
                EXPECT_EQ(target.EnterOrEscKeys(), std::vector<std::string>{});
                Destroy();
                return true;
            };
            if (attempt()) continue;
            NoteRetry("a case of typing with a modifier held",
                      "Wine's key state showed the modifier up while the test held it");
            EXPECT_TRUE(attempt()) << "Wine let go of the held modifier again";
        }
    }
}

TEST_F(HotKeyRoundTripTest, EnterAndEscActOnTheirReleaseAndNoneOfThePressReachesTheTarget) {
    TTargetProcess& target = SharedTarget();
    for (WORD key : {WORD{VK_RETURN}, WORD{VK_ESCAPE}}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter held" : "Esc held");
        Destroy();
        TFormMain& f = Prepare(TBefore::Hidden);
        Summon(f, target);
        // Held a little long: the keyboard repeats it.
        KeyDown(key);
        PumpThroughLoop(100);
        KeyDown(key);
        KeyDown(key);
        PumpThroughLoop(100);
        EXPECT_TRUE(f.Summoned()) << "nothing happens while the key is down";
        EXPECT_EQ(GetForegroundWindow(), f.Handle());
        KeyUp(key);
        EXPECT_TRUE(BackInTarget(target));
        EXPECT_FALSE(f.Summoned());
        PumpThroughLoop(200);
        EXPECT_EQ(target.Text(), key == VK_RETURN ? L"(smile)" : L"") << "no line break, nothing else";
        EXPECT_EQ(target.EnterOrEscKeys(), std::vector<std::string>{});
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
        const wchar_t* mode;
        bool sendInputRefuses;  // SendInput takes none of the events (the input is blocked)
        bool closeTarget;
        const char* status;
    } cases[] = {
        {"input refused", L"plain", true, false, "Target did not take typed text: copied (smile) to the clipboard"},
        {"target gone", L"plain", false, true, "The window you came from is gone: copied (smile) to the clipboard"},
        // Windows drops typed text without a word for a program this one may not look into:
        // Grinpad must find that out before it types.
        {"its process cannot be opened", L"denyprocess", false, false,
         "Target did not take typed text: copied (smile) to the clipboard"},
        {"its token cannot be read", L"denytoken", false, false,
         "Target did not take typed text: copied (smile) to the clipboard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Destroy();
        OleInitialize(nullptr);
        TFormMain& f = Prepare(TBefore::Hidden);
        // A program of its own where it is closed or made unreadable.
        std::unique_ptr<TTargetProcess> own;
        if (c.closeTarget || std::wstring(c.mode) != L"plain") own = std::make_unique<TTargetProcess>(c.mode);
        TTargetProcess& target = own ? *own : SharedTarget();
        PutOnClipboard(L"before");
        std::optional<UINT> answer;
        if (c.sendInputRefuses) answer = 0u;
        TSendInputRecorder sent(answer);
        Summon(f, target);
        TLiveRegionRecorder announced;

        if (c.closeTarget) target.Close();
        PressKey(VK_RETURN);
        PumpThroughLoop(100);
        EXPECT_EQ(ClipboardUnicode(), L"(smile)");
        EXPECT_EQ(f.StatusBar->SimpleText(), c.status);
        EXPECT_TRUE(IsWindowVisible(f.Handle()) && !IsIconic(f.Handle())) << "Grinpad stays up to say it";
        EXPECT_FALSE(f.Summoned());
        EXPECT_GE(TLiveRegionRecorder::Count(f.StatusBar->Handle()), 1);
        if (c.sendInputRefuses) {
            EXPECT_EQ(sent.calls, (std::vector<UINT>{4u, 14u})) << "seven characters, each pressed and released";
        } else {
            EXPECT_TRUE(sent.calls.empty()) << "nothing is typed where it cannot arrive";
        }
        if (!c.closeTarget) {
            EXPECT_EQ(target.Text(), L"");
        }
        Destroy();
        OleUninitialize();
    }
}

TEST_F(HotKeyRoundTripTest, ASwitchToTheFrontThatWindowsRefusesIsSaid) {
    // Windows may keep the keyboard with the program in front (its foreground rules, or a
    // program that refuses others' activation with a CBT hook, as here): Grinpad comes up
    // behind, and says so instead of "Enter types...".
    TFormMain& f = Prepare(TBefore::Hidden);
    TTargetProcess& target = SharedTarget();
    target.Activate();
    static HWND form = nullptr;
    form = f.Handle();
    HHOOK hook = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (code == HCBT_ACTIVATE && reinterpret_cast<HWND>(wParam) == form) return 1;
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    OleInitialize(nullptr);
    {
        TLiveRegionRecorder announced;
        PressChordOver(f, target);
        ASSERT_TRUE(PumpUntil([&] { return f.Summoned(); }));
        EXPECT_NE(GetForegroundWindow(), f.Handle());
        EXPECT_EQ(f.StatusBar->SimpleText(), "Grinpad is not in front: click it to type into Target");
        EXPECT_GE(TLiveRegionRecorder::Count(f.StatusBar->Handle()), 1);
    }
    OleUninitialize();
    UnhookWindowsHookEx(hook);
    // A click brings it to the front, and Enter types as it would have.
    f.Show();
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == f.Handle(); }));
    SetFocus(f.PaintBox->Handle());
    PressKey(VK_RETURN);
    EXPECT_TRUE(BackInTarget(target));
    EXPECT_TRUE(PumpUntil([&] { return target.Text() == L"(smile)"; })) << Narrow(target.Text());
}

TEST_F(HotKeyRoundTripTest, TheChordWhileAMessageBoxIsOpenLeavesTheBoxInFront) {
    const struct {
        const char* what;
        bool targetInFront;  // another program was in front when the chord came
    } cases[] = {{"Grinpad's box in front", false}, {"another program in front", true}};
    TTargetProcess& target = SharedTarget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Destroy();
        TFormMain& f = Prepare(TBefore::Normal);
        ClickTab(f, *f.TabSheetTools);
        PumpThroughLoop();
        // A real box, owned by the window, with a person who presses the chord meanwhile.
        boxes.reset();
        SetMessageBoxHook([](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
            return MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), flags);
        });
        std::atomic<bool> boxInFrontAfterChord{false};
        std::atomic<bool> done{false};
        std::thread person([&] {
            HWND box = nullptr;
            for (int i = 0; i < 100 && !box; ++i) {
                Sleep(50);
                box = FindWindowW(L"#32770", L"Warning");
            }
            if (!box) return;
            if (c.targetInFront) {
                SetForegroundWindow(target.window);
                for (int i = 0; i < 100 && GetForegroundWindow() != target.window; ++i) Sleep(20);
            }
            KeyDown(VK_CONTROL);
            KeyDown(VK_SHIFT);
            KeyDown(VK_F11);
            KeyUp(VK_F11);
            KeyUp(VK_SHIFT);
            KeyUp(VK_CONTROL);
            for (int i = 0; i < 50 && GetForegroundWindow() != box; ++i) Sleep(20);
            Sleep(150);  // whatever the chord does, it has done
            boxInFrontAfterChord = GetForegroundWindow() == box && IsWindowVisible(box);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            done = true;
        });
        ShowWarning(f.Handle(), "Something the user must answer");
        person.join();
        SetMessageBoxHook(nullptr);
        boxes = std::make_unique<TMessageBoxRecorder>(IDNO);
        ASSERT_TRUE(done) << "the box never showed";
        EXPECT_TRUE(boxInFrontAfterChord);
        EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetTools.get()) << "no page changed under the box";
        EXPECT_FALSE(f.Summoned());
        Destroy();
    }
}

TEST_F(HotKeyRoundTripTest, AWindowComingUpUnderAStillPointerKeepsTheAnnouncedText) {
    TFormMain& f = Prepare(TBefore::Hidden);
    TTargetProcess& target = SharedTarget();
    Summon(f, target);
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
    TTargetProcess& target = SharedTarget();
    Summon(f, target);
    // In front of the target; with no window of another above it, it is above every window
    // without changing its band.
    ASSERT_TRUE(Above(f.Handle(), target.window));
    EXPECT_FALSE(IsTopmost(f.Handle()));
    // The user clicks into another program.
    target.Activate();
    EXPECT_TRUE(PumpUntil([&] { return !f.Summoned(); }));
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (smile) emoticon to Skype chat");
    EXPECT_FALSE(IsTopmost(f.Handle()));
    EXPECT_TRUE(Above(target.window, f.Handle())) << "Grinpad stays behind the program the user went to";
    // Back in Grinpad, Enter copies as it does when Grinpad was opened normally.
    f.Show();
    SetFocus(f.PaintBox->Handle());
    PumpThroughLoop();
    PressKey(VK_RETURN);
    EXPECT_EQ(ClipboardUnicode(), L"(smile)");
    EXPECT_EQ(target.Text(), L"");
}

// ---------------------------------------------------------------------------------------
// Typing the emoji

namespace {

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
    TTargetProcess& target = SharedTarget();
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
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.code);
        Summon(f, target);
        PressKey(VK_HOME);  // the letters start a search of their own
        for (const wchar_t* c = pick.letters; *c; ++c) PostMessageW(GetFocus(), WM_CHAR, *c, 1);
        PumpThroughLoop();
        EXPECT_EQ(f.StatusBar->SimpleText(), std::string("Enter types the (") + pick.code + ") emoji into Target");
        TSendInputRecorder sent;
        PressKey(VK_RETURN);
        EXPECT_TRUE(BackInTarget(target));
        EXPECT_TRUE(PumpUntil([&] { return target.Text() == pick.units; })) << Narrow(target.Text());
        // The chord's modifiers let go in the target's eyes, then the whole sequence in one call.
        ASSERT_EQ(sent.events.size(), 2u);
        EXPECT_EQ(UnitsTyped(sent.events[1]), pick.units) << "each unit pressed and released, high surrogate first";
        EXPECT_EQ(f.StatusBar->SimpleText(), std::string("Typed the (") + pick.code + ") emoji into Target");
        EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the clipboard was not touched";
    }
    EXPECT_EQ(ClipboardUnicode(), L"before");

    // A target that refuses the keys gets the emoji on the clipboard instead.
    Summon(f, target);
    TSendInputRecorder refusing(0);
    PressKey(VK_RETURN);
    PumpThroughLoop(100);
    EXPECT_EQ(ClipboardUnicode(), L"\u2764\uFE0F");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Target did not take typed text: copied the (heart) emoji to the clipboard");
}
