// HTTP GET through WinHTTP against a loopback server and a real proxy (tinyproxy), the
// connection and proxy queries, all under Wine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <thread>

#include "Connectivity.h"
#include "Http.h"
#include "NetTestSupport.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::vector<unsigned char> kSentinel = {'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'};
// Roomy bounds for requests whose bounds are not what is tested.
const THttpLimits kRoomy{64u << 20, 60000};

bool HttpGetStream(const std::string& url, std::vector<unsigned char>& stream) {
    return grinpad::HttpGetStream(url, stream, kRoomy);
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(TestEnv("GRINPAD_TEST_HTTP_PORT").empty()) << "run through with_servers.sh"; }
    ScopedHttpSettings settings{"", "", "", ""};
};

struct BodyCase {
    const char* path;
    std::string body;
};

TEST_F(HttpTest, DeliversTheBodyOfA200Response) {
    std::string binary;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
    for (const BodyCase& c : {BodyCase{"/ok", "body of /ok\n"}, BodyCase{"/binary", binary}, BodyCase{"/empty", ""}}) {
        SCOPED_TRACE(c.path);
        std::vector<unsigned char> stream = kSentinel;
        ASSERT_TRUE(HttpGetStream(ServerUrl(c.path), stream));
        EXPECT_EQ(AsText(stream), c.body);
    }
}

TEST_F(HttpTest, AnythingButA2xxIsAFailedRequest) {
    // Each of these pages carries a body that reads like update information.
    for (const char* path : {"/notfound", "/error", "/redirect", "/unknown"}) {
        SCOPED_TRACE(path);
        std::vector<unsigned char> stream = kSentinel;
        EXPECT_FALSE(HttpGetStream(ServerUrl(path), stream));
        EXPECT_EQ(stream, kSentinel) << "the stream is left as it was";
    }
}

TEST_F(HttpTest, ABodyCutShortIsAFailedRequest) {
    std::vector<unsigned char> stream = kSentinel;
    EXPECT_FALSE(HttpGetStream(ServerUrl("/truncated"), stream));
    EXPECT_EQ(stream, kSentinel);
}

TEST_F(HttpTest, RedirectIsNotFollowed) {
    const std::string logPath = TestEnv("GRINPAD_TEST_HTTP_LOG");
    std::vector<unsigned char> stream;
    ASSERT_FALSE(HttpGetStream(ServerUrl("/redirect?marker=r1"), stream));
    const std::string log = ReadUnixFile(logPath);
    const size_t at = log.find("GET /redirect?marker=r1 HTTP/1.0");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("GET /ok", at), std::string::npos) << "the redirect's target was fetched";
}

TEST_F(HttpTest, UnreachableOrUnreadableAddressesFail) {
    for (const std::string& url : {std::string("ftp://127.0.0.1/x"), std::string("not an address"), std::string(""),
                                   std::string("http://127.0.0.1:1/closed-port"), std::string("file:///C:/x")}) {
        SCOPED_TRACE(url);
        std::vector<unsigned char> stream = kSentinel;
        EXPECT_FALSE(HttpGetStream(url, stream));
        EXPECT_EQ(stream, kSentinel);
    }
}

TEST_F(HttpTest, ServerSeesHttp10TheUserAgentAndNoProxyHeaderWhenDirect) {
    // Credentials without a proxy host mean a direct connection: they go nowhere.
    HttpProxyPort = "3128";
    HttpProxyUser = "user";
    HttpProxyPass = "do-not-send";
    std::vector<unsigned char> stream;
    ASSERT_TRUE(HttpGetStream(ServerUrl("/echo?q=1"), stream));
    const std::string seen = AsText(stream);
    EXPECT_EQ(seen.rfind("GET /echo?q=1 HTTP/1.0\r\n", 0), 0u) << seen;
    EXPECT_THAT(seen, HasSubstr("User-Agent: Mozilla/4.0 (compatible; Synapse)\r\n"));
    EXPECT_THAT(seen, Not(HasSubstr("Proxy-Authorization")));
    EXPECT_THAT(seen, Not(HasSubstr("do-not-send")));
}

