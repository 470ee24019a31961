#include "AppVersion.h"

#include <windows.h>

#include <vector>

#include "ImageVersion.h"
#include "Registry.h"
#include "SettingsSchema.h"
#include "VersionInfo.h"

namespace grinpad {

std::string AppVersion;

namespace {

// The running program's own version resource, as it lies in the loaded image: nothing is
// read from disk again and no DLL is loaded for it.
std::string LoadedModuleVersion() {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return VersionResourceFileVersion({static_cast<const char*>(data), SizeofResource(module, found)}).value_or("");
}

}  // namespace

std::string GetAppVersion(const std::wstring& FileName) {
    if (FileName.empty()) return LoadedModuleVersion();
    const std::wstring& path = FileName;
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
