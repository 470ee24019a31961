// What a picture is handed over as, on the real window: the Tools page's choice (load, save,
// Cancel, Reset, a number no version knows, the keyboard alone), and that it takes effect at
// once for the status bar, the drag, the copy and what screen readers are told.
#include <gmock/gmock.h>
#include <oleacc.h>
#include <wrl/client.h>

#include "KeysAndClipboard.h"
#include "MainFormFixture.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;
using Microsoft::WRL::ComPtr;

namespace {

const std::wstring kWink = L"\U0001F609";
const std::wstring kHeart = L"\u2764\uFE0F";

// The user clicks a radio button: the button checks itself and tells its parent.
void UserChooses(TRadioButton& button) {
    SendMessageW(button.Handle(), BM_CLICK, 0, 0);
    PumpThroughLoop();
}

std::string Choice(const TFormMain& f) {
    const bool code = f.RadioButtonInsertCode->Checked(), emoji = f.RadioButtonInsertEmoji->Checked();
    EXPECT_NE(code, emoji) << "exactly one button of the group is checked";
    const bool window = SendMessageW(f.RadioButtonInsertEmoji->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    EXPECT_EQ(window, emoji) << "the button shows the object's state";
    return emoji ? "emoji" : "code";
}

void ShowInsertAsGroup(TFormMain& f) {
    ClickTab(f, *f.TabSheetTools);
    f.ListBoxTools->SetItemIndex(6);
    SendMessageW(f.PanelLeft->Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(f.ListBoxTools->Handle()));
    PumpThroughLoop();
}

VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::wstring Take(BSTR text) {
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : L"<none>";
    SysFreeString(text);
    return s;
}

}  // namespace

class InsertAsTest : public MainFormTest {
protected:
    static void SetUpTestSuite() {
        MainFormTest::SetUpTestSuite();
        OleInitialize(nullptr);
    }
    static void TearDownTestSuite() { OleUninitialize(); }
    void SetUp() override {
        MainFormTest::SetUp();
        WriteBoardWindowSettings();
        WriteDword(kOptionsKey, "AlwaysOnTop", 0);
    }
};

TEST_F(InsertAsTest, StoredChoiceLoadsSavesCancelsAndResets) {
    // Nothing stored, and 0: the code.
    TFormMain& f = Create();
    EXPECT_EQ(Choice(f), "code");
    EXPECT_EQ(f.InsertAs(), TInsertAs::Code);
    Click(*f.ButtonSave);
    EXPECT_EQ(ReadDword(kOptionsKey, "InsertAs"), 0u);
    EXPECT_EQ(ValueType(kOptionsKey, "InsertAs"), static_cast<DWORD>(REG_DWORD));

    // 1: the emoji. The user's choice takes effect at once and is stored only by Save.
    WriteDword(kOptionsKey, "InsertAs", 1);
    Click(*f.ButtonCancel);
    EXPECT_EQ(Choice(f), "emoji");
    UserChooses(*f.RadioButtonInsertCode);
    EXPECT_EQ(f.InsertAs(), TInsertAs::Code);
    EXPECT_EQ(ReadDword(kOptionsKey, "InsertAs"), 1u);
    Click(*f.ButtonCancel);
    EXPECT_EQ(Choice(f), "emoji") << "Cancel goes back to what is stored";
    Click(*f.ButtonReset);
    EXPECT_EQ(Choice(f), "code") << "Reset shows the default";
    EXPECT_EQ(ValueType(kOptionsKey, "InsertAs"), static_cast<DWORD>(REG_NONE));
    UserChooses(*f.RadioButtonInsertEmoji);
    Click(*f.ButtonSave);
    EXPECT_EQ(ReadDword(kOptionsKey, "InsertAs"), 1u);
    Destroy();

    // A number no version knows shows as the code and is stored back as it was, also when
    // the program ends, until the user saves the page or makes the choice.
    for (const bool userSaves : {false, true}) {
        SCOPED_TRACE(userSaves ? "Save" : "the program ends");
        WriteDword(kOptionsKey, "InsertAs", 7);
        TFormMain& g = Create();
        EXPECT_EQ(Choice(g), "code");
        EXPECT_EQ(g.InsertAs(), TInsertAs::Code);
        if (userSaves) Click(*g.ButtonSave);
        Destroy();
        EXPECT_EQ(ReadDword(kOptionsKey, "InsertAs"), userSaves ? 0u : 7u);
    }
    WriteDword(kOptionsKey, "InsertAs", 7);
    TFormMain& h = Create();
    UserChooses(*h.RadioButtonInsertEmoji);
    UserChooses(*h.RadioButtonInsertCode);
    Destroy();
    EXPECT_EQ(ReadDword(kOptionsKey, "InsertAs"), 0u) << "the user's choice replaces the unknown number";
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(InsertAsTest, WrongTypedValueIsReportedLikeTheOthers) {
    WriteText(kOptionsKey, "InsertAs", "1");
    boxes.reset();  // the old recorder's end must not come after the new one's start
    boxes = std::make_unique<TMessageBoxRecorder>(IDOK);
    TFormMain& f = Create();
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "Invalid registry data type: \"InsertAs\"");
    EXPECT_EQ(Choice(f), "code");
    Destroy();
    EXPECT_EQ(ValueType(kOptionsKey, "InsertAs"), static_cast<DWORD>(REG_SZ)) << "nothing written over it";
}

TEST_F(InsertAsTest, TheChoiceTakesEffectAtOnceForStatusDragCopyAndMenuTexts) {
    TFormMain& f = Create();
    f.Show();
    PumpThroughLoop(50);
    ShowInsertAsGroup(f);
    UserChooses(*f.RadioButtonInsertEmoji);
    ClickTab(f, *f.TabSheetMain);
    PumpThroughLoop();

    // Over wink: the status bar, the dragged texts (the emoji as Unicode, the code as 8-bit).
    SendMessageW(f.PaintBox->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5 * 25 + 12, 12));
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop the (wink) emoji");
    std::string unicode, eightBit;
    f.NativeDragSource->DoGetStringData(unicode);
    f.NativeDragSource->DoGetEightBitStringData(eightBit);
    EXPECT_EQ(Widen(unicode), kWink);
    EXPECT_EQ(eightBit, "(wink)");

