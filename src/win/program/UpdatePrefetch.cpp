#include "UpdatePrefetch.h"

#include <windows.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "Cipher.h"
#include "Connectivity.h"
#include "Http.h"
#include "Registry.h"
#include "ScopedHandles.h"
#include "SettingsSchema.h"
#include "StoredTexts.h"

namespace grinpad {

namespace {

using Clock = std::chrono::steady_clock;

// How long a stopped fetch may take to end before it is left to end by itself: a stopped
// request ends at once; only the connection query cannot be stopped.
constexpr std::chrono::milliseconds StopWait{500};

// The one fetch ahead: its thread, its result and the event that stops it.
struct TPrefetch {
    std::string Url;
    TDownloadLimits Limits;
    std::thread Thread;
    std::future<TPrefetchedInformation> Result;
    UniqueHandle Stop;
    Clock::time_point Deadline;

    // Stops the fetch and waits a moment for its thread; a thread that has not ended by then
    // is left to end by itself (it owns all it touches). True when the result can be had.
    bool Finish() {
        if (finished_) return ended_;
        finished_ = true;
        if (Stop) SetEvent(Stop.get());
        const bool ended = Result.wait_for(StopWait) == std::future_status::ready;
        if (Thread.joinable()) {
            if (ended)
                Thread.join();
            else
                Thread.detach();
        }
        ended_ = ended;
        return ended;
    }
    ~TPrefetch() { Finish(); }

private:
    bool finished_ = false;
    bool ended_ = false;
};

std::unique_ptr<TPrefetch> Pending;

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
    if (Pending) return;
    auto fetch = std::make_unique<TPrefetch>();
    fetch->Url = url;
    fetch->Limits = limits;
    fetch->Stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The thread's own handle of the stop event, which it closes itself: one left to end by
    // itself never waits on a handle that was closed under it.
    HANDLE own = nullptr;
    if (!fetch->Stop || !DuplicateHandle(GetCurrentProcess(), fetch->Stop.get(), GetCurrentProcess(), &own, 0, FALSE,
                                         DUPLICATE_SAME_ACCESS))
        return;  // no fetch ahead: the check asks for itself
    const std::shared_ptr<void> stop(own, CloseHandle);
    // Everything the thread reads is its own: no proxy, and the time-out as it is now.
    THttpOptions options;
    options.Proxy = {"", std::string(DefaultProxyPort), "", ""};
    options.TimeoutMs = HttpTimeoutMs;
    options.Cancel = own;
    std::packaged_task<TPrefetchedInformation()> task([url, limits, options, stop] {
        TPrefetchedInformation fetched;
        fetched.Url = url;
        fetched.Limits = limits;
        fetched.Connected = IsConnected();
        if (fetched.Connected)
            fetched.Downloaded = DownloadToStream(url, fetched.Data, {limits.MaxBytes, limits.DeadlineMs}, options);
        return fetched;
    });
    fetch->Result = task.get_future();
    fetch->Deadline = Clock::now() + std::chrono::milliseconds(limits.DeadlineMs);
    try {
        fetch->Thread = std::thread(std::move(task));
    } catch (const std::exception&) {
        return;  // no thread: the check asks for itself
    }
    Pending = std::move(fetch);
}

std::optional<TPrefetchedInformation> TakeUpdatePrefetch() {
    if (!Pending) return std::nullopt;
    const std::unique_ptr<TPrefetch> fetch = std::move(Pending);
    // The check at start waits no longer than its download would: then the fetch is stopped.
    fetch->Result.wait_until(fetch->Deadline);
    if (!fetch->Finish()) {
        // Still in the connection query: the information could not be had in time.
        TPrefetchedInformation late;
        late.Url = fetch->Url;
        late.Limits = fetch->Limits;
        late.Connected = true;
        late.Data = {0};
        return late;
    }
    return fetch->Result.get();
}

void DropUpdatePrefetch() {
    const std::unique_ptr<TPrefetch> fetch = std::move(Pending);
    if (fetch) fetch->Finish();
}

std::string StoredUpdateAddress() {
    const std::string_view key = StoredTexts.CipherKey;
    return CryptString(StoredTexts.UpdateUrlHead, key, false) + CryptString(StoredTexts.UpdateUrlTail, key, false);
}

}  // namespace grinpad
