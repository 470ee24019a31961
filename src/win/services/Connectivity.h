#pragma once
// Whether Windows reports an Internet connection, and Internet Explorer's manual proxy.

#include <cstdint>
#include <functional>
#include <string>

namespace grinpad {

// True when InternetGetConnectedState reports a connection (of any kind).
bool IsConnected();

// Replaces the system's answer to IsConnected, for tests that talk to a loopback server in a
// network without a route. An empty function restores it.
using ConnectionHook = std::function<bool()>;
void SetConnectionHook(ConnectionHook hook);

// Internet Explorer's manual proxy text ("host:port" or "http=host:port;..."), or empty for
// a direct connection, an automatic configuration or a failed query.
std::string GetIEProxyText();

// Host and port of Internet Explorer's proxy for Protocol; empty host and port 0 when there is none.
void GetIEProxy(const std::string& Protocol, std::string& Host, std::int32_t& Port);

}  // namespace grinpad
