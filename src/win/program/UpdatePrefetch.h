#pragma once
// The update information fetched ahead. With Auto Update on, the check at start asks for the
// connection state and downloads the update information before the window is shown (a newer
// version is asked about first); both wait on the network and on loading WinINet and WinHTTP.
// Started as soon as this copy is the running one, on a thread of its own, they run while the
// window is being made, and the check takes their answer instead of asking again.

#include <optional>
#include <string>
#include <vector>

#include "UpdateCheck.h"

namespace grinpad {

struct TPrefetchedInformation {
    std::string Url;        // the address it was downloaded from
    TDownloadLimits Limits;  // with these bounds
    bool Connected = false;  // the connection state asked; nothing downloaded when offline
    bool Downloaded = false;
    std::vector<unsigned char> Data;  // as DownloadToStream leaves it
};

// Whether the stored settings ask for a check at start without a proxy (the only case fetched
// ahead; a check through a proxy waits for the proxy settings of the window).
bool PrefetchWanted();

// Starts fetching URL ahead, with no proxy. At most one is started.
void StartUpdatePrefetch(const std::string& url, const TDownloadLimits& limits);

// The answer fetched ahead, once its thread has ended; nothing when none was started, or once
// it was taken.
std::optional<TPrefetchedInformation> TakeUpdatePrefetch();

// Leaves an answer not taken by the check at start (one that did not run, its window's
// creation having failed): a later check asks for itself. Does not wait for the thread.
void DropUpdatePrefetch();

// The update address as the program stores it.
std::string StoredUpdateAddress();

}  // namespace grinpad
