#pragma once

#include <string>

namespace Utils {

// The proxy the current user has set for the system, as the system reports
// it. Nothing is interpreted here: the texts are the system's own.
struct SystemProxyConfig {
    // "Automatically detect settings" is on.
    bool autoDetect = false;
    // The automatic configuration script, empty when none.
    std::wstring autoConfigUrl;
    // The manual proxy: "host:port" for every scheme, or per scheme as
    // "http=host:port;https=host:port"; empty when none is set.
    std::wstring proxy;
    // Hosts that bypass the manual proxy, ";"-separated; "<local>" stands for
    // every host name without a dot.
    std::wstring bypass;
};

// The current user's proxy settings (WinHTTP's view of them on Windows). Where
// the system keeps none, or cannot answer, every field is empty: a direct
// connection.
SystemProxyConfig GetSystemProxyConfig();

}  // namespace Utils
