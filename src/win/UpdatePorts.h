#pragma once
// The update check's ports, served by the main window, the network routines, the trust
// check and the process start.

#include <optional>
#include <stdexcept>
#include <string>

#include "Trust.h"
#include "UpdateCheck.h"

namespace grinpad {

class TFormMain;

// "Unable to create file "<path>"".
class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const std::string& path);
};

// Writes exactly the given bytes to a new or replaced file. Throws EFCreateError when the
// file cannot be created and a runtime_error when it cannot be written whole.
void WriteWholeFile(const std::wstring& path, const unsigned char* data, std::size_t size);

// The temporary folder as the environment names it: TEMP, or TMP when TEMP is empty.
std::string EnvironmentTempFolder();

class TFormUpdatePorts : public TUpdatePorts {
public:
    explicit TFormUpdatePorts(TFormMain& form) : form_(form) {}

    bool IsConnected() override;
    void SetCheckEnabled(bool enabled) override;
    void SetLabel(const std::string& text) override;
    void ProcessMessages() override;
    TProxyControls ProxyControls() override;
    void SetProxy(const TProxySettings& settings) override;
    bool Download(const std::string& url, std::vector<unsigned char>& Data) override;
    std::string CurrentVersion() override;
    bool AskUpdate(const std::string& text) override;
    void HideProgram() override;
    void RestoreProgram() override;
    std::string TempFolder() override;
    void SaveFile(const std::string& path, const unsigned char* data, std::size_t size) override;
    bool VerifySetup(const std::string& path) override;
    void StartSetup(const std::string& path, const std::string& commandLine) override;
    void EndProgram() override;

private:
    TFormMain& form_;
    bool windowWasVisible_ = false;
    bool trayWasVisible_ = false;
};

}  // namespace grinpad
