#pragma once
// HTTP GET through Windows' own HTTP stack (WinHTTP), with the program's proxy settings.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Bounds of one request: a body announced or received larger than MaxBytes fails it, and so
// does a request still running DeadlineMs after it began (no network operation then waits
// past the deadline).
struct THttpLimits {
    std::uint64_t MaxBytes = 0;
    std::uint32_t DeadlineMs = 0;
};

// Takes the body as it arrives, piece by piece; false stops the request as failed.
using THttpSink = std::function<bool(const unsigned char* data, std::size_t size)>;

// GET of an http or https URL, HTTP/1.0, redirects not followed. True only when a whole
// response with a 2xx status arrived within the limits, its body handed to sink. Any other
// outcome (another status, an unreadable URL, no connection, a time-out, the limits) gives
// false. Proxy credentials go to the proxy as proxy credentials, when it asks for them:
// never as a header of the request itself, which a tunnel would carry to the server.
bool HttpGet(const std::string& URL, const THttpLimits& limits, const THttpSink& sink);

// HttpGet into Stream: on success Stream holds exactly the body; on failure it is left as
// it was.
bool HttpGetStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits);

// Empties Stream, runs HttpGetStream, then appends one zero byte whatever the outcome.
bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits);

}  // namespace grinpad