TEST_F(HttpTest, DownloadToStreamAppendsOneZeroByte) {
    std::vector<unsigned char> stream = kSentinel;
    ASSERT_TRUE(DownloadToStream(ServerUrl("/ok"), stream, kRoomy));
    ASSERT_EQ(stream.size(), std::string("body of /ok\n").size() + 1);
    EXPECT_EQ(stream.back(), 0);
    EXPECT_EQ(AsText(stream).substr(0, stream.size() - 1), "body of /ok\n");

    stream = kSentinel;
    EXPECT_FALSE(DownloadToStream(ServerUrl("/notfound"), stream, kRoomy));
    EXPECT_EQ(stream, std::vector<unsigned char>{0}) << "after a failure only the zero byte";
}

TEST_F(HttpTest, ThroughTinyproxyWithTheRightCredentials) {
    HttpProxyHost = "localhost";
    HttpProxyPort = TestEnv("GRINPAD_TEST_PROXY_PORT");
    HttpProxyUser = TestEnv("GRINPAD_TEST_PROXY_USER");
    HttpProxyPass = TestEnv("GRINPAD_TEST_PROXY_PASS");
    std::vector<unsigned char> stream;
    ASSERT_TRUE(HttpGetStream(ServerUrl("/echo?via=tinyproxy"), stream));
    const std::string seen = AsText(stream);
    // The request reached the server by way of the proxy, which announces itself.
    EXPECT_THAT(seen, HasSubstr("/echo?via=tinyproxy"));
    EXPECT_THAT(seen, HasSubstr("tinyproxy"));
    EXPECT_THAT(seen, HasSubstr("User-Agent: Mozilla/4.0 (compatible; Synapse)"));
}

TEST_F(HttpTest, TinyproxyRefusesWrongOrMissingCredentials) {
    HttpProxyHost = "localhost";
    HttpProxyPort = TestEnv("GRINPAD_TEST_PROXY_PORT");
    for (const std::string& user : {TestEnv("GRINPAD_TEST_PROXY_USER"), std::string()}) {
        SCOPED_TRACE(user.empty() ? "no user" : "wrong password");
        HttpProxyUser = user;
        HttpProxyPass = "wrong-password";
        std::vector<unsigned char> stream = kSentinel;
        EXPECT_FALSE(HttpGetStream(ServerUrl("/echo?via=refused"), stream));
        EXPECT_EQ(stream, kSentinel);
    }
    EXPECT_THAT(ReadUnixFile(TestEnv("GRINPAD_TEST_HTTP_LOG")), Not(HasSubstr("via=refused")));
}

TEST_F(HttpTest, ProxyHostWithoutPortIsReachedOn8080) {
    const std::string log = TestEnv("GRINPAD_TEST_PROXY8080_LOG");
    if (log.empty()) GTEST_SKIP() << "port 8080 was taken";
    HttpProxyHost = "localhost";
    std::vector<unsigned char> stream;
    ASSERT_TRUE(HttpGetStream(ServerUrl("/echo?via=8080"), stream));
    // The stand-in proxy on 8080 answered, seeing the whole address as a proxy does.
    EXPECT_EQ(AsText(stream).rfind("GET " + ServerUrl("/echo?via=8080") + " HTTP/1.0\r\n", 0), 0u) << AsText(stream);
    EXPECT_THAT(ReadUnixFile(log), HasSubstr("via=8080"));
}

// The working set of this process, in bytes.
std::size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}

