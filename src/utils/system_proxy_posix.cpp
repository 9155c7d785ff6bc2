#include "utils/system_proxy.h"

namespace Utils {

// No system-wide proxy setting to read here; libcurl still honours the
// proxy variables of the environment unless a proxy is chosen explicitly.
SystemProxyConfig GetSystemProxyConfig()
{
    return {};
}

}  // namespace Utils
