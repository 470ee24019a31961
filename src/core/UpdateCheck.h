#pragma once
// The online update check: asks the update server for the newest version, and on the
// user's word downloads the setup program, checks its signature, starts it silently and
// ends the program. The decision flow lives here; everything it does to the outside world
// goes through TUpdatePorts, which the main window implements and tests fake.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ProxyText.h"

namespace grinpad {

// What the proxy controls of the Tools page hold when a check starts.
struct TProxyControls {
    bool UseProxy = false;
    std::string Host;
    std::string Port;
    std::string User;
    std::string Pass;
};

// The proxy settings a check makes its requests with: the edits' texts when the proxy is
// in use, else no host, port "8080", no user and no password.
TProxySettings ProxySettingsForCheck(const TProxyControls& controls);

class TUpdatePorts {
public:
    virtual ~TUpdatePorts() = default;

    // Connection.
    virtual bool IsConnected() = 0;
    // The "Check Now" button and the label below it.
    virtual void SetCheckEnabled(bool enabled) = 0;
    virtual void SetLabel(const std::string& text) = 0;
    // Lets the window paint once before a request blocks it.
    virtual void ProcessMessages() = 0;
    // The proxy controls, and the proxy settings every request is then made with.
    virtual TProxyControls ProxyControls() = 0;
    virtual void SetProxy(const TProxySettings& settings) = 0;
    // Download: true with the body in Data, which ends in one added zero byte (also after a
    // failure, when it is that byte alone). Only a 2xx response counts as a download.
    virtual bool Download(const std::string& url, std::vector<unsigned char>& Data) = 0;
    // Version: the running program's own.
    virtual std::string CurrentVersion() = 0;
    // Ask: the "Confirm" question with Yes and No, No being the default. True for Yes.
    virtual bool AskUpdate(const std::string& text) = 0;
    // The main window and the tray icon: hidden while the update proceeds, and back as they
    // were when it stops with an error.
    virtual void HideProgram() = 0;
    virtual void RestoreProgram() = 0;
    // Save: the temporary folder as the environment gives it (TEMP, else TMP; may be
    // empty), and writing a file, created or replaced. Throws "Unable to create file".
    virtual std::string TempFolder() = 0;
    virtual void SaveFile(const std::string& path, const unsigned char* data, std::size_t size) = 0;
    // Verify: the file's signature is intact and from this program's publisher.
    virtual bool VerifySetup(const std::string& path) = 0;
    // Start: runs the program at path with the whole command line, without waiting.
    // Throws the process error when it cannot be started.
    virtual void StartSetup(const std::string& path, const std::string& commandLine) = 0;
    // Ends the program without asking: the close question is skipped.
    virtual void EndProgram() = 0;
};

inline constexpr std::string_view SilentSwitch = "/silent";

// The temporary folder with a path delimiter at its end; empty stays empty.
std::string TempFolderWithDelimiter(std::string_view folder);
// The file-name part of a path: everything up to the last "\", "/" or ":" is dropped.
std::string FileNamePart(std::string_view path);
// The setup's command line: the path in double quotes, a blank and "/silent".
std::string SetupCommandLine(std::string_view path);
// The texts the check shows.
std::string NewVersionLabel(std::string_view online);
std::string UpdateQuestion(std::string_view online);

// Runs one check against the update information at updateAddress. An error raised inside
// it (a malformed version, a setup that cannot be saved or started) leaves through the
// caller's error handling after the button is enabled again and, after Yes, the window and
// tray icon are back.
void CheckForUpdate(TUpdatePorts& ports, const std::string& updateAddress);

}  // namespace grinpad
