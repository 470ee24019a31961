#pragma once
// Proxy texts: reading Internet Explorer's manual proxy text, and turning the four proxy
// settings of a request into what the HTTP client needs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grinpad {

// Host and port of the proxy for Protocol in Internet Explorer's proxy text, which is
// either "host:port" for all protocols or "name=host:port" entries joined by ";". The
// entry is searched as Protocol + "=" (case-sensitive); without one the whole text is
// taken. A text without ":" gives an empty host and port 0; a port that is not a decimal
// integer reads as 0.
void ParseIEProxyText(std::string_view Text, std::string_view Protocol, std::string& Host, std::int32_t& Port);

// The text as a signed 32-bit decimal integer ("-12", "+3", "8080"), or nullopt when it is
// empty, holds anything else, or does not fit.
std::optional<std::int32_t> ParseDecimalInt32(std::string_view text);

// The four proxy settings a request is made with; empty texts take the client's defaults.
struct TProxySettings {
    std::string Host;
    std::string Port;
    std::string User;
    std::string Pass;
};

inline constexpr std::string_view DefaultProxyPort = "8080";

// What the client does with the settings: no host means a direct connection; a host is
// reached on Port, or on 8080 when Port is empty; a user name adds a preemptive Basic
// "Proxy-Authorization" header carrying user, ":" and password.
struct TProxyRoute {
    std::string HostPort;       // "host:port"; empty for a direct connection
    std::string Authorization;  // "Basic <base64>" or empty; holds the password, never log it
};
TProxyRoute ResolveProxyRoute(const TProxySettings& settings);

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);

}  // namespace grinpad