TEST_F(HttpTest, ABodyBeyondTheLimitsFailsSoonWithMemoryBounded) {
    WriteServedFile("two-megabytes.bin", std::string(2 << 20, 'x'));
    struct Row {
        const char* what;
        std::string path;
    };
    const THttpLimits limits{1 << 20, 4000};
    for (const Row& row : {Row{"a body that never ends", "/endless"}, Row{"one that trickles for ever", "/trickle"},
                           Row{"one announced larger than allowed", "/huge"},
                           Row{"one larger than allowed", "/files/two-megabytes.bin"}}) {
        SCOPED_TRACE(row.what);
        const std::size_t before = WorkingSet();
        std::vector<unsigned char> received;  // kept, as a download keeps what it receives
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(HttpGet(ServerUrl(row.path), limits, [&received](const unsigned char* data, std::size_t size) {
            received.insert(received.end(), data, data + size);
            return true;
        }));
        const ULONGLONG took = GetTickCount64() - start;
        EXPECT_LE(received.size(), limits.MaxBytes);
        EXPECT_LT(took, limits.DeadlineMs + 3000u) << "the deadline bounds the whole request";
        EXPECT_LT(WorkingSet(), before + (16u << 20)) << "memory grew by " << (WorkingSet() - before);
    }
    // The trickle is stopped by the deadline alone: each of its reads comes in time.
    const ULONGLONG start = GetTickCount64();
    std::vector<unsigned char> stream = kSentinel;
    EXPECT_FALSE(grinpad::HttpGetStream(ServerUrl("/trickle"), stream, {1 << 20, 1500}));
    EXPECT_GE(GetTickCount64() - start, 1400u);
    EXPECT_EQ(stream, kSentinel);
}

TEST_F(HttpTest, ABodyOfExactlyTheLimitArrives) {
    WriteServedFile("limit.bin", std::string(4096, 'y'));
    std::vector<unsigned char> stream;
    EXPECT_TRUE(grinpad::HttpGetStream(ServerUrl("/files/limit.bin"), stream, {4096, 10000}));
    EXPECT_EQ(stream.size(), 4096u);
    EXPECT_FALSE(grinpad::HttpGetStream(ServerUrl("/files/limit.bin"), stream, {4095, 10000}));
    EXPECT_EQ(stream.size(), 4096u) << "left as it was";
}

// https against Debian's nginx with the run's own test root, directly and through squid.
class HttpsTest : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        ASSERT_FALSE(TestEnv("GRINPAD_TEST_HTTPS_PORT").empty()) << "run through with_servers.sh";
    }
    static std::string HttpsUrl(const std::string& path) {
        // Certificates name hosts, not addresses: the server is "localhost".
        return "https://localhost:" + TestEnv("GRINPAD_TEST_HTTPS_PORT") + path;
    }
    static std::string NginxLog() { return ReadUnixFile(TestEnv("GRINPAD_TEST_NGINX_LOG")); }
    static std::string SquidLog() { return ReadUnixFile(TestEnv("GRINPAD_TEST_SQUID_LOG")); }
    // The lines of a server's log that name a marker. A server writes its log line after the
    // answer has gone out, so the line may come a moment after the client has the answer:
    // waited for, up to 5 seconds; with AWAITED, until they hold that text (a request that
    // was answered twice, first with 407, has two lines, and the second may come later).
    static std::string LoggedLines(std::string (*readLog)(), const std::string& marker,
                                   const std::string& awaited = {}) {
        std::string lines;
        for (int waited = 0; waited <= 5000; waited += 50) {
            lines = LinesWith(readLog(), marker);
            if (!lines.empty() && lines.find(awaited) != std::string::npos) break;
            Sleep(50);
        }
        return lines;
    }
    // The lines of a log that name a marker.
    static std::string LinesWith(const std::string& log, const std::string& marker) {
        std::string lines;
        size_t at = 0;
        while (at < log.size()) {
            const size_t end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            if (line.find(marker) != std::string::npos) lines += line + "\n";
            at = end + 1;
        }
        return lines;
    }
    static std::string Served(const std::string& name) { return ReadWholeFile(ServedFile(name)); }
};

