#pragma once
// The application object: title, icon, the main window, and the message loop.

#include <windows.h>

#include <functional>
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
    bool SessionEnding() const { return sessionEnding_; }
    void SetSessionEnding(bool ending) { sessionEnding_ = ending; }

private:
    bool terminated_ = false;
    mutable HICON icon_ = nullptr;
    mutable HICON smallIcon_ = nullptr;
    bool sessionEnding_ = false;
};

TApplication& Application();

// Runs the program's start-up and message loop. An error that escapes it (a missing
// resource, a window that cannot be made) is shown in a box titled "Grinpad", and the
// program ends with exit code 1 instead of vanishing without a word.
int RunGuarded(const std::function<int()>& body);

}  // namespace grinpad
