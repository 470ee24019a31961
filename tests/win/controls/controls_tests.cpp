// The controls layer makes a control's window when it is first needed: what the program
// sets before reaches the window when it is made, reads back the same before and after,
// and the windows of what is not shown are not made.

#include <gmock/gmock.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "WinTestSupport.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

std::string WindowText(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return Narrow(text);
}

bool HasStyle(HWND hwnd, LONG_PTR style) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & style) == style; }

// A small form: a status bar, and a panel holding a page control with two pages, the second
// with a group box of controls.
struct TSmallForm {
    TSmallForm() {
        form = std::make_unique<TForm>();
        form->SetClientSize(420, 260);
        bar = std::make_unique<TStatusBar>(form.get());
        bar->SetBounds(0, 230, 420, 30);  // the system gives it another height when it is made
        bar->SetAlign(TAlign::alBottom);
        panel = std::make_unique<TPanel>(form.get());
        panel->SetAlign(TAlign::alClient);
        pages = std::make_unique<TPageControl>(panel.get());
        pages->SetAlign(TAlign::alClient);
        first = std::make_unique<TTabSheet>(pages.get(), "First");
        second = std::make_unique<TTabSheet>(pages.get(), "Second");
        board = std::make_unique<TPaintBox>(first.get());
        board->SetAlign(TAlign::alClient);
        box = std::make_unique<TGroupBox>(second.get(), "Box");
        box->BorderSpacing = 6;
        box->SetBounds(0, 0, 200, 150);  // its design size, until it is aligned below
        check = std::make_unique<TCheckBox>(box.get(), "Check");
        check->SetBounds(8, 6, 120, 19);
        check->SetTabOrder(1);
        edit = std::make_unique<TLabeledEdit>(box.get(), "Edit", true);
        edit->SetBounds(8, 60, 124, 23);
        edit->SetTabOrder(0);
        list = std::make_unique<TListBox>(box.get(), std::vector<std::string>{"one", "two", "three"}, 13);
        list->SetBounds(150, 6, 80, 60);
        list->SetTabOrder(2);
        button = std::make_unique<TButton>(box.get(), "Button");
        button->SetBounds(150, 80, 80, 25);
        button->SetTabOrder(3);
        label = std::make_unique<TLabel>(box.get(), "Label");
        label->SetBounds(8, 100, 100, 15);
        label->AnchorRight();  // 88 pixels from the right edge of the box's inside (196 wide)
        box->SetAlign(TAlign::alClient);
        hidden = std::make_unique<TGroupBox>(second.get(), "Hidden");
        hidden->SetBounds(10, 10, 100, 100);
        hidden->SetVisible(false);
        inner = std::make_unique<TButton>(hidden.get(), "Inner");
        inner->SetBounds(5, 5, 60, 25);
    }
    ~TSmallForm() {
        form.reset();
        PumpMessages(10);
    }
    std::vector<TControl*> SecondPage() const {
        return {second.get(), box.get(), check.get(), edit.get(), edit->EditLabel(), list.get(), button.get(),
                label.get(), hidden.get(), inner.get()};
    }

    std::unique_ptr<TForm> form;
    std::unique_ptr<TStatusBar> bar;
    std::unique_ptr<TPanel> panel;
    std::unique_ptr<TPageControl> pages;
    std::unique_ptr<TTabSheet> first, second;
    std::unique_ptr<TPaintBox> board;
    std::unique_ptr<TGroupBox> box, hidden;
    std::unique_ptr<TCheckBox> check;
    std::unique_ptr<TLabeledEdit> edit;
    std::unique_ptr<TListBox> list;
    std::unique_ptr<TButton> button, inner;
    std::unique_ptr<TLabel> label;
};

}  // namespace

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
    }
};

