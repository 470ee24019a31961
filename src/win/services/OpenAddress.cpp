#include "OpenAddress.h"

#include <windows.h>
#include <shellapi.h>

#include "WinText.h"

namespace grinpad {

namespace {
TOpenAddressService& Service() {
    static TOpenAddressService service;
    return service;
}
}  // namespace

void OpenAddress(const std::string& address) {
    if (const TOpenAddressService& service = Service()) {
        service(address);
        return;
    }
    ShellExecuteW(nullptr, nullptr, Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

TOpenAddressService SetOpenAddressService(TOpenAddressService service) {
    TOpenAddressService previous = std::move(Service());
    Service() = std::move(service);
    return previous;
}

}  // namespace grinpad