TEST_F(HttpsTest, FetchesFromNginxDirectlyAndThroughAnOpenSquid) {
    WriteServedFile("https.ini", "[CurrentVersions]\r\nGrinpad=1.0.0.116\r\n");
    for (const bool proxied : {false, true}) {
        SCOPED_TRACE(proxied ? "through squid" : "direct");
        // The proxy is written as an address while the server is a name: with both the same,
        // Wine would start TLS at the proxy itself.
        HttpProxyHost = proxied ? "127.0.0.1" : "";
        HttpProxyPort = proxied ? TestEnv("GRINPAD_TEST_SQUID_OPEN_PORT") : "";
        const std::string marker = proxied ? "?via=squid" : "?via=direct";
        std::vector<unsigned char> stream;
        ASSERT_TRUE(HttpGetStream(HttpsUrl("/files/https.ini" + marker), stream));
        EXPECT_EQ(AsText(stream), Served("https.ini"));
        // Through the tunnel the request line names the whole address (squid logs the
        // tunnel itself only once it closes).
        const std::string line = LoggedLines(&NginxLog, marker);
        EXPECT_THAT(line, HasSubstr("\" 200 "));
        EXPECT_THAT(line, HasSubstr(proxied ? "\"GET https://localhost:" : "\"GET /files/https.ini"));
    }
}

TEST_F(HttpsTest, AnUntrustedServerIsAFailedRequest) {
    // The same nginx, asked by an address its certificate does not name.
    std::vector<unsigned char> stream = kSentinel;
    EXPECT_FALSE(HttpGetStream("https://127.0.0.1:" + TestEnv("GRINPAD_TEST_HTTPS_PORT") + "/files/https.ini", stream));
    EXPECT_EQ(stream, kSentinel);
}

TEST_F(HttpsTest, ProxyCredentialsNeverReachTheServer) {
    // An open squid asks for no credentials; with the proxy's user and password set, the
    // server behind the tunnel must not see them either.
    WriteServedFile("secret.ini", "[CurrentVersions]\r\nGrinpad=1.0.0.115\r\n");
    HttpProxyHost = "127.0.0.1";
    HttpProxyPort = TestEnv("GRINPAD_TEST_SQUID_OPEN_PORT");
    HttpProxyUser = TestEnv("GRINPAD_TEST_PROXY_USER");
    HttpProxyPass = TestEnv("GRINPAD_TEST_PROXY_PASS");
    std::vector<unsigned char> stream;
    ASSERT_TRUE(HttpGetStream(HttpsUrl("/files/secret.ini?via=squid-with-credentials"), stream));
    const std::string seen = LoggedLines(&NginxLog, "via=squid-with-credentials");
    ASSERT_THAT(seen, HasSubstr("\" 200 "));
    EXPECT_THAT(seen, HasSubstr("proxy_authorization=\"-\""));
    EXPECT_THAT(NginxLog(), Not(HasSubstr("Basic ")));
}

