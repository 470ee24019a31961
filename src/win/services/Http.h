#pragma once
// HTTP GET through Windows' own HTTP stack (WinHTTP), with the program's proxy settings.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ProxyText.h"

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
// does a request still running DeadlineMs after it began. The deadline is kept by the caller's
// thread, whatever the server sends: a server that drips its headers, a chunk-size line or
// its TLS records a byte at a time keeps each network operation alive, but not the request.
struct THttpLimits {
    std::uint64_t MaxBytes = 0;
    std::uint32_t DeadlineMs = 0;
};

// What one request reads, given to it whole, so that nothing it uses changes under it: the
// proxy settings, the time-out of each network operation, and an event (manual-reset; may be
// null) whose setting stops the request as failed.
struct THttpOptions {
    TProxySettings Proxy;
    std::uint32_t TimeoutMs = 0;
    HANDLE Cancel = nullptr;
};

// The options of a request made now: the four proxy variables and HttpTimeoutMs, no cancel.
THttpOptions CurrentHttpOptions();

// Takes the body as it arrives, piece by piece, on the caller's thread; false stops the
// request as failed.
using THttpSink = std::function<bool(const unsigned char* data, std::size_t size)>;

// GET of an http or https URL, HTTP/1.0, redirects not followed. True only when a whole
// response with a 2xx status arrived within the limits, its body handed to sink. Any other
// outcome (another status, an unreadable URL, no connection, a time-out, the limits, the
// cancel event) gives false. Proxy credentials go to the proxy alone, and only once it has
// asked for them (a 407 before any server has shown its certificate): never ahead, never as a
// header of the request itself, and never to a 407 that comes from the server through a
// tunnel. Without options the request reads CurrentHttpOptions().
bool HttpGet(const std::string& URL, const THttpLimits& limits, const THttpSink& sink);
bool HttpGet(const std::string& URL, const THttpLimits& limits, const THttpSink& sink, const THttpOptions& options);

// HttpGet into Stream: on success Stream holds exactly the body; on failure it is left as
// it was.
bool HttpGetStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits);

// Empties Stream, runs HttpGetStream, then appends one zero byte whatever the outcome.
bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits);
bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits,
                      const THttpOptions& options);

}  // namespace grinpad
