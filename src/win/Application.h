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
    // One message of the loop: the main window's shortcuts first, then its dialog keys
    // (Tab, arrows between controls), then the window the message is for.
    void ProcessMessage(MSG& msg);
    // Minimises the main window, as its minimise button does.
    void Minimize();

private:
    mutable HICON icon_ = nullptr;
    mutable HICON smallIcon_ = nullptr;
};

TApplication& Application();

}  // namespace grinpad