TEST_F(HttpsTest, A407FromTheServerGetsNoProxyCredentials) {
    // A server that answers 407 with "Proxy-Authenticate: Basic" itself, as a proxy would:
    // behind squid's open port through the tunnel (its certificate shown), behind squid over
    // http, and directly. The proxy's user and password are set; the server must never see
    // them, and the request is a failed one.
    struct Row {
        const char* what;
        bool proxied;
        std::string url;
        std::string (*log)();
    };
    const std::string tunnel = HttpsUrl("/asks-proxy-auth/x?via=tunnel-407");
    const std::string plain = ServerUrl("/asks-proxy-auth?via=plain-407");
    const std::string direct = HttpsUrl("/asks-proxy-auth/x?via=direct-407");
    const auto httpLog = [] { return ReadUnixFile(TestEnv("GRINPAD_TEST_HTTP_LOG")); };
    for (const Row& row : {Row{"https through squid", true, tunnel, &NginxLog},
                           Row{"http through squid", true, plain, +httpLog},
                           Row{"https directly", false, direct, &NginxLog}}) {
        SCOPED_TRACE(row.what);
        // The proxy written unlike the server (see above): an address for the https server's
        // name, a name for the http server's address.
        HttpProxyHost = !row.proxied ? "" : row.url.rfind("https:", 0) == 0 ? "127.0.0.1" : "localhost";
        HttpProxyPort = row.proxied ? TestEnv("GRINPAD_TEST_SQUID_OPEN_PORT") : "";
        HttpProxyUser = TestEnv("GRINPAD_TEST_PROXY_USER");
        HttpProxyPass = TestEnv("GRINPAD_TEST_PROXY_PASS");
        std::vector<unsigned char> stream = kSentinel;
        EXPECT_FALSE(HttpGetStream(row.url, stream));
        EXPECT_EQ(stream, kSentinel);
        const std::string marker = row.url.substr(row.url.find("?via="));
        const std::string seen = LoggedLines(row.log, marker);
        EXPECT_THAT(seen, HasSubstr(marker)) << "the server was not asked";
        EXPECT_THAT(seen, Not(HasSubstr("Basic "))) << "the proxy credentials reached the server";
        EXPECT_THAT(seen, Not(HasSubstr("Proxy-Authorization")));
    }
    EXPECT_THAT(NginxLog(), Not(HasSubstr("Basic ")));
}

TEST_F(HttpsTest, BasicProxyAuthenticationWithSquidOverHttp) {
    // Over http squid sees the request itself, asks for credentials (407) and logs the user
    // it let through. (Wine authenticates no CONNECT, so this is shown over http.)
    HttpProxyHost = "localhost";
    HttpProxyPort = TestEnv("GRINPAD_TEST_SQUID_AUTH_PORT");
    HttpProxyUser = TestEnv("GRINPAD_TEST_PROXY_USER");
    HttpProxyPass = TestEnv("GRINPAD_TEST_PROXY_PASS");
    std::vector<unsigned char> stream;
    ASSERT_TRUE(HttpGetStream(ServerUrl("/echo?via=squid-auth"), stream));
    const std::string seen = AsText(stream);
    EXPECT_THAT(seen, HasSubstr("GET /echo?via=squid-auth HTTP/1."));
    EXPECT_THAT(seen, Not(HasSubstr("Proxy-Authorization"))) << "the proxy keeps the credentials";
    const std::string user = " " + TestEnv("GRINPAD_TEST_PROXY_USER") + " ";
    EXPECT_THAT(LoggedLines(&SquidLog, "via=squid-auth", user), HasSubstr(user));

    // Wrong or missing credentials are refused by squid, and nothing reaches the server.
    for (const std::string& pass : {std::string("wrong-password"), std::string()}) {
        SCOPED_TRACE(pass.empty() ? "no password" : "wrong password");
        HttpProxyPass = pass;
        stream = kSentinel;
        EXPECT_FALSE(HttpGetStream(ServerUrl("/echo?via=squid-refused"), stream));
        EXPECT_EQ(stream, kSentinel);
    }
    HttpProxyUser.clear();
    EXPECT_FALSE(HttpGetStream(ServerUrl("/echo?via=squid-refused"), stream));
    EXPECT_THAT(ReadUnixFile(TestEnv("GRINPAD_TEST_HTTP_LOG")), Not(HasSubstr("via=squid-refused")));
    EXPECT_THAT(LoggedLines(&SquidLog, "via=squid-refused"), HasSubstr("TCP_DENIED/407"));
}

