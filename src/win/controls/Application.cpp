#include "Application.h"

#include "Controls.h"
#include "Dialogs.h"
#include "ResourceIds.h"
#include "StartupProfile.h"

namespace grinpad {

TApplication& Application() {
    static TApplication application;
    return application;
}

HWND TApplication::MainFormHandle() const { return MainForm ? MainForm->Handle() : nullptr; }

HICON TApplication::Icon() const {
    if (!icon_)
        icon_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_GRINPAD), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    return icon_;
}

HICON TApplication::SmallIcon() const {
    if (!smallIcon_)
        smallIcon_ =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_GRINPAD), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    return smallIcon_;
}

int TApplication::Run() {
    if (terminated_) return 0;
    if (ShowMainForm && MainForm && MainForm->Handle()) MainForm->Show();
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
    HWND main = MainFormHandle();
    if (main && IsDialogMessageW(main, &msg)) return;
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

int RunGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        ShowMessageBox(nullptr, e.what(), "Grinpad", MB_OK | MB_ICONERROR);
    } catch (...) {
        ShowMessageBox(nullptr, "An unexpected error ended Grinpad.", "Grinpad", MB_OK | MB_ICONERROR);
    }
    return 1;
}

}  // namespace grinpad
