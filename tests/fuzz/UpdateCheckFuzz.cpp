// The update check's decisions driven by fuzzed update information, answers, signatures
// and port failures: whatever the server sends, the check ends with its button enabled
// again, says something on its label, asks before it downloads a setup, creates the setup
// file only under its own file name, verifies it only while it is held, starts only a held
// setup whose signature was accepted, made with a pinned key and of the announced version
// (the same four fields), which is newer than the running one field by field, with
// "/silent" and the running copy's folder, lets the file go in every case, hides the program only after Yes and
// shows it again whenever the update stops. The errors that may leave it are the version
// comparison's and the ports' own.
//
// Input: flags byte, then a text whose first byte (if any) holds more flags, 0xFF, current
// version, 0xFF, the setup's own version, 0xFF, the update information.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "FuzzInput.h"
#include "UpdateCheck.h"
#include "VersionCompare.h"

namespace {

class ESaveRefused : public std::runtime_error {
public:
    ESaveRefused() : std::runtime_error("Unable to create file") {}
};

const std::string kPin(64, 'a');

class TFuzzPorts : public grinpad::TUpdatePorts {
public:
    std::uint8_t Flags = 0, MoreFlags = 0;
    std::string Current, SetupVersion, Info, Online;
    bool Enabled = true, Hidden = false, Asked = false, Ended = false, Started = false, Told = false;
    bool Created = false, Held = false, Verified = false, Accepted = false, LetGo = false;
    int Downloads = 0, Labels = 0, Processed = 0;
    std::string SetupPath;

    bool IsConnected() override { return (Flags & 1) == 0; }
    void SetCheckEnabled(bool enabled) override { Enabled = enabled; }
    void SetLabel(const std::string&) override { ++Labels; }
    void ProcessMessages() override { ++Processed; }
    // A close among the messages processed after "Checking online...", or one carried out
    // while the question was open.
    bool ProgramEnding() override { return Processed > 0 && ((MoreFlags & 1) || ((MoreFlags & 2) && Asked)); }
    grinpad::TProxyControls ProxyControls() override { return {(Flags & 2) != 0, "proxy", "3128", "u", "p"}; }
    void SetProxy(const grinpad::TProxySettings&) override {}
    bool Download(const std::string&, const grinpad::TDownloadLimits& limits,
                  std::vector<unsigned char>& Data) override {
        if (++Downloads > 1) std::abort();  // the information once; the setup goes to its file
        if (limits.MaxBytes != 64 * 1024) std::abort();
        const bool ok = (Flags & 4) == 0;
        Data.assign(Info.begin(), Info.end());
        if (!ok) Data.clear();
        Data.push_back(0);
        return ok;
    }
    std::string CurrentVersion() override { return Current; }
    std::string InstallFolder() override { return "C:\\Programs\\Grin pad"; }
    bool AskUpdate(const std::string& text) override {
        if (Asked || ProgramEnding()) std::abort();
        Asked = true;
        // The question names the version that the setup must have.
        const std::string head = "New  version ";
        Online = text.substr(head.size(), text.find(" is available online.") - head.size());
        return (Flags & 16) != 0;
    }
    void ShowMessage(const std::string&) override {
        if (Hidden) std::abort();  // the program is back before the user is told
        Told = true;
    }
    void HideProgram() override {
        if (!Asked || ProgramEnding()) std::abort();
        Hidden = true;
    }
    void RestoreProgram() override { Hidden = false; }
    std::vector<std::string> PublisherPins() override {
        if (MoreFlags & 4) return {};
        return {std::string(64, 'b'), kPin};
    }
    std::string CreateSetupFile(const std::string& name) override {
        if (!Hidden || Created || !grinpad::IsNewerByFields(Online, Current)) std::abort();
        if (name.find_first_of("\\/:") != std::string::npos) std::abort();  // never outside its folder
        if (Flags & 64) throw ESaveRefused();
        Created = true;
        SetupPath = "C:\\Temp\\Grinpad-0\\" + name;
        return SetupPath;
    }
    bool DownloadSetup(const std::string&, const grinpad::TDownloadLimits& limits) override {
        if (!Created || Held || limits.MaxBytes != 256ull * 1024 * 1024) std::abort();
        return (Flags & 8) == 0;
    }
    void HoldSetup() override {
        if (!Created || Held || PublisherPins().empty()) std::abort();
        Held = true;
    }
    grinpad::TSetupSignature VerifySetup() override {
        if (!Held) std::abort();
        Verified = true;
        Accepted = (Flags & 128) != 0;
        return {Accepted, (Flags & 32) ? kPin : std::string(64, 'c'), SetupVersion};
    }
    void StartSetup(const std::string& commandLine) override {
        if (!Held || !Verified || !Accepted || (Flags & 32) == 0) std::abort();
        if (!grinpad::IsSameVersionByFields(SetupVersion, Online) || !grinpad::IsNewerByFields(SetupVersion, Current))
            std::abort();
        if (commandLine != "\"" + SetupPath + "\" /silent /D=" + InstallFolder()) std::abort();
        if (MoreFlags & 8) throw ESaveRefused();
        Started = true;
        Held = false;
        LetGo = true;
    }
    void KeepSetup() override {
        if (!Created || Held || !PublisherPins().empty()) std::abort();  // kept only by a build without a pin
        LetGo = true;
    }
    void DiscardSetup() override {
        Held = false;
        LetGo = true;
    }
    void EndProgram() override {
        if (!Started) std::abort();
        Ended = true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    grinpad::fuzz::TFuzzInput input(data, size);
    TFuzzPorts ports;
    ports.Flags = input.NextByte();
    const std::string_view more = input.NextText();
    ports.MoreFlags = more.empty() ? 0 : static_cast<std::uint8_t>(more.front());
    ports.Current = std::string(input.NextText());
    ports.SetupVersion = std::string(input.NextText());
    ports.Info = std::string(input.Rest());

    bool raised = false;
    try {
        grinpad::CheckForUpdate(ports, "https://127.0.0.1/version.ini");
    } catch (const grinpad::EConvertError&) {
        raised = true;
    } catch (const grinpad::EListError&) {
        raised = true;
    } catch (const ESaveRefused&) {
        raised = true;
    }
    if (!ports.Enabled && ports.IsConnected()) std::abort();  // the button is back
    if (ports.Labels == 0) std::abort();                      // the user is told something
    if (!ports.IsConnected() && ports.Downloads != 0) std::abort();
    if (ports.Held) std::abort();  // the file is let go in every case
    if (ports.Created && !ports.LetGo) std::abort();
    if (ports.Started != ports.Ended) std::abort();
    if (ports.Ended && (raised || ports.Told)) std::abort();
    // After Yes the user learns what became of the update: it started, or a box says why
    // not, or an error does.
    if (ports.Hidden != ports.Ended) std::abort();  // an update that stops shows the program again
    if (ports.Created && !ports.Started && !ports.Told && !raised) std::abort();
    return 0;
}