TEST_F(ControlsTest, AFormIsMadeWithoutItsChildrenWhichComeWhenItIsShown) {
    TSmallForm s;
    EXPECT_TRUE(s.form->HandleAllocated());
    for (TControl* c : std::vector<TControl*>{s.bar.get(), s.panel.get(), s.pages.get(), s.first.get(), s.board.get()})
        EXPECT_FALSE(c->HandleAllocated()) << "made before the form was shown";
    EXPECT_EQ(GetWindow(s.form->Handle(), GW_CHILD), nullptr) << "asking for the form's window makes no children";

    s.form->Show();
    PumpMessages();
    for (TControl* c : std::vector<TControl*>{s.bar.get(), s.panel.get(), s.pages.get(), s.first.get(), s.board.get()})
        EXPECT_TRUE(c->HandleAllocated());
    for (TControl* c : s.SecondPage()) EXPECT_FALSE(c->HandleAllocated()) << "a page not shown has no windows";
}

TEST_F(ControlsTest, ShowingTheFormWithAnyShowCallMakesItsChildren) {
    // However the window is shown, its children are there before it paints.
    const std::vector<std::pair<const char*, std::function<void(HWND)>>> shows = {
        {"ShowWindow", [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); }},
        {"ShowWindow minimised", [](HWND h) { ShowWindow(h, SW_SHOWMINNOACTIVE); }},
        {"SetWindowPos", [](HWND h) { SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); }},
    };
    for (const auto& [what, show] : shows) {
        SCOPED_TRACE(what);
        TSmallForm s;
        show(s.form->Handle());
        EXPECT_TRUE(s.board->HandleAllocated());
        EXPECT_EQ(GetParent(GetParent(s.board->Handle())), s.pages->Handle());
    }
}

// A form that starts hidden (in the tray) makes the windows of its first show while hidden,
// laid out and trimmed by its resize handler then, so that its first show makes and moves
// nothing; the pages not current still wait for their first turn.
TEST_F(ControlsTest, AFormPreparedWhileHiddenShowsWithoutMakingOrMovingAnything) {
    TSmallForm s;
    s.form->SetClientSize(500, 300);
    int resized = 0;
    s.form->OnResize = [&](TObject*) {
        ++resized;
        if (s.form->ClientWidth() != 475) s.form->SetClientSize(475, 300);  // a handler that trims
    };
    s.form->PrepareHidden();
    EXPECT_FALSE(IsWindowVisible(s.form->Handle()));
    for (TControl* c : std::vector<TControl*>{s.bar.get(), s.panel.get(), s.pages.get(), s.first.get(), s.board.get()})
        EXPECT_TRUE(c->HandleAllocated());
    for (TControl* c : s.SecondPage()) EXPECT_FALSE(c->HandleAllocated()) << "a page not current has no windows";
    EXPECT_GE(resized, 1);
    EXPECT_EQ(s.form->ClientWidth(), 475) << "trimmed while hidden";
    EXPECT_EQ(s.panel->BoundsRect().Width, 475) << "laid out at the trimmed size";

    TMoveRecorder recorder;
    s.form->Show();
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(s.form->Handle()));
    for (const auto& [hwnd, count] : recorder.moved) {
        if (hwnd != s.form->Handle()) {
            EXPECT_EQ(count, 0) << "a child made or moved by the show";
        }
    }
    EXPECT_EQ(s.form->ClientWidth(), 475);
}

