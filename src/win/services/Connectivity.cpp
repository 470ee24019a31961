#include "Connectivity.h"

#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <vector>

#include "ProxyText.h"

namespace grinpad {

namespace {
ConnectionHook& Hook() {
    static ConnectionHook hook;
    return hook;
}
}  // namespace

void SetConnectionHook(ConnectionHook hook) { Hook() = std::move(hook); }

bool IsConnected() {
    if (Hook()) return Hook()();
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}

std::string GetIEProxyText() {
    std::string result;
    // The query writes the structure and the texts it points to into one buffer.
    std::vector<unsigned char> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size) &&
        size >= sizeof(INTERNET_PROXY_INFO)) {
        INTERNET_PROXY_INFO info;
        memcpy(&info, buffer.data(), sizeof(info));
        if (info.dwAccessType == INTERNET_OPEN_TYPE_PROXY && info.lpszProxy) {
            const auto* text = reinterpret_cast<const char*>(info.lpszProxy);
            // The text lies in the buffer; read no further than its end.
            const auto* begin = reinterpret_cast<const char*>(buffer.data());
            const auto* end = begin + buffer.size();
            if (text >= begin && text < end) {
                const char* stop = text;
                while (stop < end && *stop) ++stop;
                result.assign(text, stop);
            } else {
                result = text;
            }
        }
    }
    return result;
}

void GetIEProxy(const std::string& Protocol, std::string& Host, std::int32_t& Port) {
    ParseIEProxyText(GetIEProxyText(), Protocol, Host, Port);
}

}  // namespace grinpad
