#include "utils/system_proxy.h"

namespace Utils {

// No system-wide proxy setting to read here; libcurl still honours the
// proxy variables of the environment unless a proxy is chosen explicitly.
SystemProxyConfig GetSystemProxyConfig()
{
    return {};
}

}  // namespace Utils

namespace Utils {

std::optional<std::wstring> AutoProxyForUrl(const SystemProxyConfig&, const std::wstring&)
{
    return std::nullopt;  // no automatic configuration here
}

}  // namespace Utils
