#include "Http.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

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

THttpOptions CurrentHttpOptions() {
    return {{HttpProxyHost, HttpProxyPort, HttpProxyUser, HttpProxyPass}, HttpTimeoutMs, nullptr};
}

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

// The options of a request made now, whose copy of the password is overwritten when the
// request is over.
struct TCurrentOptions {
    THttpOptions Options = CurrentHttpOptions();
    ~TCurrentOptions() {
        std::string& pass = Options.Proxy.Pass;
        if (!pass.empty()) SecureZeroMemory(pass.data(), pass.size());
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

constexpr DWORD PieceSize = 64 * 1024;

// What one request shares with WinHTTP's callbacks, which run on the stack's own threads. The
// request is asynchronous: each network operation is started on the caller's thread, and the
// caller waits for its completion no longer than the deadline. A server that drips bytes keeps
// an operation alive as long as it likes, but not the caller: at the deadline the caller closes
// the request and goes. The state outlives the call as long as the stack may still complete
// into it (its buffer included): it has two owners, the caller and the request handle, which
// lets go of it when the stack reports the handle closed.
class TAsyncState {
public:
    static TAsyncState* Create() {
        auto* state = new TAsyncState;
        if (state->completed_) return state;
        delete state;
        return nullptr;
    }
    void AddRef() { refs_.fetch_add(1); }
    void Release() {
        if (refs_.fetch_sub(1) == 1) delete this;
    }

    // Called by the stack: one completion (or error) for each operation started.
    void Complete(DWORD status, DWORD bytes, DWORD error) {
        status_ = status;
        bytes_ = bytes;
        error_ = error;
        SetEvent(completed_.get());
    }

    // Waits for the completion of the operation just started: true when it is `expected`;
    // false for an error, the deadline, or the cancel event. bytes is what it reported.
    bool Await(DWORD expected, const TDeadline& deadline, HANDLE cancel, DWORD& bytes) {
        const HANDLE handles[] = {completed_.get(), cancel};
        const DWORD count = cancel ? 2 : 1;
        if (WaitForMultipleObjects(count, handles, FALSE, deadline.Left()) != WAIT_OBJECT_0) return false;
        bytes = bytes_;
        return status_ == expected;
    }

    unsigned char* Buffer() { return buffer_.data(); }

private:
    TAsyncState() : completed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), buffer_(PieceSize) {}
    ~TAsyncState() = default;

    struct HandleCloser {
        void operator()(HANDLE h) const noexcept {
            if (h) CloseHandle(h);
        }
    };
    std::atomic<int> refs_{1};
    std::unique_ptr<void, HandleCloser> completed_;
    DWORD status_ = 0, bytes_ = 0, error_ = 0;
    std::vector<unsigned char> buffer_;
};

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* state = reinterpret_cast<TAsyncState*>(context);
    if (!state) return;  // the session and the connection carry no state
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: state->Complete(status, 0, 0); break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        state->Complete(status, info && length >= sizeof(DWORD) ? *static_cast<const DWORD*>(info) : 0, 0);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: state->Complete(status, length, 0); break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        state->Complete(status, 0, info ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError : 0);
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: state->Release(); break;
    default: break;
    }
}

// The request handle with its state: closed when the call ends (early at the deadline), and the
// caller's share of the state let go; the stack lets go of its share once the handle has closed.
class TRequest {
public:
    TRequest(HINTERNET handle, TAsyncState* state) : handle_(handle), state_(state) {}
    ~TRequest() {
        if (handle_) WinHttpCloseHandle(handle_);
        state_->Release();
    }
    TRequest(const TRequest&) = delete;
    TRequest& operator=(const TRequest&) = delete;
    HINTERNET get() const { return handle_; }
    TAsyncState& State() { return *state_; }

private:
    HINTERNET handle_;
    TAsyncState* state_;
};

// No network operation of the request waits longer than the time-out, nor past the deadline.
bool BoundNextWait(HINTERNET request, std::uint32_t timeoutMs, const TDeadline& deadline) {
    const DWORD wait = std::min<DWORD>(timeoutMs, deadline.Left());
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

// Whether a server has shown its certificate on this request: then the connection reaches the
// server itself (for https through a proxy: the tunnel is up), and whatever answers comes from
// that server, a 407 included.
bool ServerCertificateShown(HINTERNET request) {
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof(cert);
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert) return false;
    CertFreeCertificateContext(cert);
    return true;
}