// A server that drips bytes, each in time for the network operation that waits for it, holds
// every operation as long as it likes; the request still ends at its deadline, whatever part
// of the answer is dripped. Each route would deliver current update information after about
// 45 to 50 seconds.
TEST_F(HttpsTest, ADrippingServerIsStoppedAtTheDeadline) {
    struct Row {
        const char* what;
        std::string url;
    };
    const std::string tls = "https://localhost:" + TestEnv("GRINPAD_TEST_DRIP_TLS_PORT");
    HttpTimeoutMs = 2000;  // far longer than the drip's 250 ms between bytes
    const THttpLimits limits{64 * 1024, 3000};
    for (const Row& row : {Row{"headers dripped", ServerUrl("/drip-headers")},
                           Row{"a chunk-size line dripped", ServerUrl("/drip-chunk")},
                           Row{"a body whose TLS records come a byte at a time", tls + "/drip-tls"},
                           Row{"headers dripped inside TLS", tls + "/drip-headers"}}) {
        SCOPED_TRACE(row.what);
        std::vector<unsigned char> stream = kSentinel;
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(grinpad::HttpGetStream(row.url, stream, limits));
        const ULONGLONG took = GetTickCount64() - start;
        EXPECT_GE(took, limits.DeadlineMs - 100u) << "it ended before the deadline: not the drip that stopped it";
        EXPECT_LT(took, limits.DeadlineMs + 1500u) << "the deadline did not hold";
        EXPECT_EQ(stream, kSentinel);
    }
}

// A request stops as soon as its cancel event is set, wherever it waits.
TEST_F(HttpTest, TheCancelEventStopsARequestAtOnce) {
    struct EventCloser {
        HANDLE h;
        ~EventCloser() { CloseHandle(h); }
    } cancel{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_NE(cancel.h, nullptr);
    THttpOptions options{{}, 30000, cancel.h};
    std::thread setter([&cancel] {
        Sleep(500);
        SetEvent(cancel.h);
    });
    std::vector<unsigned char> stream = kSentinel;
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(DownloadToStream(ServerUrl("/hang"), stream, {1024, 30000}, options));
    const ULONGLONG took = GetTickCount64() - start;
    setter.join();
    EXPECT_LT(took, 2500u);
    EXPECT_EQ(stream, std::vector<unsigned char>{0});
    // Already set: nothing is asked.
    EXPECT_FALSE(DownloadToStream(ServerUrl("/ok?cancelled-before"), stream, {1024, 30000}, options));
    EXPECT_THAT(ReadUnixFile(TestEnv("GRINPAD_TEST_HTTP_LOG")), Not(HasSubstr("cancelled-before")));
}

TEST_F(HttpTest, AServerThatNeverAnswersTimesOut) {
    HttpTimeoutMs = 1500;
    std::vector<unsigned char> stream = kSentinel;
    EXPECT_FALSE(HttpGetStream(ServerUrl("/hang"), stream));
    EXPECT_EQ(stream, kSentinel);
}

// Internet Explorer's proxy setting, written where Windows keeps it.
class IEProxyTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    void SetUp() override {
        savedEnable_ = ReadDword(kKey, "ProxyEnable");
        savedServer_ = ReadText(kKey, "ProxyServer");
    }
    void TearDown() override {
        if (savedEnable_)
            WriteDword(kKey, "ProxyEnable", *savedEnable_);
        else
            DeleteValue("ProxyEnable");
        if (savedServer_)
            WriteText(kKey, "ProxyServer", Narrow(*savedServer_));
        else
            DeleteValue("ProxyServer");
    }
    static void DeleteValue(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name);
            RegCloseKey(key);
        }
    }
    static void SetProxy(bool enabled, const std::string& server) {
        WriteDword(kKey, "ProxyEnable", enabled ? 1 : 0);
        WriteText(kKey, "ProxyServer", server);
    }
    std::optional<DWORD> savedEnable_;
    std::optional<std::wstring> savedServer_;
};

TEST_F(IEProxyTest, ReadsTheManualProxy) {
    SetProxy(true, "proxyhost:3128");
    EXPECT_EQ(GetIEProxyText(), "proxyhost:3128");
    std::string host;
    std::int32_t port = 0;
    GetIEProxy("http", host, port);
    EXPECT_EQ(host, "proxyhost");
    EXPECT_EQ(port, 3128);

    SetProxy(false, "proxyhost:3128");
    EXPECT_EQ(GetIEProxyText(), "") << "no manual proxy in use";
    GetIEProxy("http", host, port);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0);
}

}  // namespace
