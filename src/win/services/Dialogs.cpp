#include "Dialogs.h"

#include "WinText.h"

namespace grinpad {

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
std::function<TErrorBoxPlace()>& ErrorBoxPlace() {
    static std::function<TErrorBoxPlace()> place;
    return place;
}
bool sessionEnding = false;
}  // namespace

int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT flags) {
    if (Hook()) return Hook()(owner, std::string(text), std::string(caption), flags);
    return MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

bool AskConfirm(HWND owner, std::string_view text) {
    return ShowMessageBox(owner, text, "Confirm", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void ShowWarning(HWND owner, std::string_view text) {
    ShowMessageBox(owner, text, "Warning", MB_OK | MB_ICONWARNING);
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

void ShowException(const std::exception& e) {
    // While Windows ends the session no box may wait for an answer.
    if (SessionEnding()) {
        RecordError(e);
        return;
    }
    const TErrorBoxPlace place = ErrorBoxPlace() ? ErrorBoxPlace()() : TErrorBoxPlace{};
    ShowMessageBox(place.Owner, e.what(), place.Caption, MB_OK | MB_ICONERROR);
}

void SetErrorBoxPlace(std::function<TErrorBoxPlace()> place) { ErrorBoxPlace() = std::move(place); }

bool SessionEnding() { return sessionEnding; }

void SetSessionEnding(bool ending) { sessionEnding = ending; }

void RecordError(const std::exception& e) {
    OutputDebugStringW((L"Grinpad: " + Widen(e.what()) + L"\n").c_str());
}

}  // namespace grinpad