// The request itself; true when a whole 2xx body within the limits went to the sink.
bool Get(const std::string& url, const THttpLimits& limits, const THttpSink& sink, const THttpOptions& options) {
    const TDeadline deadline(limits.DeadlineMs);
    const HANDLE cancel = options.Cancel;
    if (cancel && WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) return false;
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

    TProxyRoute route = ResolveProxyRoute(options.Proxy);
    // Only the proxy's address is used; its credentials go to the stack below.
    if (!route.Authorization.empty()) SecureZeroMemory(route.Authorization.data(), route.Authorization.size());
    const std::wstring proxy = Widen(route.HostPort);
    // The proxy goes to the session only: a plain "host:port", no bypass list.
    UniqueInternet session(
        WinHttpOpen(HttpUserAgent, proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                    proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS,
                    WINHTTP_FLAG_ASYNC));
    if (!session) return false;
    if (WinHttpSetStatusCallback(session.get(), OnRequestStatus,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK)
        return false;
    const int timeout = static_cast<int>(std::min<DWORD>(options.TimeoutMs, deadline.Left()));
    WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);

    UniqueInternet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return false;
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    TAsyncState* state = TAsyncState::Create();
    if (!state) return false;
    HINTERNET handle = WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), L"HTTP/1.0", WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!handle) {
        state->Release();
        return false;
    }
    // From here the handle holds a share of the state, which it lets go when it has closed.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state);
    state->AddRef();
    if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
        state->Release();  // no closing will be reported into it
        WinHttpCloseHandle(handle);
        state->Release();
        return false;
    }
    TRequest request(handle, state);
    // Redirects are not followed: a request that cannot be told so is not made.
    DWORD feature = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature))) return false;

    // Proxy credentials are the proxy's alone. They are handed to the stack only once the
    // proxy has asked for them, and answer that request only: a 407 that a server sends through
    // a tunnel is that server's, and gets nothing.
    std::wstring proxyUser = proxy.empty() ? std::wstring() : Widen(options.Proxy.User);
    std::wstring proxyPass = proxyUser.empty() ? std::wstring() : Widen(options.Proxy.Pass);
    const WipeOnExit wipeUser{proxyUser};
    const WipeOnExit wipePass{proxyPass};

    TAsyncState& async = request.State();
    DWORD bytes = 0;
    DWORD status = 0;
    for (int attempt = 0;; ++attempt) {
        if (!BoundNextWait(request.get(), options.TimeoutMs, deadline)) return false;
        if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                context) ||
            !async.Await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, deadline, cancel, bytes))
            return false;
        if (!BoundNextWait(request.get(), options.TimeoutMs, deadline)) return false;
        if (!WinHttpReceiveResponse(request.get(), nullptr) ||
            !async.Await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, deadline, cancel, bytes))
            return false;
        status = StatusOf(request.get());
        // Only the proxy's own request for authentication is answered: with a proxy in use,
        // and before any server has shown its certificate.
        if (status != HTTP_STATUS_PROXY_AUTH_REQ || proxyUser.empty() || attempt > 0) break;
        if (ServerCertificateShown(request.get())) break;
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
    std::uint64_t received = 0;
    for (;;) {
        if (!BoundNextWait(request.get(), options.TimeoutMs, deadline)) return false;
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), nullptr) ||
            !async.Await(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, deadline, cancel, available))
            return false;
        if (available == 0) break;
        const DWORD want = std::min(available, PieceSize);
        if (received + want > limits.MaxBytes) return false;
        if (!BoundNextWait(request.get(), options.TimeoutMs, deadline)) return false;
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), async.Buffer(), want, nullptr) ||
            !async.Await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, deadline, cancel, read))
            return false;
        if (read == 0) break;
        received += read;
        if (!sink(async.Buffer(), read)) return false;
    }
    // A body cut short of its announced length is a broken response.
    if (*announced != NoContentLength && received != *announced) return false;
    return true;
}

}  // namespace

bool HttpGet(const std::string& URL, const THttpLimits& limits, const THttpSink& sink) {
    const TCurrentOptions current;
    return Get(URL, limits, sink, current.Options);
}

bool HttpGet(const std::string& URL, const THttpLimits& limits, const THttpSink& sink, const THttpOptions& options) {
    return Get(URL, limits, sink, options);
}

namespace {

bool GetInto(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits,
             const THttpOptions& options) {
    std::vector<unsigned char> body;
    if (!Get(URL, limits,
             [&body](const unsigned char* data, std::size_t size) {
                 body.insert(body.end(), data, data + size);
                 return true;
             },
             options))
        return false;
    Stream = std::move(body);
    return true;
}

}  // namespace

bool HttpGetStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits) {
    const TCurrentOptions current;
    return GetInto(URL, Stream, limits, current.Options);
}

bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits) {
    const TCurrentOptions current;
    return DownloadToStream(URL, Stream, limits, current.Options);
}

bool DownloadToStream(const std::string& URL, std::vector<unsigned char>& Stream, const THttpLimits& limits,
                      const THttpOptions& options) {
    Stream.clear();
    const bool ok = GetInto(URL, Stream, limits, options);
    Stream.push_back(0);
    return ok;
}

}  // namespace grinpad