    // Copies by keyboard: wink, then heart (its variation selector kept).
    SetFocus(f.PaintBox->Handle());
    PumpThroughLoop();
    PressKey(VK_HOME);
    for (int i = 0; i < 5; ++i) PressKey(VK_RIGHT);
    PressKey(VK_RETURN);
    EXPECT_EQ(ClipboardUnicode(), kWink);
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied the (wink) emoji to the clipboard");
    PostMessageW(GetFocus(), WM_CHAR, L'h', 1);
    PostMessageW(GetFocus(), WM_CHAR, L'e', 1);
    PostMessageW(GetFocus(), WM_CHAR, L'a', 1);
    PumpThroughLoop();
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop the (heart) emoji");
    PressKey('C', true);
    EXPECT_EQ(ClipboardUnicode(), kHeart);
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied the (heart) emoji to the clipboard");

    // Back to the code: the texts of the code, at once.
    ShowInsertAsGroup(f);
    UserChooses(*f.RadioButtonInsertCode);
    ClickTab(f, *f.TabSheetMain);
    SendMessageW(f.PaintBox->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5 * 25 + 12, 12));
    EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (wink) emoticon to Skype chat");
    f.NativeDragSource->DoGetStringData(unicode);
    f.NativeDragSource->DoGetEightBitStringData(eightBit);
    EXPECT_EQ(unicode, "(wink)");
    EXPECT_EQ(eightBit, "(wink)");
    EXPECT_TRUE(f.CopyEmoticon(52));
    EXPECT_EQ(ClipboardUnicode(), L"(heart)");
    EXPECT_EQ(f.StatusBar->SimpleText(), "Copied (heart) to the clipboard");
}

