#include "Application.h"

#include "Dialogs.h"
#include "StartupProfile.h"

namespace grinpad {

TApplication& Application() {
    static TApplication application;
    return application;
}

TApplication::TApplication() {
    // The default error handling shows its boxes over the main window, under the title.
    SetErrorBoxPlace([this] { return TErrorBoxPlace{MainFormHandle(), Title}; });
}

HWND TApplication::MainFormHandle() const { return MainForm ? MainForm->Handle() : nullptr; }

int TApplication::Run() {
    if (terminated_) return 0;
    if (ShowMainForm && MainForm && MainForm->Handle()) MainForm->Show();
    else if (MainForm && MainForm->Handle()) MainForm->PrepareHidden();
    profile::Mark("brought to the front");
    profile::MarkAtIdle("painted, message loop idle");
    MSG msg;
    for (;;) {
        if (profile::Enabled()) {
            MSG waiting;
            if (!PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) profile::Idle();
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got == -1) return 1;
        ProcessMessage(msg);
    }
}

void TApplication::ProcessMessage(MSG& msg) {
    if (MainForm && MainForm->IsShortCut(msg)) return;
    // The dialog keys (Tab, arrows, Enter, Esc, mnemonics) are keyboard messages; for any
    // other message the dialog manager only dispatches it, after asking the window manager
    // whether it belongs to the window, which costs a round trip per timer tick and paint.
    HWND main = MainFormHandle();
    if (main && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && IsDialogMessageW(main, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the message loop, which ends on it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ProcessMessage(msg);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

void TApplication::Minimize() {
    // A window hidden in the tray stays hidden: minimising it would put it on the taskbar.
    HWND main = MainFormHandle();
    if (main && IsWindowVisible(main)) ShowWindow(main, SW_MINIMIZE);
}

}  // namespace grinpad
