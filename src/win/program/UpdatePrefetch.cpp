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

// A 32-bit value of the Options key as stored, or nothing when it is not there as one.
std::optional<DWORD> StoredOption(std::string_view name) {
    try {
        TRegistry registry(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(settings::OptionsKey)) return std::nullopt;
        if (!registry.ValueExists(name) || registry.GetDataType(name) != TRegDataType::Integer) return std::nullopt;
        return static_cast<DWORD>(registry.ReadInteger(name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool PrefetchWanted() {
    const auto autoUpdate = StoredOption(settings::OptionValueName(settings::TOption::AutoUpdate));
    const auto useProxy = StoredOption(settings::UseProxyValue);
    return autoUpdate.value_or(0) != 0 && useProxy.value_or(0) == 0;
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