TEST_F(InsertAsTest, TheToolsGroupByKeyboardAlone) {
    TFormMain& f = Create();
    f.Show();
    PumpThroughLoop(50);
    // Ctrl+Tab to the Tools page; the list has the focus there; End picks the last item.
    SetFocus(f.Handle());
    PressKey(VK_TAB, true);
    ASSERT_EQ(f.PageControl->ActivePage(), f.TabSheetTools.get());
    SetFocus(f.Handle());
    PumpThroughLoop();
    for (int i = 0; i < 8 && GetFocus() != f.ListBoxTools->Handle(); ++i) PressKey(VK_TAB);
    ASSERT_EQ(GetFocus(), f.ListBoxTools->Handle()) << "Tab reaches the list";
    PressKey(VK_END);
    EXPECT_EQ(f.ListBoxTools->ItemIndex(), 6);
    EXPECT_EQ(f.ListBoxTools->Item(6), "Insert As");
    EXPECT_TRUE(f.GroupBoxInsertAs->Visible());
    EXPECT_FALSE(f.GroupBoxHotKey->Visible());

    // Tab past the buttons on the left (Save, Cancel, Reset) reaches the group: its checked
    // button, and only that one.
    std::vector<HWND> visited;
    for (int i = 0; i < 6 && GetFocus() != f.RadioButtonInsertCode->Handle(); ++i) {
        PressKey(VK_TAB);
        visited.push_back(GetFocus());
    }
    ASSERT_EQ(GetFocus(), f.RadioButtonInsertCode->Handle()) << "Tab reaches the checked button";
    EXPECT_EQ(std::count(visited.begin(), visited.end(), f.RadioButtonInsertEmoji->Handle()), 0);

    // Down checks the emoji at once; Space on it keeps it; Up goes back to the code.
    PressKey(VK_DOWN);
    EXPECT_EQ(GetFocus(), f.RadioButtonInsertEmoji->Handle());
    EXPECT_EQ(Choice(f), "emoji");
    EXPECT_EQ(f.InsertAs(), TInsertAs::Emoji);
    PressKey(VK_DOWN);
    EXPECT_EQ(GetFocus(), f.RadioButtonInsertCode->Handle()) << "the arrows stay in the group";
    EXPECT_EQ(Choice(f), "code");
    PressKey(VK_UP);
    EXPECT_EQ(GetFocus(), f.RadioButtonInsertEmoji->Handle());
    PressKey(VK_SPACE);
    EXPECT_EQ(Choice(f), "emoji");
    // Leaving and coming back by Tab lands on the button now checked.
    PressKey(VK_TAB, false, true);
    EXPECT_NE(GetFocus(), f.RadioButtonInsertEmoji->Handle());
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), f.RadioButtonInsertEmoji->Handle());

    // Save by keyboard: Tab to Save, Space.
    for (int i = 0; i < 8 && GetFocus() != f.ButtonSave->Handle(); ++i) PressKey(VK_TAB);
    ASSERT_EQ(GetFocus(), f.ButtonSave->Handle());
    PressKey(VK_SPACE);
    EXPECT_EQ(ReadDword(kOptionsKey, "InsertAs"), 1u);

    // Screen readers hear the group's buttons by their captions. (Wine's standard object
    // gives every button the client role, so the radio button role is Windows' to show.)
    for (TRadioButton* button : {f.RadioButtonInsertCode.get(), f.RadioButtonInsertEmoji.get()}) {
        SCOPED_TRACE(button->Name);
        ComPtr<IAccessible> acc;
        ASSERT_EQ(AccessibleObjectFromWindow(button->Handle(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void**>(acc.GetAddressOf())),
                  S_OK);
        BSTR name = nullptr;
        acc->get_accName(Child(CHILDID_SELF), &name);
        EXPECT_EQ(Take(name), Widen(button->Caption()));
    }
}

TEST_F(InsertAsTest, BoardItemsKeepTheirCodesAsNamesAndTellTheEmojisNameInBothModes) {
    TFormMain& f = Create();
    ComPtr<IAccessible> acc;
    ASSERT_EQ(AccessibleObjectFromWindow(f.PaintBox->Handle(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(acc.GetAddressOf())),
              S_OK);
    for (TRadioButton* mode : {f.RadioButtonInsertCode.get(), f.RadioButtonInsertEmoji.get()}) {
        SCOPED_TRACE(mode->Name);
        mode->SetChecked(true);
        BSTR text = nullptr;
        EXPECT_EQ(acc->get_accName(Child(6), &text), S_OK);
        EXPECT_EQ(Take(text), L"wink");
        text = nullptr;
        EXPECT_EQ(acc->get_accDescription(Child(6), &text), S_OK);
        EXPECT_EQ(Take(text), L"winking face");
        text = nullptr;
        EXPECT_EQ(acc->get_accDescription(Child(53), &text), S_OK);
        EXPECT_EQ(Take(text), L"red heart");
        text = nullptr;
        EXPECT_EQ(acc->get_accDescription(Child(115), &text), E_INVALIDARG);
    }
}
