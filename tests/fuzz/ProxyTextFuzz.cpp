// Internet Explorer's proxy text comes from the user's registry; the proxy settings come
// from the Tools page. Any texts give a host inside the text, a port the text spells (or 0),
// and a route whose authorization header decodes back to user ":" password.
//
// Input: protocol, 0xFF, proxy text, 0xFF, host, 0xFF, port, 0xFF, user, 0xFF, password.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "ProxyText.h"

namespace {

std::string Base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) std::abort();
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The decimal digits of the value's magnitude.
std::string Digits(std::int32_t value) {
    const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    return std::to_string(magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    grinpad::fuzz::TFuzzInput input(data, size);
    const std::string_view protocol = input.NextText();
    const std::string_view text = input.NextText();

    std::string host = "unchanged";
    std::int32_t port = -1;  // both are set by every call
    grinpad::ParseIEProxyText(text, protocol, host, port);
    if (host == "unchanged" && text.find(host) == std::string_view::npos) std::abort();
    if (!host.empty() && text.find(host) == std::string_view::npos) std::abort();
    // The port is 0 or a number the text spells.
    if (port != 0 && text.find(Digits(port)) == std::string_view::npos) std::abort();

    // Any text: a number it spells, or none; never a value it does not hold.
    const std::string_view number = input.NextText();
    const auto parsed = grinpad::ParseDecimalInt32(number);
    if (parsed && *parsed != 0 && number.find(Digits(*parsed)) == std::string_view::npos) std::abort();

    grinpad::TProxySettings settings;
    settings.Host = std::string(input.NextText());
    settings.Port = std::string(input.NextText());
    settings.User = std::string(input.NextText());
    settings.Pass = std::string(input.NextText());
    const grinpad::TProxyRoute route = grinpad::ResolveProxyRoute(settings);
    if (settings.Host.empty() != route.HostPort.empty()) std::abort();
    if (!settings.Host.empty() && !settings.User.empty()) {
        if (route.Authorization.rfind("Basic ", 0) != 0) std::abort();
        if (Base64Decode(route.Authorization.substr(6)) != settings.User + ":" + settings.Pass) std::abort();
    }
    return 0;
}
