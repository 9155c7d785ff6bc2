// The current user's system proxy, set for the length of a test.
#pragma once

#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace QuillonTest {

// The current user's connection settings as the system's settings page writes
// them (the binary "DefaultConnectionSettings", which WinHTTP reads; the
// ProxyEnable and ProxyServer values beside it are not consulted). The value
// found before is put back afterwards.
class ScopedSystemProxy {
public:
    static constexpr DWORD kDirect = 1, kManual = 2, kScript = 4, kAutoDetect = 8;

    ScopedSystemProxy(DWORD flags, const std::string& proxy, const std::string& bypass, const std::string& script = {})
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_Key, nullptr);
        DWORD size = 0;
        if (RegQueryValueExW(m_Key, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            m_Previous.resize(size);
            m_HadPrevious =
                RegQueryValueExW(m_Key, kValue, nullptr, nullptr, m_Previous.data(), &size) == ERROR_SUCCESS;
        }
        std::vector<BYTE> blob;
        auto number = [&](DWORD value) {
            for (int i = 0; i < 4; ++i) {
                blob.push_back(static_cast<BYTE>(value >> (8 * i)));
            }
        };
        auto text = [&](const std::string& value) {
            number(static_cast<DWORD>(value.size()));
            blob.insert(blob.end(), value.begin(), value.end());
        };
        number(0x46);  // the layout's version
        number(1);     // a change counter
        number(flags);
        text(proxy);
        text(bypass);
        text(script);
        blob.resize(blob.size() + 32, 0);
        EXPECT_EQ(RegSetValueExW(m_Key, kValue, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())),
                  ERROR_SUCCESS);
    }
    ~ScopedSystemProxy()
    {
        if (m_HadPrevious) {
            RegSetValueExW(m_Key, kValue, 0, REG_BINARY, m_Previous.data(), static_cast<DWORD>(m_Previous.size()));
        } else {
            RegDeleteValueW(m_Key, kValue);
        }
        RegCloseKey(m_Key);
    }
    ScopedSystemProxy(const ScopedSystemProxy&) = delete;
    ScopedSystemProxy& operator=(const ScopedSystemProxy&) = delete;

private:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    static constexpr const wchar_t* kValue = L"DefaultConnectionSettings";
    HKEY m_Key = nullptr;
    bool m_HadPrevious = false;
    std::vector<BYTE> m_Previous;
};

// Every system proxy a test sets keeps 127.0.0.1 in its bypass list: download
// tests of other programs that run meanwhile use that address and must not
// see the proxy. These tests reach the package server as "localhost", which
// the system would send direct without "<-loopback>".
inline const std::string kOthersBypass = "<-loopback>;127.0.0.1";

// A configuration script that sends requests for "localhost" through the
// proxy at proxyAuthority ("host:port") and everything else direct.
inline std::string LocalhostThroughProxyScript(const std::string& proxyAuthority)
{
    return "function FindProxyForURL(url, host) {\n"
           "  if (host == \"localhost\") return \"PROXY " +
           proxyAuthority +
           "\";\n"
           "  return \"DIRECT\";\n"
           "}\n";
}

}  // namespace QuillonTest
#endif
