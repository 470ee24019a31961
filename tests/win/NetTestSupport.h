#pragma once
// What the network tests find around them: with_servers.sh starts a loopback HTTP server,
// a stand-in proxy on port 8080 and tinyproxy, makes signed and unsigned setups, and names
// them in GRINPAD_TEST_* environment variables.

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Http.h"
#include "WinTestSupport.h"

namespace grinpad::test {

inline std::string TestEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

inline std::string ServerUrl(const std::string& path) {
    return "http://127.0.0.1:" + TestEnv("GRINPAD_TEST_HTTP_PORT") + path;
}

inline std::string ReadWholeFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadUnixFile(const std::string& unixPath) { return ReadWholeFile(WinPath(unixPath)); }

// A file of the folder the test server serves as /files/NAME.
inline std::wstring ServedFile(const std::string& name) { return WinPath(TestEnv("GRINPAD_TEST_FILES") + "/" + name); }

inline void WriteServedFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(ServedFile(name).c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Sets the proxy variables and the time-out for one test, and puts them back afterwards.
class ScopedHttpSettings {
public:
    ScopedHttpSettings(std::string host, std::string port, std::string user, std::string pass) {
        HttpProxyHost = std::move(host);
        HttpProxyPort = std::move(port);
        HttpProxyUser = std::move(user);
        HttpProxyPass = std::move(pass);
    }
    ~ScopedHttpSettings() {
        HttpProxyHost.clear();
        HttpProxyPort.clear();
        HttpProxyUser.clear();
        HttpProxyPass.clear();
        HttpTimeoutMs = savedTimeout_;
    }

private:
    std::uint32_t savedTimeout_ = HttpTimeoutMs;
};

inline std::string AsText(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace grinpad::test