TEST_F(ControlsTest, PropertiesSetBeforeTheWindowReachItAndReadBackTheSame) {
    TSmallForm s;
    s.check->SetChecked(true);
    s.edit->SetText("secret");
    s.edit->SetEnabled(false);
    s.list->SetItemIndex(1);
    s.button->SetCaption("Pressed");
    s.button->SetTabOrder(-1);
    s.label->SetCaption("New label");
    s.box->SetCaption("New box");
    s.bar->SetSimpleText("status text");
    s.pages->SetActivePage(s.second.get());
    // Read back from the objects, no window made yet.
    for (TControl* c : s.SecondPage()) ASSERT_FALSE(c->HandleAllocated());
    struct TCase {
        const char* what;
        std::function<void()> check;
    };
    const std::vector<TCase> objects = {
        {"check state", [&] { EXPECT_TRUE(s.check->Checked()); }},
        {"edit text", [&] { EXPECT_EQ(s.edit->Text(), "secret"); }},
        {"enabled", [&] { EXPECT_FALSE(s.edit->Enabled()); }},
        {"list selection", [&] { EXPECT_EQ(s.list->ItemIndex(), 1); }},
        {"list items", [&] { EXPECT_EQ(s.list->Count(), 3); EXPECT_EQ(s.list->Item(2), "three"); }},
        {"captions", [&] { EXPECT_EQ(s.button->Caption(), "Pressed"); EXPECT_EQ(s.box->Caption(), "New box"); }},
        {"visibility", [&] { EXPECT_FALSE(s.hidden->Visible()); EXPECT_TRUE(s.inner->Visible()); }},
        {"current page", [&] { EXPECT_EQ(s.pages->ActivePage(), s.second.get()); }},
        {"status text", [&] { EXPECT_EQ(s.bar->SimpleText(), "status text"); }},
    };
    for (const TCase& c : objects) {
        SCOPED_TRACE(std::string("before: ") + c.what);
        c.check();
    }

    s.form->Show();
    PumpMessages();
    for (TControl* c : s.SecondPage()) ASSERT_TRUE(c->HandleAllocated()) << "the current page is made when shown";
    // The real windows carry what was set.
    EXPECT_EQ(SendMessageW(s.check->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(WindowText(s.edit->Handle()), "secret");
    EXPECT_EQ(SendMessageW(s.edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_FALSE(IsWindowEnabled(s.edit->Handle()));
    EXPECT_TRUE(IsWindowEnabled(s.edit->EditLabel()->Handle()));
    EXPECT_EQ(SendMessageW(s.list->Handle(), LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(s.list->Handle(), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(s.list->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);
    EXPECT_EQ(WindowText(s.button->Handle()), "Pressed");
    EXPECT_FALSE(HasStyle(s.button->Handle(), WS_TABSTOP)) << "tab order -1 takes no focus";
    EXPECT_TRUE(HasStyle(s.check->Handle(), WS_TABSTOP));
    EXPECT_EQ(WindowText(s.label->Handle()), "New label");
    EXPECT_EQ(WindowText(s.box->Handle()), "New box");
    EXPECT_FALSE(HasStyle(s.hidden->Handle(), WS_VISIBLE));
    EXPECT_TRUE(s.inner->HandleAllocated()) << "a hidden control is made with its page";
    EXPECT_EQ(SendMessageW(s.pages->Handle(), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(IsWindowVisible(s.second->Handle()));
    EXPECT_FALSE(s.first->HandleAllocated()) << "the page not current is not made";
    wchar_t status[64] = {};
    SendMessageW(s.bar->Handle(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(status));
    EXPECT_EQ(Narrow(status), "status text");
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(s.list->Handle(), WM_GETFONT, 0, 0)), MessageFont());
    // The tab order is the windows' order.
    std::vector<HWND> order;
    for (HWND c = GetWindow(s.box->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) order.push_back(c);
    // An edit's caption label goes just before it: Windows names the edit by it.
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], s.edit->EditLabel()->Handle());
    EXPECT_EQ(order[1], s.edit->Handle());
    EXPECT_EQ(order[2], s.check->Handle());
    EXPECT_EQ(order[3], s.list->Handle());
    for (const TCase& c : objects) {
        SCOPED_TRACE(std::string("after: ") + c.what);
        c.check();
    }
    // And what the user changes in a window reads back from it.
    SendMessageW(s.list->Handle(), LB_SETCURSEL, 2, 0);
    EXPECT_EQ(s.list->ItemIndex(), 2);
    SetWindowTextW(s.edit->Handle(), L"typed");
    EXPECT_EQ(s.edit->Text(), "typed");
}

TEST_F(ControlsTest, APasswordEditKeepsItsTextInItsWindowAloneOnceMade) {
    TSmallForm s;
    // Short texts live inside the string object, so inside the edit's object: a copy in the
    // clear would be found among its bytes.
    auto objectHolds = [&](const std::string& text) {
        const char* begin = reinterpret_cast<const char*>(s.edit.get());
        const char* end = begin + sizeof(TLabeledEdit);
        return std::search(begin, end, text.begin(), text.end()) != end;
    };
    s.edit->SetText("Pa55-w0rd");
    ASSERT_TRUE(objectHolds("Pa55-w0rd")) << "with no window yet the object keeps it, and the search sees it";
    s.pages->SetActivePage(s.second.get());
    s.form->Show();
    PumpMessages();
    ASSERT_TRUE(s.edit->HandleAllocated());
    EXPECT_FALSE(objectHolds("Pa55-w0rd"));
    EXPECT_EQ(s.edit->Text(), "Pa55-w0rd");
    EXPECT_EQ(WindowText(s.edit->Handle()), "Pa55-w0rd");
    s.edit->SetText("n3w-Secret");
    EXPECT_FALSE(objectHolds("n3w-Secret"));
    EXPECT_EQ(s.edit->Text(), "n3w-Secret");
}

TEST_F(ControlsTest, WindowsAreMadeAtTheirFinalBoundsAndNotMovedAgain) {
    TSmallForm s;
    // The form takes other bounds before it is shown; the children are laid out in their
    // objects until they are made.
    s.form->SetLeft(40);
    s.form->SetTop(50);
    s.form->SetClientSize(500, 300);
    s.label->SetCaption("x");
    s.pages->SetActivePage(s.second.get());
    TMoveRecorder recorder;
    s.form->Show();
    PumpMessages();
    ASSERT_GE(recorder.moved.size(), 10u) << "the windows made on show";
    int moved = 0;
    for (const auto& [hwnd, count] : recorder.moved) {
        // The status bar sizes itself to the height the system gives it.
        if (hwnd == s.bar->Handle()) continue;
        moved += count;
        EXPECT_EQ(count, 0) << Narrow(std::wstring(L"window ") + std::to_wstring(reinterpret_cast<uintptr_t>(hwnd)));
    }
    EXPECT_EQ(moved, 0);
    // Where the layout puts them: the panel fills what the bar leaves, the group box its page
    // less its spacing, and the anchored label keeps its gap to the box's right edge.
    const TRect bar = s.bar->BoundsRect();
    EXPECT_EQ(s.panel->BoundsRect(), (TRect{0, 0, 500, 300 - bar.Height}));
    const TRect page = s.second->BoundsRect();
    const RECT display = TabDisplayArea(s.pages->Handle());
    EXPECT_EQ(page, (TRect{display.left, display.top, display.right - display.left, display.bottom - display.top}))
        << "the page fills the tab control's display area";
    EXPECT_EQ(s.box->BoundsRect(), (TRect{6, 6, page.Width - 12, page.Height - 12}));
    const TRect label = s.label->BoundsRect();
    EXPECT_EQ(label.Left + label.Width, s.box->ClientWidth() - 88) << "stretched with the box";
    EXPECT_EQ(s.box->ClientWidth(), page.Width - 12 - 4) << "a 2-pixel frame each side";
}

TEST_F(ControlsTest, AskingForAWindowMakesItsParentsButNotTheirOtherChildren) {
    TSmallForm s;
    HWND made = s.check->Handle();
    ASSERT_NE(made, nullptr);
    // (Read through the windows: asking the containers for theirs would make their children.)
    EXPECT_EQ(TControl::FromHandle(GetParent(made)), s.box.get());
    EXPECT_EQ(TControl::FromHandle(GetParent(GetParent(made))), s.second.get());
    EXPECT_TRUE(s.second->HandleAllocated());
    EXPECT_FALSE(IsWindowVisible(GetParent(GetParent(made)))) << "a page not current stays hidden";
    EXPECT_FALSE(s.list->HandleAllocated());
    EXPECT_FALSE(s.hidden->HandleAllocated());
    EXPECT_FALSE(s.first->HandleAllocated());
    // Aligned siblings share their parent's area: the panel's comes with it, so that the
    // panel takes its place from the bar's real height.
    EXPECT_TRUE(s.bar->HandleAllocated());
    EXPECT_EQ(s.panel->BoundsRect().Height + s.bar->BoundsRect().Height, s.form->ClientHeight());

    // Asking a container for its window makes what showing it would: everything inside.
    HWND page = s.second->Handle();
    std::vector<HWND> children;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    EXPECT_THAT(children, ::testing::UnorderedElementsAre(s.box->Handle(), s.hidden->Handle()));
    EXPECT_TRUE(s.inner->HandleAllocated());
    EXPECT_TRUE(s.list->HandleAllocated());

    // Turning to the page shows it complete.
    s.form->Show();
    SendMessageW(s.pages->Handle(), TCM_SETCURFOCUS, 1, 0);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(s.check->Handle()));
    EXPECT_TRUE(IsWindowVisible(s.list->Handle()));
}

TEST_F(ControlsTest, ShowingAControlMakesWhatItHolds) {
    TSmallForm s;
    s.form->Show();
    s.pages->SetActivePage(s.second.get());
    PumpMessages();
    ASSERT_TRUE(s.hidden->HandleAllocated());
    ASSERT_TRUE(s.inner->HandleAllocated());
    // A control added to a shown container later is made when first needed, and showing a
    // hidden container makes it.
    TButton late(s.hidden.get(), "Late");
    late.SetBounds(5, 40, 60, 25);
    EXPECT_FALSE(late.HandleAllocated());
    s.hidden->SetVisible(true);
    EXPECT_TRUE(late.HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(late.Handle()));
    EXPECT_EQ(WindowText(late.Handle()), "Late");
}

TEST_F(ControlsTest, AWindowIsMadeOnceAndNotAgainAfterTheFormIsGone) {
    TSmallForm s;
    s.form->Show();
    PumpMessages();
    DestroyWindow(s.form->Handle());
    PumpMessages();
    EXPECT_EQ(s.form->Handle(), nullptr);
    EXPECT_EQ(s.board->Handle(), nullptr) << "destroyed with the form";
    EXPECT_EQ(s.check->Handle(), nullptr) << "never made, and its form is gone";
    EXPECT_FALSE(s.second->HandleAllocated());
    // Its properties still read from the objects.
    s.check->SetChecked(true);
    EXPECT_TRUE(s.check->Checked());
    EXPECT_EQ(s.list->Item(0), "one");
}

TEST_F(ControlsTest, RadioButtonsCheckOneOfTheirGroupAndTellEveryChange) {
    TForm form;
    form.SetClientSize(300, 200);
    TGroupBox box(&form, "Box");
    box.SetBounds(0, 0, 300, 200);
    TRadioButton a1(&box, "A1", true), a2(&box, "A2", false), b1(&box, "B1", true), b2(&box, "B2", false);
    std::vector<std::string> changes;
    int order = 0;
    for (TRadioButton* r : {&a1, &a2, &b1, &b2}) {
        r->SetBounds(8, 6 + 24 * order, 100, 19);
        r->SetTabOrder(order++);
        r->OnChange = [&changes, r](TObject*) { changes.push_back(r->Caption() + (r->Checked() ? " on" : " off")); };
    }

    // Set by the program, before the windows exist: one of each group, each change told.
    a1.SetChecked(true);
    b1.SetChecked(true);
    a2.SetChecked(true);
    a2.SetChecked(true);  // no change, nothing told
    EXPECT_EQ(changes, (std::vector<std::string>{"A1 on", "B1 on", "A1 off", "A2 on"}));
    EXPECT_TRUE(b1.Checked()) << "the other group keeps its button";

    // The windows show the states; each group's checked button is its one tab stop.
    form.Show();
    PumpMessages();
    auto shown = [](const TRadioButton& r) { return SendMessageW(r.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    auto tabStop = [](const TRadioButton& r) { return (GetWindowLongPtrW(r.Handle(), GWL_STYLE) & WS_TABSTOP) != 0; };
    EXPECT_FALSE(shown(a1));
    EXPECT_TRUE(shown(a2));
    EXPECT_TRUE(shown(b1));
    EXPECT_EQ((std::vector<bool>{tabStop(a1), tabStop(a2), tabStop(b1), tabStop(b2)}),
              (std::vector<bool>{false, true, true, false}));

    // The user clicks A1: the window checks it and unchecks A2, and the objects follow.
    changes.clear();
    SendMessageW(a1.Handle(), BM_CLICK, 0, 0);
    PumpMessages();
    EXPECT_TRUE(a1.Checked());
    EXPECT_FALSE(a2.Checked());
    EXPECT_FALSE(shown(a2));
    EXPECT_TRUE(b1.Checked());
    EXPECT_EQ(changes, (std::vector<std::string>{"A2 off", "A1 on"}));
    EXPECT_TRUE(tabStop(a1));
    EXPECT_FALSE(tabStop(a2));
}
