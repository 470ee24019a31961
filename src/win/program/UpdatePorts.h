#pragma once
// The update check's ports, served by the main window, the network routines, the setup
// file with its trust check, and the process start.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Controls.h"
#include "SetupFile.h"
#include "UpdateCheck.h"
#include "UpdatePrefetch.h"

namespace grinpad {

// What the update check needs of the main window, handed over by the form.
struct TUpdateWindow {
    TForm& Form;              // owns the check's questions; hidden while a setup runs
    TButton& CheckNow;        // disabled while the check runs
    TLabel& Status;           // what the check is doing
    TTrayIcon& Tray;          // hidden with the window
    std::function<TProxyControls()> ProxyControls;  // the proxy settings as entered now
    std::function<void()> SkipCloseConfirm;         // the program ends without its close question
};

// The bounds of the update check's downloads (tests shorten them). Defined on its own
// (UpdateCheckLimits.cpp), so that a test build of the program may link bounds of its own.
extern TUpdateLimits UpdateCheckLimits;

class TFormUpdatePorts : public TUpdatePorts {
public:
    explicit TFormUpdatePorts(TUpdateWindow window) : window_(std::move(window)) {}
    ~TFormUpdatePorts() override;

    bool IsConnected() override;
    void SetCheckEnabled(bool enabled) override;
    void SetLabel(const std::string& text) override;
    void ProcessMessages() override;
    bool ProgramEnding() override;
    TProxyControls ProxyControls() override;
    void SetProxy(const TProxySettings& settings) override;
    bool Download(const std::string& url, const TDownloadLimits& limits, std::vector<unsigned char>& Data) override;
    std::string CurrentVersion() override;
    std::string InstallFolder() override;
    bool AskUpdate(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void HideProgram() override;
    void RestoreProgram() override;
    std::vector<std::string> PublisherPins() override;
    std::string CreateSetupFile(const std::string& name) override;
    bool DownloadSetup(const std::string& url, const TDownloadLimits& limits) override;
    void HoldSetup() override;
    TSetupSignature VerifySetup() override;
    void StartSetup(const std::string& commandLine) override;
    void KeepSetup() override;
    void DiscardSetup() override;
    void EndProgram() override;

private:
    // The update information fetched ahead at start, taken (waited for) at the check's first
    // network step; used for the download it stands for.
    void TakePrefetch();
    bool prefetchTaken_ = false;
    std::optional<TPrefetchedInformation> prefetched_;
    TUpdateWindow window_;
    bool windowWasVisible_ = false;
    bool trayWasVisible_ = false;
    std::unique_ptr<TSetupFile> setup_;
};

}  // namespace grinpad
