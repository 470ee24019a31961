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

// Starts fetching URL ahead, with no proxy. At most one is started. The thread gets its own
// copy of everything it reads (address, bounds, the time-out of each network operation, no
// proxy): a check that sets the proxy settings meanwhile changes nothing of it.
void StartUpdatePrefetch(const std::string& url, const TDownloadLimits& limits);

// The answer fetched ahead; nothing when none was started, or once it was taken. Waits for it
// no longer than the download's deadline, counted from the start of the fetch: a fetch still
// running then is stopped, and its answer is a failed download.
std::optional<TPrefetchedInformation> TakeUpdatePrefetch();

// Leaves an answer not taken by the check at start (one that did not run: its window's
// creation failed, or a damaged setting stopped the loading of the settings): a later check
// asks for itself. The fetch is stopped, and its thread has ended when this returns (or, in
// the rare case that it does not end within a moment, is left to end by itself, touching
// nothing but its own copies). Called again before the program ends.
void DropUpdatePrefetch();

// The update address as the program stores it.
std::string StoredUpdateAddress();

}  // namespace grinpad
