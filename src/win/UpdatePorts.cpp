/*
 * Carries out what the update check asks for, through the main form, the network routines and the
 * file system. Most methods pass a request straight on; the main form's controls supply the proxy
 * settings and show the progress. HideProgram and RestoreProgram belong together through two flags
 * that hold what was visible. The free functions above the class write the setup file and find the
 * folder for temporary files.
 */
#include "UpdatePorts.h"

#include <windows.h>

#include <algorithm>

#include "AppVersion.h"
#include "Application.h"
#include "Connectivity.h"
#include "Dialogs.h"
#include "FileNames.h"
#include "Http.h"
#include "MainForm.h"
#include "ProcessStart.h"
#include "ScopedHandles.h"
#include "StartupProfile.h"
#include "WinText.h"

namespace grinpad {

EFCreateError::EFCreateError(const std::string& path) : std::runtime_error("Unable to create file \"" + path + "\"") {}

void WriteWholeFile(const std::wstring& path, const unsigned char* data, std::size_t size) {
    // A name such as "NUL" or "com1.exe" names a device in any folder: what is written there
    // is no file (and the setup would be lost or sent to the device). Such names, and
    // anything else that opens as other than a file on disk, cannot be created as files.
    const std::size_t slash = path.find_last_of(L"\\/:");
    // The colon counts as a separator too, so "C:nul" is tested as "nul".
    if (IsReservedDeviceName(Narrow(slash == std::wstring::npos ? path : path.substr(slash + 1))))
        throw EFCreateError(Narrow(path));
    // Share mode 0 keeps others from opening the file until writing has ended and the handle is
    // closed.
    UniqueHandle file = AdoptFileHandle(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw EFCreateError(Narrow(path));
    if (GetFileType(file.get()) != FILE_TYPE_DISK) throw EFCreateError(Narrow(path));
    std::size_t written = 0;
    while (written < size) {
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes pieces of 1, 1 and 0.5 when each is written in full.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
        DWORD done = 0;
        // A successful write of zero bytes is treated as an error, or the loop would never end.
        if (!WriteFile(file.get(), data + written, chunk, &done, nullptr) || done == 0)
            throw std::runtime_error("Stream write error");
        written += done;
    }
}

std::string EnvironmentTempFolder() {
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
        const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
        // The length includes the terminating zero, so 0 means not set and 1 means empty; both
        // move on to the next name.
        if (length <= 1) continue;
        std::wstring value(length, L'\0');
        const DWORD got = GetEnvironmentVariableW(name, value.data(), length);
        // On success the count leaves out the terminator: for "C:\Tmp" length is 7 and got is 6. A
        // count of length or more means the value grew between the two calls.
        if (got == 0 || got >= length) continue;
        value.resize(got);
        return Narrow(value);
    }
    return {};
}

bool TFormUpdatePorts::IsConnected() {
    // The qualified name picks the free function; without it this method would call itself.
    const bool connected = grinpad::IsConnected();
    profile::Mark("update check: connection state asked (WinINet)");
    return connected;
}

void TFormUpdatePorts::SetCheckEnabled(bool enabled) { form_.ButtonCheckNow->SetEnabled(enabled); }

void TFormUpdatePorts::SetLabel(const std::string& text) { form_.LabelUpdate->SetCaption(text); }

// Keeps the window responsive during the check. Input is dispatched as well, so other handlers can
// run before this returns.
void TFormUpdatePorts::ProcessMessages() { Application().ProcessMessages(); }

TProxyControls TFormUpdatePorts::ProxyControls() {
    return {form_.CheckBoxUseProxy->Checked(), form_.EditProxyHost->Text(), form_.EditProxyPort->Text(),
            form_.EditProxyUser->Text(), form_.EditProxyPass->Text()};
}

void TFormUpdatePorts::SetProxy(const TProxySettings& settings) {
    HttpProxyHost = settings.Host;
    HttpProxyPort = settings.Port;
    HttpProxyUser = settings.User;
    // The old password is overwritten first, because the assignment may free its buffer with the
    // text still in it.
    if (!HttpProxyPass.empty()) SecureZeroMemory(HttpProxyPass.data(), HttpProxyPass.size());
    HttpProxyPass = settings.Pass;
}

bool TFormUpdatePorts::Download(const std::string& url, std::vector<unsigned char>& Data) {
    const bool downloaded = DownloadToStream(url, Data);
    profile::Mark("update check: information downloaded (WinHTTP)");
    return downloaded;
}

std::string TFormUpdatePorts::CurrentVersion() { return GetAppVersion(); }

bool TFormUpdatePorts::AskUpdate(const std::string& text) { return AskConfirm(form_.Handle(), text); }

void TFormUpdatePorts::HideProgram() {
    // Both states are read before anything is hidden, since afterwards they would both be false.
    windowWasVisible_ = IsWindowVisible(form_.Handle()) != FALSE;
    trayWasVisible_ = form_.TrayIcon->Visible();
    form_.Hide();
    form_.TrayIcon->SetVisible(false);
}

// Brings back only what HideProgram found visible, so a program that sat in the tray returns there
// without its window. Without an earlier HideProgram both flags are false.
void TFormUpdatePorts::RestoreProgram() {
    form_.TrayIcon->SetVisible(trayWasVisible_);
    if (windowWasVisible_) form_.Show();
}

std::string TFormUpdatePorts::TempFolder() { return EnvironmentTempFolder(); }

void TFormUpdatePorts::SaveFile(const std::string& path, const unsigned char* data, std::size_t size) {
    WriteWholeFile(Widen(path), data, size);
}

bool TFormUpdatePorts::VerifySetup(const std::string& path) {
    // A signed program accepts only setups of its own publisher.
    return IsTrustedSetup(Widen(path), SignerOf(ExecutablePath()));
}

void TFormUpdatePorts::StartSetup(const std::string& path, const std::string& commandLine) {
    const std::wstring wideCommandLine = Widen(commandLine);
    DWORD error = 0;
    // The Windows error code is passed on in the exception, so the caller can tell why the start
    // failed.
    if (!StartProcess(Widen(path), wideCommandLine, &error)) throw EProcessError(wideCommandLine, error);
}

void TFormUpdatePorts::EndProgram() {
    // Set before the program is told to end, so that the flag is in place when the window closes.
    form_.FSkipCloseConfirm = true;
    Application().Terminate();
}

}  // namespace grinpad
