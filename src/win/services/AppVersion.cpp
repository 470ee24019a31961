#include "AppVersion.h"

#include <windows.h>

#include <vector>

#include "Registry.h"
#include "SettingsSchema.h"
#include "VersionInfo.h"
#include "WinText.h"

namespace grinpad {

std::string AppVersion;

std::string GetAppVersion(const std::wstring& FileName) {
    const std::wstring path = FileName.empty() ? ExecutablePath() : FileName;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return {};
    return VersionText(info->dwFileVersionMS, info->dwFileVersionLS);
}

bool ReadStartIconized() {
    const std::string_view name = settings::OptionValueName(settings::TOption::StartIconized);
    try {
        TRegistry registry(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(settings::OptionsKey)) return settings::StartIconizedAtStartupDefault;
        if (!registry.ValueExists(name)) return settings::StartIconizedAtStartupDefault;
        // Only a 32-bit integer counts; anything else stored there leaves the window shown.
        if (registry.GetDataType(name) != TRegDataType::Integer) return settings::StartIconizedAtStartupDefault;
        return registry.ReadInteger(name) != 0;
    } catch (const std::exception&) {
        // A value that cannot be read (a DWORD of the wrong length, say) never stops the
        // start: the window is shown.
        return settings::StartIconizedAtStartupDefault;
    }
}

}  // namespace grinpad
