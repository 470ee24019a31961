#pragma once
// The application object: title, icon, the main window, and the message loop.

#include <windows.h>

#include <string>

namespace grinpad {

class TForm;

class TApplication {
public:
    std::string Title;
    // When false the main window is created but not shown as the loop starts.
    bool ShowMainForm = true;
    TForm* MainForm = nullptr;

    HWND MainFormHandle() const;
    // The program's main icon.
    HICON Icon() const;
    HICON SmallIcon() const;

    // Shows the main window (unless ShowMainForm is off) and runs the message loop until
    // the main window is gone. Returns the exit code.
    int Run();
    // Minimises the main window, as its minimise button does.
    void Minimize();
    // Dispatches the messages waiting now, then returns.
    void ProcessMessages();
    // Ends the program once control is back in the message loop (or at once, when the loop
    // has not started yet): the main window is destroyed without its close question.
    void Terminate();
    bool Terminated() const { return terminated_; }

private:
    bool terminated_ = false;
    mutable HICON icon_ = nullptr;
    mutable HICON smallIcon_ = nullptr;
};

TApplication& Application();

}  // namespace grinpad
