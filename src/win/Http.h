#pragma once
// HTTP GET through Windows' own HTTP stack (WinHTTP), with the program's proxy settings.

#include <cstdint>
#include <string>
#include <vector>

namespace grinpad {

// The proxy settings every request uses; empty at start, set by the update check before it
// downloads. An empty host means a direct connection, an empty port 8080, an empty user no
// proxy authentication. HttpProxyPass is never logged or shown.
extern std::string HttpProxyHost;
extern std::string HttpProxyPort;
extern std::string HttpProxyUser;
extern std::string HttpProxyPass;

// Time-out of each network operation of a request, the wait for the response headers
// included, in milliseconds (a build setting; tests may shorten it).
extern std::uint32_t HttpTimeoutMs;

// What the server is told.
inline constexpr wchar_t HttpUserAgent[] = L"Mozilla/4.0 (compatible; Synapse)";

// GET of an http or https URL, HTTP/1.0, redirects not followed. True only when a whole
// response with a 2xx status arrived; Stream then holds exactly its body. Any other
// outcome (another status, an unreadable URL, no connection, a time-out) gives false and
// leaves Stream as it was.
bool HttpGetStream(const std::string& URL, std::vector<unsigned char>& Stream);

// Empties Stream, runs HttpGetStream, then appends one zero byte whatever the outcome.
bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream);

}  // namespace grinpad
