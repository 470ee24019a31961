#pragma once
// The shell's open-address service: an address (a web link, a file) is opened with the
// program the user has chosen for it. Whether that worked is not examined.

#include <functional>
#include <string>

namespace grinpad {

// Opens the address (UTF-8) with ShellExecuteW: no verb, normal show state.
void OpenAddress(const std::string& address);

// Replaces the service, for tests that watch what is opened; an empty one puts the shell's
// back. Returns the one that was in place.
using TOpenAddressService = std::function<void(const std::string& address)>;
TOpenAddressService SetOpenAddressService(TOpenAddressService service);

}  // namespace grinpad
