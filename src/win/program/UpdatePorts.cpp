#include "UpdatePorts.h"

#include <windows.h>

#include "AppVersion.h"
#include "Application.h"
#include "Connectivity.h"
#include "Dialogs.h"
#include "Http.h"
#include "ProcessStart.h"
#include "PublisherPins.h"
#include "StartupProfile.h"
#include "UpdatePrefetch.h"
#include "WinText.h"

namespace grinpad {

TFormUpdatePorts::~TFormUpdatePorts() = default;

void TFormUpdatePorts::TakePrefetch() {
    if (prefetchTaken_) return;
    prefetchTaken_ = true;
    prefetched_ = TakeUpdatePrefetch();
    if (prefetched_) profile::Mark("update check: what was fetched ahead, waited for");
}

bool TFormUpdatePorts::IsConnected() {
    TakePrefetch();
    if (prefetched_) return prefetched_->Connected;
    const bool connected = grinpad::IsConnected();
    profile::Mark("update check: connection state asked (WinINet)");
    return connected;
}

void TFormUpdatePorts::SetCheckEnabled(bool enabled) { window_.CheckNow.SetEnabled(enabled); }

void TFormUpdatePorts::SetLabel(const std::string& text) { window_.Status.SetCaption(text); }

void TFormUpdatePorts::ProcessMessages() { Application().ProcessMessages(); }

bool TFormUpdatePorts::ProgramEnding() {
    // The program ends when its main window is destroyed (a close answered Yes, or the end
    // of the session); nothing else ends it while a check runs.
    return !window_.Form.Handle() || !IsWindow(window_.Form.Handle());
}

TProxyControls TFormUpdatePorts::ProxyControls() {
    return window_.ProxyControls();
}

void TFormUpdatePorts::SetProxy(const TProxySettings& settings) {
    TakePrefetch();  // its thread has ended before the proxy settings change
    HttpProxyHost = settings.Host;
    HttpProxyPort = settings.Port;
    HttpProxyUser = settings.User;
    if (!HttpProxyPass.empty()) SecureZeroMemory(HttpProxyPass.data(), HttpProxyPass.size());
    HttpProxyPass = settings.Pass;
}

bool TFormUpdatePorts::Download(const std::string& url, const TDownloadLimits& limits,
                                std::vector<unsigned char>& Data) {
    TakePrefetch();
    // What was fetched ahead stands for this download when it is the same one: the same
    // address and bounds, and no proxy now either.
    if (prefetched_ && prefetched_->Connected && prefetched_->Url == url &&
        prefetched_->Limits.MaxBytes == limits.MaxBytes && prefetched_->Limits.DeadlineMs == limits.DeadlineMs &&
        HttpProxyHost.empty()) {
        Data = std::move(prefetched_->Data);
        const bool downloaded = prefetched_->Downloaded;
        prefetched_.reset();
        return downloaded;
    }
    prefetched_.reset();
    const bool downloaded = DownloadToStream(url, Data, {limits.MaxBytes, limits.DeadlineMs});
    profile::Mark("update check: information downloaded (WinHTTP)");
    return downloaded;
}

std::string TFormUpdatePorts::CurrentVersion() { return GetAppVersion(); }

std::string TFormUpdatePorts::InstallFolder() {
    // The setup is told where this copy is, so that it updates this copy. A copy in the root
    // of a drive is no install folder: the setup then installs where a first install goes.
    std::wstring folder = ExecutableFolder();
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (folder.size() <= 2) return {};
    return Narrow(folder);
}

bool TFormUpdatePorts::AskUpdate(const std::string& text) { return AskConfirm(window_.Form.Handle(), text); }

void TFormUpdatePorts::ShowMessage(const std::string& text) { ShowWarning(window_.Form.Handle(), text); }

void TFormUpdatePorts::HideProgram() {
    windowWasVisible_ = IsWindowVisible(window_.Form.Handle()) != FALSE;
    trayWasVisible_ = window_.Tray.Visible();
    window_.Form.Hide();
    window_.Tray.SetVisible(false);
}

void TFormUpdatePorts::RestoreProgram() {
    window_.Tray.SetVisible(trayWasVisible_);
    if (windowWasVisible_) window_.Form.Show();
}

std::vector<std::string> TFormUpdatePorts::PublisherPins() { return PublisherKeyPins(); }

std::string TFormUpdatePorts::CreateSetupFile(const std::string& name) {
    setup_.reset();
    setup_ = std::make_unique<TSetupFile>(Widen(EnvironmentTempFolder()), Widen(name));
    return Narrow(setup_->Path());
}

bool TFormUpdatePorts::DownloadSetup(const std::string& url, const TDownloadLimits& limits) {
    if (!setup_) return false;
    TSetupFile& file = *setup_;
    return HttpGet(url, {limits.MaxBytes, limits.DeadlineMs},
                   [&file](const unsigned char* data, std::size_t size) { return file.Write(data, size); });
}

void TFormUpdatePorts::HoldSetup() {
    if (!setup_) throw std::logic_error("No setup file to hold");
    setup_->Hold();
}

TSetupSignature TFormUpdatePorts::VerifySetup() {
    if (!setup_) throw std::logic_error("No setup file to verify");
    const TTrustVerdict verdict = setup_->Verify();
    return {verdict.Result == 0, verdict.KeyPin, setup_->Version()};
}

void TFormUpdatePorts::StartSetup(const std::string& commandLine) {
    if (!setup_) throw std::logic_error("No setup file to start");
    const std::wstring wideCommandLine = Widen(commandLine);
    DWORD error = 0;
    if (!setup_->Start(wideCommandLine, &error)) throw EProcessError(wideCommandLine, error);
    setup_.reset();
}

void TFormUpdatePorts::KeepSetup() {
    if (setup_) setup_->Keep();
    setup_.reset();
}

void TFormUpdatePorts::DiscardSetup() {
    if (setup_) setup_->Discard();
    setup_.reset();
}

void TFormUpdatePorts::EndProgram() {
    window_.SkipCloseConfirm();
    Application().Terminate();
}

}  // namespace grinpad
