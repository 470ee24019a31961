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
    // the main window is gone or Terminate was called. Returns the exit code.
    int Run();
    // Runs the loop until no message is waiting; for tests.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Minimises the main window, as its minimise button does.
    void Minimize();

private:
    bool terminated_ = false;
    mutable HICON icon_ = nullptr;
    mutable HICON smallIcon_ = nullptr;
};

TApplication& Application();

}  // namespace grinpad
