#pragma once
// Helpers shared by the in-process tests of the main window: the registry of the test
// prefix, answering message boxes, pumping messages.

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Registry.h"

namespace grinpad::test {

// A message box the program showed, and the answer the test gave.
struct TShownBox {
    std::string Text;
    std::string Caption;
    UINT Flags = 0;
};

// Answers every message box with `answer` and records it, for the life of the object.
class TMessageBoxRecorder {
public:
    explicit TMessageBoxRecorder(int answer = IDNO);
    ~TMessageBoxRecorder();
    void SetAnswer(int answer) { answer_ = answer; }
    const std::vector<TShownBox>& Shown() const { return shown_; }

private:
    int answer_;
    std::vector<TShownBox> shown_;
};

// Records the windows this thread makes while the object lives, and how often each is
// moved or resized after it was made.
class TMoveRecorder {
public:
    TMoveRecorder();
    ~TMoveRecorder();
    TMoveRecorder(const TMoveRecorder&) = delete;
    TMoveRecorder& operator=(const TMoveRecorder&) = delete;
    std::map<HWND, int> moved;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static TMoveRecorder* current_;
    HHOOK hook_ = nullptr;
};

// Removes everything the program stores in the registry (its own key and the Run value).
void ClearProgramSettings();

// Runs the message loop until nothing is waiting (and a little longer for posted work).
void PumpMessages(int milliseconds = 50);

// A DWORD or REG_SZ value of the program's keys, read straight from the registry.
std::optional<DWORD> ReadDword(const std::string& key, const std::string& name);
std::optional<std::wstring> ReadText(const std::string& key, const std::string& name);
DWORD ValueType(const std::string& key, const std::string& name);  // REG_NONE when missing
std::vector<unsigned char> ReadBytes(const std::string& key, const std::string& name);

void WriteDword(const std::string& key, const std::string& name, DWORD value);
void WriteText(const std::string& key, const std::string& name, const std::string& ansiBytes);
void WriteBytes(const std::string& key, const std::string& name, const std::vector<unsigned char>& bytes);

// A path of the build tree as Windows sees it: under Wine, Linux paths are on drive Z:.
std::wstring WinPath(const std::string& unixPath);

// Where a tab control's pages belong, in its client coordinates, asked of the tab control
// itself: its client area less its tabs and frame (TCM_ADJUSTRECT). Fails the calling test
// when that area reaches into the tabs.
RECT TabDisplayArea(HWND tabs);

}  // namespace grinpad::test
