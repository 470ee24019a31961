#pragma once
// The online update check: asks the update server for the newest version, and on the
// user's word downloads the setup program, checks that it comes from Grinpad's publisher
// and is the version announced, starts it silently and ends the program. The decision flow
// lives here; everything it does to the outside world goes through TUpdatePorts, which the
// main window implements and tests fake.

#include <cstddef>
#include <cstdint>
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

// Bounds of one download: a body larger than MaxBytes (announced or received) fails, and so
// does a download still running DeadlineMs after it began.
struct TDownloadLimits {
    std::uint64_t MaxBytes = 0;
    std::uint32_t DeadlineMs = 0;
};

// The update information is a few lines; a setup is a few megabytes.
struct TUpdateLimits {
    TDownloadLimits Information{64 * 1024, 2 * 60 * 1000};
    TDownloadLimits Setup{256ull * 1024 * 1024, 10 * 60 * 1000};
};

// What the trust check found out about a held setup.
struct TSetupSignature {
    // Windows' trust verification accepted the file's Authenticode signature.
    bool Accepted = false;
    // SHA-256 of the SubjectPublicKeyInfo of the certificate that verification checked, in
    // hexadecimal; empty when there is none.
    std::string KeyPin;
    // The file version in its version resource ("1.0.0.116"); empty when it has none.
    std::string Version;
};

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
    // True when the main window is gone or the program is ending (a close or an end of the
    // program that the messages processed so far carried out).
    virtual bool ProgramEnding() = 0;
    // The proxy controls, and the proxy settings every request is then made with.
    virtual TProxyControls ProxyControls() = 0;
    virtual void SetProxy(const TProxySettings& settings) = 0;
    // Download: true with the body in Data, which ends in one added zero byte (also after a
    // failure, when it is that byte alone). Only a whole 2xx response within the limits
    // counts as a download.
    virtual bool Download(const std::string& url, const TDownloadLimits& limits, std::vector<unsigned char>& Data) = 0;
    // Version: the running program's own.
    virtual std::string CurrentVersion() = 0;
    // The folder the running program was started from, without a delimiter at its end: the
    // setup updates the copy there.
    virtual std::string InstallFolder() = 0;
    // Ask: the "Confirm" question with Yes and No, No being the default. True for Yes.
    virtual bool AskUpdate(const std::string& text) = 0;
    // Tell: a "Warning" box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The main window and the tray icon: hidden while the update proceeds, and back as they
    // were when it stops.
    virtual void HideProgram() = 0;
    virtual void RestoreProgram() = 0;
    // The keys that setups of Grinpad's publisher may be signed with, as SHA-256 pins of
    // their SubjectPublicKeyInfo in hexadecimal. Empty for a build that has none.
    virtual std::vector<std::string> PublisherPins() = 0;
    // The setup file, from its creation to its start:
    // creates a new private folder under the temporary folder and the file `name` in it,
    // created new; returns its path. Throws "Unable to create file" when it cannot.
    virtual std::string CreateSetupFile(const std::string& name) = 0;
    // downloads into that file as the bytes arrive; true when the whole body is there.
    virtual bool DownloadSetup(const std::string& url, const TDownloadLimits& limits) = 0;
    // ends writing and holds the file so that nobody can write, replace or delete it until
    // it is started, kept or discarded;
    virtual void HoldSetup() = 0;
    // verifies the held file through the hold.
    virtual TSetupSignature VerifySetup() = 0;
    // starts the held file with the whole command line, without waiting, then lets it go.
    // Throws the process error when it cannot be started.
    virtual void StartSetup(const std::string& commandLine) = 0;
    // lets the file go and leaves it where it is;
    virtual void KeepSetup() = 0;
    // lets the file go and deletes it and its folder (nothing when there is none).
    virtual void DiscardSetup() = 0;
    // Ends the program without asking: the close question is skipped.
    virtual void EndProgram() = 0;
};

inline constexpr std::string_view SilentSwitch = "/silent";

// The temporary folder with a path delimiter at its end; empty stays empty.
std::string TempFolderWithDelimiter(std::string_view folder);
// The file-name part of a path: everything up to the last "\", "/" or ":" is dropped.
std::string FileNamePart(std::string_view path);
// The setup's command line: the path in double quotes, a blank and "/silent", then, when
// installFolder is not empty, " /D=" and that folder as it is (the setup reads the rest of
// the line as the folder, blanks included, so it comes last and is not quoted).
std::string SetupCommandLine(std::string_view path, std::string_view installFolder);
// The texts the check shows.
std::string NewVersionLabel(std::string_view online);
std::string UpdateQuestion(std::string_view online);
inline constexpr std::string_view SetupNotDownloadedText = "The update could not be downloaded.";
inline constexpr std::string_view SetupNotFromPublisherText =
    "The downloaded setup is not signed by Grinpad's publisher, so it was not started.";
std::string SetupWrongVersionText(std::string_view online);
std::string NotNewerByFieldsText(std::string_view online, std::string_view current);
std::string SetupKeptText(std::string_view path);

// True when keyPin (hexadecimal, either case) is one of the pins. An empty pin is none.
bool IsPinnedKey(std::string_view keyPin, const std::vector<std::string>& pins);

// Runs one check against the update information at updateAddress. Whether the question is
// asked follows IsNewerVersion's weights; after Yes, though, nothing is downloaded unless the
// announced version is newer than the running one field by field (IsNewerByFields: the
// weights rank 1.0.11.0 above 1.1.0.0), and the setup is started only when its signature is
// accepted, made with a pinned key, and its own version is the announced one field by field;
// otherwise the user is told why, and the program goes on. An error
// raised inside the check (a malformed version, a setup that cannot be saved or started)
// leaves through the caller's error handling after the button is enabled again and, after
// Yes, the window and tray icon are back.
void CheckForUpdate(TUpdatePorts& ports, const std::string& updateAddress, const TUpdateLimits& limits = {});

}  // namespace grinpad
