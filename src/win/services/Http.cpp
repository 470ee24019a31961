#include "Http.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "ProxyText.h"
#include "WinText.h"

#ifndef GRINPAD_HTTP_TIMEOUT_MS
#define GRINPAD_HTTP_TIMEOUT_MS 90000
#endif

namespace grinpad {

std::string HttpProxyHost;
std::string HttpProxyPort;
std::string HttpProxyUser;
std::string HttpProxyPass;
std::uint32_t HttpTimeoutMs = GRINPAD_HTTP_TIMEOUT_MS;

namespace {

struct InternetCloser {
    void operator()(HINTERNET handle) const noexcept {
        if (handle) WinHttpCloseHandle(handle);
    }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

// Overwrites a text that held a secret before it is freed.
struct WipeOnExit {
    std::wstring& text;
    ~WipeOnExit() {
        if (!text.empty()) SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    }
};

// Milliseconds left of a request's overall deadline.
class TDeadline {
public:
    explicit TDeadline(std::uint32_t ms) : end_(GetTickCount64() + ms) {}
    std::uint32_t Left() const {
        const ULONGLONG now = GetTickCount64();
        return now >= end_ ? 0 : static_cast<std::uint32_t>(std::min<ULONGLONG>(end_ - now, 0x7FFFFFFF));
    }

private:
    ULONGLONG end_;
};

// No network operation of the request waits longer than the time-out, nor past the deadline.
bool BoundNextWait(HINTERNET request, const TDeadline& deadline) {
    const DWORD wait = std::min<DWORD>(HttpTimeoutMs, deadline.Left());
    if (wait == 0) return false;
    const int ms = static_cast<int>(wait);
    WinHttpSetTimeouts(request, ms, ms, ms, ms);
    // The time-outs alone do not bound the wait for the response headers everywhere.
    DWORD value = wait;
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value, sizeof(value));
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &value, sizeof(value));
    return true;
}

DWORD StatusOf(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return status;
}

constexpr std::uint64_t NoContentLength = ~std::uint64_t{0};

// The announced length of the body: NoContentLength when none is announced, nullopt when the
// announcement is no number.
std::optional<std::uint64_t> ContentLength(HINTERNET request) {
    wchar_t text[64] = {};
    DWORD size = sizeof(text);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return GetLastError() == ERROR_WINHTTP_HEADER_NOT_FOUND ? std::optional(NoContentLength) : std::nullopt;
    std::wstring_view digits(text, size / sizeof(wchar_t));
    while (!digits.empty() && digits.front() == L' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == L' ') digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    return value;
}

// The strongest scheme the proxy offers, as Windows' own samples choose it; 0 for none.
DWORD ProxyAuthScheme(HINTERNET request) {
    DWORD supported = 0, first = 0, target = 0;
    if (!WinHttpQueryAuthSchemes(request, &supported, &first, &target) || target != WINHTTP_AUTH_TARGET_PROXY) return 0;
    for (const DWORD scheme : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM, WINHTTP_AUTH_SCHEME_DIGEST,
                               WINHTTP_AUTH_SCHEME_BASIC})
        if (supported & scheme) return scheme;
    return 0;
}

// The request itself; true when a whole 2xx body within the limits went to the sink.
bool Get(const std::string& url, const THttpLimits& limits, const THttpSink& sink) {
    const TDeadline deadline(limits.DeadlineMs);
    const std::wstring wideUrl = Widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    if (!parts.lpszHostName || parts.dwHostNameLength == 0) return false;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : std::wstring());
    if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    TProxyRoute route = ResolveProxyRoute({HttpProxyHost, HttpProxyPort, HttpProxyUser, HttpProxyPass});
    // Only the proxy's address is used; its credentials go to the stack below.
    if (!route.Authorization.empty()) SecureZeroMemory(route.Authorization.data(), route.Authorization.size());
    const std::wstring proxy = Widen(route.HostPort);
    // The proxy goes to the session only: a plain "host:port", no bypass list.
    UniqueInternet session(
        WinHttpOpen(HttpUserAgent, proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                    proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return false;
    const int timeout = static_cast<int>(std::min<DWORD>(HttpTimeoutMs, deadline.Left()));
    WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);

    UniqueInternet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return false;
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    UniqueInternet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), L"HTTP/1.0", WINHTTP_NO_REFERER,
                                              WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) return false;
    DWORD feature = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));

    // Proxy credentials are the proxy's alone: handed to the HTTP stack for the proxy, they
    // answer its request for authentication (also that of a tunnel's CONNECT) and never
    // travel with the request to the server.
    std::wstring proxyUser = proxy.empty() ? std::wstring() : Widen(HttpProxyUser);
    std::wstring proxyPass = proxyUser.empty() ? std::wstring() : Widen(HttpProxyPass);
    const WipeOnExit wipeUser{proxyUser};
    const WipeOnExit wipePass{proxyPass};
    if (!proxyUser.empty()) {
        WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY_USERNAME, proxyUser.data(),
                         static_cast<DWORD>(proxyUser.size()));
        WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY_PASSWORD, proxyPass.data(),
                         static_cast<DWORD>(proxyPass.size()));
    }

    DWORD status = 0;
    for (int attempt = 0;; ++attempt) {
        if (!BoundNextWait(request.get(), deadline)) return false;
        if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            return false;
        if (!BoundNextWait(request.get(), deadline)) return false;
        if (!WinHttpReceiveResponse(request.get(), nullptr)) return false;
        status = StatusOf(request.get());
        // Where the stack did not answer the proxy's request for authentication itself, the
        // credentials are given for the scheme it asks for, and the request goes once more.
        if (status != HTTP_STATUS_PROXY_AUTH_REQ || proxyUser.empty() || attempt > 0) break;
        const DWORD scheme = ProxyAuthScheme(request.get());
        if (scheme == 0 || !WinHttpSetCredentials(request.get(), WINHTTP_AUTH_TARGET_PROXY, scheme, proxyUser.c_str(),
                                                  proxyPass.c_str(), nullptr))
            break;
    }
    // Only a success delivers the body: an error page, a redirect's own page or a proxy's
    // refusal is not the document that was asked for.
    if (status < 200 || status > 299) return false;

    // A body announced larger than allowed is not read at all.
    const std::optional<std::uint64_t> announced = ContentLength(request.get());
    if (!announced) return false;
    if (*announced != NoContentLength && *announced > limits.MaxBytes) return false;

    // The body goes on as it arrives, a bounded piece at a time.
    constexpr DWORD pieceSize = 64 * 1024;
    std::vector<unsigned char> piece(pieceSize);
    std::uint64_t received = 0;
    for (;;) {
        if (!BoundNextWait(request.get(), deadline)) return false;
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available)) return false;
        if (available == 0) break;
        const DWORD want = std::min(available, pieceSize);
        if (received + want > limits.MaxBytes) return false;
        if (!BoundNextWait(request.get(), deadline)) return false;
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), piece.data(), want, &read)) return false;
        if (read == 0) break;
        received += read;
        if (!sink(piece.data(), read)) return false;
    }
    // A body cut short of its announced length is a broken response.
    if (*announced != NoContentLength && received != *announced) return false;
    return true;
}

}  // namespace

bool HttpGet(const std::string& URL, const THttpLimits& limits, const THttpSink& sink) {
    return Get(URL, limits, sink);
}

bool HttpGetStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits) {
    std::vector<unsigned char> body;
    if (!Get(URL, limits, [&body](const unsigned char* data, std::size_t size) {
            body.insert(body.end(), data, data + size);
            return true;
        }))
        return false;
    Stream = std::move(body);
    return true;
}

bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits) {
    Stream.clear();
    const bool ok = HttpGetStream(URL, Stream, limits);
    Stream.push_back(0);
    return ok;
}

}  // namespace grinpad
