#pragma once
// The update check's ports, served by the main window, the network routines, the setup
// file with its trust check, and the process start.

#include <memory>
#include <string>

#include "SetupFile.h"
#include "UpdateCheck.h"

namespace grinpad {

class TFormMain;

// The bounds of the update check's downloads (tests shorten them).
extern TUpdateLimits UpdateCheckLimits;

class TFormUpdatePorts : public TUpdatePorts {
public:
    explicit TFormUpdatePorts(TFormMain& form) : form_(form) {}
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
    TFormMain& form_;
    bool windowWasVisible_ = false;
    bool trayWasVisible_ = false;
    std::unique_ptr<TSetupFile> setup_;
};

}  // namespace grinpad
