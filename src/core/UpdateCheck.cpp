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

std::string SetupCommandLine(std::string_view path) {
    return "\"" + std::string(path) + "\" " + std::string(SilentSwitch);
}

std::string NewVersionLabel(std::string_view online) { return "New version " + std::string(online) + "!"; }

std::string UpdateQuestion(std::string_view online) {
    return "New  version " + std::string(online) + " is available online.\r\rDo you want to update " +
           std::string(UpdateProductKey) + " now?";
}

namespace {

// The downloaded bytes without the zero byte the download adds after them.
std::string_view Body(const std::vector<unsigned char>& data) {
    const std::size_t size = data.empty() ? 0 : data.size() - 1;
    return {reinterpret_cast<const char*>(data.data()), size};
}

// After Yes: download, save, verify, start. The program ends afterwards in every case the
// flow reaches its end.
void UpdateNow(TUpdatePorts& ports, const TIniText& info) {
    const std::string setupAddress = info.ReadString(DownloadSection, UpdateProductKey, "");
    ports.HideProgram();
    try {
        std::vector<unsigned char> setup;
        if (ports.Download(setupAddress, setup)) {
            const std::string name = FileNamePart(info.ReadString(SetupFileSection, UpdateProductKey, ""));
            const std::string path = TempFolderWithDelimiter(ports.TempFolder()) + name;
            // Exactly the downloaded bytes: anything added would break the signature.
            const std::string_view body = Body(setup);
            ports.SaveFile(path, reinterpret_cast<const unsigned char*>(body.data()), body.size());
            if (ports.VerifySetup(path)) ports.StartSetup(path, SetupCommandLine(path));
        }
    } catch (...) {
        ports.RestoreProgram();
        throw;
    }
    ports.EndProgram();
}

}  // namespace

void CheckForUpdate(TUpdatePorts& ports, const std::string& updateAddress) {
    if (!ports.IsConnected()) {
        ports.SetLabel("Connection is offline.");
        return;
    }
    ports.SetCheckEnabled(false);
    try {
        ports.SetLabel("Checking online...");
        ports.ProcessMessages();
        std::vector<unsigned char> data;
        ports.SetProxy(ProxySettingsForCheck(ports.ProxyControls()));
        if (!ports.Download(updateAddress, data)) {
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
                if (ports.AskUpdate(UpdateQuestion(online))) UpdateNow(ports, info);
            }
        }
    } catch (...) {
        ports.SetCheckEnabled(true);
        throw;
    }
    ports.SetCheckEnabled(true);
}

}  // namespace grinpad
