#include "UpdateCheck.h"

#include "UpdateInfo.h"
#include "VersionCompare.h"

namespace grinpad {

TProxySettings ProxySettingsForCheck(const TProxyControls& controls) {
    if (controls.UseProxy) return {controls.Host, controls.Port, controls.User, controls.Pass};
    return {"", std::string(DefaultProxyPort), "", ""};
}

std::string TempFolderWithDelimiter(std::string_view folder) {
    std::string result(folder);
    if (!result.empty() && result.back() != '\\' && result.back() != '/') result += '\\';
    return result;
}

std::string FileNamePart(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string SetupCommandLine(std::string_view path, std::string_view installFolder) {
    std::string line = "\"" + std::string(path) + "\" " + std::string(SilentSwitch);
    if (!installFolder.empty()) line += " /D=" + std::string(installFolder);
    return line;
}

std::string NewVersionLabel(std::string_view online) { return "New version " + std::string(online) + "!"; }

std::string UpdateQuestion(std::string_view online) {
    return "New  version " + std::string(online) + " is available online.\r\rDo you want to update " +
           std::string(UpdateProductKey) + " now?";
}

std::string SetupWrongVersionText(std::string_view online) {
    return "The downloaded setup is not the version announced online (" + std::string(online) +
           "), so it was not started.";
}

std::string NotNewerByFieldsText(std::string_view online, std::string_view current) {
    return "The version announced online (" + std::string(online) + ") is not newer than this copy of Grinpad (" +
           std::string(current) + "), so the update was not installed.";
}

std::string SetupKeptText(std::string_view path) {
    return "This copy of Grinpad was built without its publisher's key, so it does not start updates itself. "
           "The setup was saved as \"" +
           std::string(path) + "\".";
}

bool IsPinnedKey(std::string_view keyPin, const std::vector<std::string>& pins) {
    if (keyPin.empty()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const std::string& pin : pins) {
        if (pin.size() != keyPin.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < pin.size() && same; ++i) same = lower(pin[i]) == lower(keyPin[i]);
        if (same) return true;
    }
    return false;
}

namespace {

// The downloaded bytes without the zero byte the download adds after them: that byte is
// no part of the last value.
std::string_view Body(const std::vector<unsigned char>& data) {
    const std::size_t size = data.empty() ? 0 : data.size() - 1;
    return {reinterpret_cast<const char*>(data.data()), size};
}

// The update stops without starting anything: the setup is deleted, the program comes back
// and the user is told why.
void Refuse(TUpdatePorts& ports, std::string_view text) {
    ports.DiscardSetup();
    ports.RestoreProgram();
    ports.ShowMessage(std::string(text));
}

// After Yes: save, verify, start. The program ends only once the setup has started.
void UpdateNow(TUpdatePorts& ports, const TIniText& info, const std::string& online, const std::string& current,
               const TUpdateLimits& limits) {
    // The question follows the weights, which let a field spill into the one above it; what
    // may be installed is decided field by field, so that no announcement can bring back an
    // older release.
    if (!IsNewerByFields(online, current)) {
        ports.ShowMessage(NotNewerByFieldsText(online, current));
        return;
    }
    const std::string setupAddress = info.ReadString(DownloadSection, UpdateProductKey, "");
    ports.HideProgram();
    try {
        const std::string path =
            ports.CreateSetupFile(FileNamePart(info.ReadString(SetupFileSection, UpdateProductKey, "")));
        if (!ports.DownloadSetup(setupAddress, limits.Setup)) return Refuse(ports, SetupNotDownloadedText);
        const std::vector<std::string> pins = ports.PublisherPins();
        if (pins.empty()) {
            // Without a key to check against, no signature is good enough to run.
            ports.KeepSetup();
            ports.RestoreProgram();
            ports.ShowMessage(SetupKeptText(path));
            return;
        }
        // Checked only once nobody can change the file any more, so what was checked is
        // what starts.
        ports.HoldSetup();
        const TSetupSignature signature = ports.VerifySetup();
        if (!signature.Accepted || !IsPinnedKey(signature.KeyPin, pins))
            return Refuse(ports, SetupNotFromPublisherText);
        // The announced version is newer than the running one, so a setup of exactly that
        // version is too: a setup of another version would roll back or skip ahead.
        if (!IsSameVersionByFields(signature.Version, online)) return Refuse(ports, SetupWrongVersionText(online));
        ports.StartSetup(SetupCommandLine(path, ports.InstallFolder()));
    } catch (...) {
        ports.DiscardSetup();
        ports.RestoreProgram();
        throw;
    }
    ports.EndProgram();
}

}  // namespace

void CheckForUpdate(TUpdatePorts& ports, const std::string& updateAddress, const TUpdateLimits& limits) {
    if (!ports.IsConnected()) {
        ports.SetLabel("Connection is offline.");
        return;
    }
    ports.SetCheckEnabled(false);
    try {
        ports.SetLabel("Checking online...");
        ports.ProcessMessages();
        // A close answered Yes (or the program's end) among those messages ends the check.
        if (!ports.ProgramEnding()) {
            std::vector<unsigned char> data;
            ports.SetProxy(ProxySettingsForCheck(ports.ProxyControls()));
            if (!ports.Download(updateAddress, limits.Information, data)) {
                ports.SetLabel("Download failed.");
            } else {
                ports.SetLabel("Comparing versions...");
                const TIniText info(Body(data));
                const std::string current = ports.CurrentVersion();
                const std::string online = info.ReadString(VersionSection, UpdateProductKey, "");
                if (!IsNewerVersion(online, current)) {
                    ports.SetLabel(std::string(UpdateProductKey) + " is up to date.");
                } else {
                    ports.SetLabel(NewVersionLabel(online));
                    // The question's own message loop may have closed the window as well.
                    if (ports.AskUpdate(UpdateQuestion(online)) && !ports.ProgramEnding())
                        UpdateNow(ports, info, online, current, limits);
                }
            }
        }
    } catch (...) {
        ports.SetCheckEnabled(true);
        throw;
    }
    ports.SetCheckEnabled(true);
}

}  // namespace grinpad
