#include "Http.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>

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
void Wipe(std::wstring& text) {
    if (!text.empty()) SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
}
struct WipeOnExit {
    std::string& text;
    ~WipeOnExit() {
        if (!text.empty()) SecureZeroMemory(text.data(), text.size());
    }
};

// The request itself; true with the body in `body` for a 2xx response.
bool Get(const std::string& url, std::vector<unsigned char>& body) {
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
    const WipeOnExit wipeAuthorization{route.Authorization};
    const std::wstring proxy = Widen(route.HostPort);
    // The proxy goes to the session only: a plain "host:port", no bypass list.
    UniqueInternet session(
        WinHttpOpen(HttpUserAgent, proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                    proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return false;
    const int timeout = static_cast<int>(HttpTimeoutMs);
    WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);

    UniqueInternet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return false;
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    UniqueInternet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), L"HTTP/1.0", WINHTTP_NO_REFERER,
                                              WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) return false;
    DWORD feature = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
    // The time-outs of the session do not bound the wait for the response headers everywhere.
    DWORD responseTimeout = HttpTimeoutMs;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));

    bool headerAdded = true;
    if (!route.Authorization.empty()) {
        std::wstring header = L"Proxy-Authorization: " + Widen(route.Authorization);
        headerAdded = WinHttpAddRequestHeaders(request.get(), header.c_str(), static_cast<DWORD>(header.size()),
                                               WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE) != FALSE;
        Wipe(header);
    }
    if (!headerAdded) return false;

    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return false;
    if (!WinHttpReceiveResponse(request.get(), nullptr)) return false;

    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return false;
    // Only a success delivers the body: an error page, a redirect's own page or a proxy's
    // refusal is not the document that was asked for.
    if (status < 200 || status > 299) return false;

    std::vector<unsigned char> received;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available)) return false;
        if (available == 0) break;
        const std::size_t at = received.size();
        received.resize(at + available);
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), received.data() + at, available, &read)) return false;
        received.resize(at + read);
        if (read == 0) break;
    }
    // A body cut short of its announced length is a broken response.
    DWORD announced = 0;
    size = sizeof(announced);
    if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &announced, &size, WINHTTP_NO_HEADER_INDEX) &&
        received.size() != announced)
        return false;
    body = std::move(received);
    return true;
}

}  // namespace

bool HttpGetStream(const std::string& URL, std::vector<unsigned char>& Stream) { return Get(URL, Stream); }

bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream) {
    Stream.clear();
    const bool ok = HttpGetStream(URL, Stream);
    Stream.push_back(0);
    return ok;
}

}  // namespace grinpad
