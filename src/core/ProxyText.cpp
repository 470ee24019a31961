#include "ProxyText.h"

#include <limits>

namespace grinpad {

std::optional<std::int32_t> ParseDecimalInt32(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void ParseIEProxyText(std::string_view Text, std::string_view Protocol, std::string& Host, std::int32_t& Port) {
    Host.clear();
    Port = 0;
    std::string_view s = Text;
    if (s.empty()) return;
    const std::string prefix = std::string(Protocol) + "=";
    const std::size_t at = s.find(prefix);
    if (at != std::string_view::npos) {
        s.remove_prefix(at + prefix.size());
        const std::size_t semicolon = s.find(';');
        if (semicolon != std::string_view::npos) s = s.substr(0, semicolon);
    }
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) return;
    Port = ParseDecimalInt32(s.substr(colon + 1)).value_or(0);
    Host = std::string(s.substr(0, colon));
}

std::string Base64Encode(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += rest == 2 ? alphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

TProxyRoute ResolveProxyRoute(const TProxySettings& settings) {
    TProxyRoute route;
    if (settings.Host.empty()) return route;
    route.HostPort = settings.Host + ":" + (settings.Port.empty() ? std::string(DefaultProxyPort) : settings.Port);
    if (!settings.User.empty()) {
        std::string credentials = settings.User + ":" + settings.Pass;
        route.Authorization = "Basic " + Base64Encode(credentials);
        // The credentials hold the password: wipe the copy before it is freed.
        for (char& c : credentials) static_cast<volatile char&>(c) = 0;
    }
    return route;
}

}  // namespace grinpad
