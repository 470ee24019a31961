#include "UpdatePrefetch.h"

#include <windows.h>

#include <future>
#include <thread>

#include "Connectivity.h"
#include "Cipher.h"
#include "Http.h"
#include "Registry.h"
#include "SettingsSchema.h"
#include "StoredTexts.h"

namespace grinpad {

namespace {

// The fetch's result. Its thread is detached: a program that ends before it took the answer
// does not wait for the network.
std::future<TPrefetchedInformation> Pending;

// A check box's state as the settings will load it: its stored 32-bit value, or DEFAULT when
// the key or the value is missing; nothing when the value is stored as another type (loading
// the settings stops there, and no check runs at start).
std::optional<bool> LoadedOption(std::string_view name, bool Default) {
    try {
        TRegistry registry(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(settings::OptionsKey) || !registry.ValueExists(name)) return Default;
        if (registry.GetDataType(name) != TRegDataType::Integer) return std::nullopt;
        return registry.ReadInteger(name) != 0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool PrefetchWanted() {
    const auto autoUpdate =
        LoadedOption(settings::OptionValueName(settings::TOption::AutoUpdate), settings::OptionDefault);
    const auto useProxy = LoadedOption(settings::UseProxyValue, settings::UseProxyDefault);
    return autoUpdate.value_or(false) && useProxy && !*useProxy;
}

void StartUpdatePrefetch(const std::string& url, const TDownloadLimits& limits) {
    if (Pending.valid()) return;
    std::packaged_task<TPrefetchedInformation()> task([url, limits] {
        TPrefetchedInformation fetched;
        fetched.Url = url;
        fetched.Limits = limits;
        fetched.Connected = IsConnected();
        if (fetched.Connected)
            fetched.Downloaded = DownloadToStream(url, fetched.Data, {limits.MaxBytes, limits.DeadlineMs});
        return fetched;
    });
    Pending = task.get_future();
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::exception&) {
        Pending = {};  // no thread: the check asks for itself
    }
}

std::optional<TPrefetchedInformation> TakeUpdatePrefetch() {
    if (!Pending.valid()) return std::nullopt;
    return Pending.get();
}

void DropUpdatePrefetch() { Pending = {}; }

std::string StoredUpdateAddress() {
    const std::string_view key = StoredTexts.CipherKey;
    return CryptString(StoredTexts.UpdateUrlHead, key, false) + CryptString(StoredTexts.UpdateUrlTail, key, false);
}

}  // namespace grinpad
