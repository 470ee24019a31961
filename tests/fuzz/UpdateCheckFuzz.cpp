// The update check's decisions driven by fuzzed update information and answers: whatever
// the server sends, the check ends with its button enabled again, says something on its
// label, asks before it downloads a setup, saves only inside the temporary folder, starts
// only a verified setup with "/silent", hides the program only after Yes and shows it again
// when the update stops with an error. The errors that may leave it are the version
// comparison's and the ports' own.
//
// Input: flags byte, 0xFF, current version, 0xFF, setup bytes, 0xFF, the update information.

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

class TFuzzPorts : public grinpad::TUpdatePorts {
public:
    std::uint8_t Flags = 0;
    std::string Current, Info, Setup;
    bool Enabled = true, Hidden = false, Asked = false, Ended = false, Saved = false, Started = false;
    int Downloads = 0, Labels = 0;
    std::string SavedPath;

    bool IsConnected() override { return (Flags & 1) == 0; }
    void SetCheckEnabled(bool enabled) override { Enabled = enabled; }
    void SetLabel(const std::string&) override { ++Labels; }
    void ProcessMessages() override {}
    grinpad::TProxyControls ProxyControls() override { return {(Flags & 2) != 0, "proxy", "3128", "u", "p"}; }
    void SetProxy(const grinpad::TProxySettings&) override {}
    bool Download(const std::string&, std::vector<unsigned char>& Data) override {
        ++Downloads;
        if (Downloads > 2) std::abort();  // the information, then at most the setup
        if (Downloads == 2 && !Asked) std::abort();
        const std::string& body = Downloads == 1 ? Info : Setup;
        const bool ok = Downloads == 1 ? (Flags & 4) == 0 : (Flags & 8) == 0;
        Data.assign(body.begin(), body.end());
        if (!ok) Data.clear();
        Data.push_back(0);
        return ok;
    }
    std::string CurrentVersion() override { return Current; }
    bool AskUpdate(const std::string&) override {
        if (Asked) std::abort();
        Asked = true;
        return (Flags & 16) != 0;
    }
    void HideProgram() override {
        if (!Asked) std::abort();
        Hidden = true;
    }
    void RestoreProgram() override { Hidden = false; }
    std::string TempFolder() override { return (Flags & 32) ? "" : "C:\\Temp"; }
    void SaveFile(const std::string& path, const unsigned char*, std::size_t size) override {
        if (size != Setup.size()) std::abort();  // exactly the downloaded bytes
        const std::string folder = TempFolder().empty() ? "" : "C:\\Temp\\";
        if (path.compare(0, folder.size(), folder) != 0) std::abort();
        const std::string name = path.substr(folder.size());
        if (name.find_first_of("\\/:") != std::string::npos) std::abort();  // never outside the folder
        if (Flags & 64) throw ESaveRefused();
        Saved = true;
        SavedPath = path;
    }
    bool VerifySetup(const std::string& path) override {
        if (!Saved || path != SavedPath) std::abort();
        return (Flags & 128) != 0;
    }
    void StartSetup(const std::string& path, const std::string& commandLine) override {
        if (!Saved || path != SavedPath || (Flags & 128) == 0) std::abort();
        if (commandLine != "\"" + path + "\" /silent") std::abort();
        Started = true;
    }
    void EndProgram() override {
        if (!Asked) std::abort();
        Ended = true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    grinpad::fuzz::TFuzzInput input(data, size);
    TFuzzPorts ports;
    ports.Flags = input.NextByte();
    input.NextText();
    ports.Current = std::string(input.NextText());
    ports.Setup = std::string(input.NextText());
    ports.Info = std::string(input.Rest());

    bool raised = false;
    try {
        grinpad::CheckForUpdate(ports, "http://127.0.0.1/version.ini");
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
    if (raised && ports.Hidden) std::abort();  // an update that stops shows the program again
    if (ports.Started && !ports.Ended) std::abort();
    if (ports.Ended && raised) std::abort();
    return 0;
}
