#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ProxyText.h"

namespace grinpad {
namespace {

struct IEProxyCase {
    const char* name;
    std::string text;
    std::string protocol;
    std::string host;
    std::int32_t port;
};

class IEProxyTextTest : public testing::TestWithParam<IEProxyCase> {};

TEST_P(IEProxyTextTest, FindsHostAndPort) {
    const IEProxyCase& c = GetParam();
    std::string host = "left over";
    std::int32_t port = -7;
    ParseIEProxyText(c.text, c.protocol, host, port);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IEProxyTextTest,
    testing::Values(IEProxyCase{"Empty", "", "http", "", 0},
                    IEProxyCase{"SingleForm", "proxyhost:3128", "http", "proxyhost", 3128},
                    IEProxyCase{"PerProtocolMiddleEntry", "ftp=a:21;http=b:8080;https=c:443", "http", "b", 8080},
                    IEProxyCase{"PerProtocolLastEntry", "ftp=a:21;https=c:443", "https", "c", 443},
                    IEProxyCase{"SingleHttpEntry", "http=b:8080", "http", "b", 8080},
                    IEProxyCase{"EntryWithoutPort", "http=b", "http", "", 0},
                    IEProxyCase{"EntryWithoutPortBeforeAnother", "http=b;ftp=a:21", "http", "", 0},
                    IEProxyCase{"NothingAfterColon", "b:", "http", "b", 0},
                    IEProxyCase{"NoEntryForProtocol", "ftp=a:21;https=c:443", "http", "ftp=a", 0},
                    IEProxyCase{"CapitalsAreAnotherName", "HTTP=b:80", "http", "HTTP=b", 80},
                    IEProxyCase{"PortNotANumber", "b:80x", "http", "b", 0},
                    IEProxyCase{"PortOutOfRange", "b:2147483648", "http", "b", 0},
                    IEProxyCase{"SignedPort", "b:-1", "http", "b", -1},
                    IEProxyCase{"HostOnly", "proxyhost", "http", "", 0},
                    // "https=" holds "http" but not "http=": the https entry is not taken for http.
                    IEProxyCase{"HttpsIsNotHttp", "https=c:443;http=b:81", "http", "b", 81}),
    [](const testing::TestParamInfo<IEProxyCase>& info) { return std::string(info.param.name); });

TEST(ParseDecimalInt32Test, ReadsSignedDecimalsThatFit) {
    EXPECT_EQ(ParseDecimalInt32("0"), 0);
    EXPECT_EQ(ParseDecimalInt32("+8080"), 8080);
    EXPECT_EQ(ParseDecimalInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(ParseDecimalInt32("2147483647"), INT32_MAX);
    EXPECT_EQ(ParseDecimalInt32("007"), 7);
    for (const char* bad :
         {"", "+", "-", " 1", "1 ", "1a", "0x10", "2147483648", "-2147483649", "99999999999999999999"})
        EXPECT_EQ(ParseDecimalInt32(bad), std::nullopt) << bad;
}

TEST(Base64EncodeTest, StandardVectors) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
    EXPECT_EQ(Base64Encode("fooba"), "Zm9vYmE=");
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");
    EXPECT_EQ(Base64Encode("\xff\xfe"), "//4=");
    EXPECT_EQ(Base64Encode(std::string("\xfb\xff\x00", 3)), "+/8A");
}

struct RouteCase {
    const char* name;
    TProxySettings settings;
    std::string hostPort;
    std::string authorization;
};

class ProxyRouteTest : public testing::TestWithParam<RouteCase> {};

TEST_P(ProxyRouteTest, GivesTheClientsSettings) {
    const TProxyRoute route = ResolveProxyRoute(GetParam().settings);
    EXPECT_EQ(route.HostPort, GetParam().hostPort);
    EXPECT_EQ(route.Authorization, GetParam().authorization);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyRouteTest,
    testing::Values(RouteCase{"NothingSetIsDirect", {"", "", "", ""}, "", ""},
                    // Port and credentials without a host change nothing: still direct.
                    RouteCase{"NoHostIsDirect", {"", "3128", "user", "secret"}, "", ""},
                    RouteCase{"HostWithoutPortUses8080", {"proxy", "", "", ""}, "proxy:8080", ""},
                    RouteCase{"PortPassedOnUnchanged", {"proxy", " 31x", "", ""}, "proxy: 31x", ""},
                    RouteCase{"UserAddsBasicHeader",
                              {"proxy", "3128", "Aladdin", "open sesame"},
                              "proxy:3128",
                              "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
                    RouteCase{"UserWithEmptyPassword", {"proxy", "3128", "u", ""}, "proxy:3128", "Basic dTo="},
                    // A password without a user sends no header.
                    RouteCase{"PasswordWithoutUser", {"proxy", "3128", "", "secret"}, "proxy:3128", ""}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace grinpad
