#pragma once

#include <optional>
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

// What the automatic part of config (its script, or detection) chooses for a
// transfer of url: the system's proxy list ("host:port", several separated by
// ";" in the order to try) or empty for a direct connection. Nothing when
// config has no automatic part or it cannot be evaluated; the manual proxy
// then applies. Answers are kept per script and host for the process.
std::optional<std::wstring> AutoProxyForUrl(const SystemProxyConfig& config, const std::wstring& url);

}  // namespace Utils
