#pragma once
// The application object: title, icon, the main window, and the message loop.

#include <windows.h>

#include <string>

#include "Controls.h"
#include "Dialogs.h"

namespace grinpad {

class TApplication {
public:
    TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string Title;
    // When false the main window is created but not shown as the loop starts.
    bool ShowMainForm = true;
    // The main form (the controls layer's MainFormSlot): the end of its window ends the loop.
    TForm*& MainForm = MainFormSlot();

    HWND MainFormHandle() const;
    // The program's main icon.
    HICON Icon() const { return ProgramIcon(false); }
    HICON SmallIcon() const { return ProgramIcon(true); }

    // Shows the main window (unless ShowMainForm is off) and runs the message loop until
    // the main window is gone. Returns the exit code.
    int Run();
    // One message of the loop: the main window's shortcuts first, then its dialog keys
    // (Tab, arrows between controls), then the window the message is for.
    void ProcessMessage(MSG& msg);
    // Minimises the main window, as its minimise button does.
    void Minimize();
    // Dispatches the messages waiting now, then returns.
    void ProcessMessages();
    // Ends the program once control is back in the message loop (or at once, when the loop
    // has not started yet): the main window is destroyed without its close question.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Whether Windows is ending the session (asked, and not called off): errors are then
    // recorded instead of shown.
    bool SessionEnding() const { return grinpad::SessionEnding(); }
    void SetSessionEnding(bool ending) { grinpad::SetSessionEnding(ending); }

private:
    bool terminated_ = false;
};

TApplication& Application();

}  // namespace grinpad
