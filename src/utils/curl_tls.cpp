/*
 * Applies the certificate checks to one handle through CurlOptions, so the first failing option's
 * code is returned.
 */
#include "utils/curl_tls.h"

#include "utils/curl_options.h"

namespace Utils {

int ApplyTlsOptions(CURL* handle, const TlsOptions& options)
{
    CurlOptions set(handle);
    // Host value 2 requires the name to match.
    set.Set(CURLOPT_SSL_VERIFYPEER, options.verify ? 1L : 0L).Set(CURLOPT_SSL_VERIFYHOST, options.verify ? 2L : 0L);
    if (!options.caFile.empty()) {
        set.Set(CURLOPT_CAINFO, options.caFile.c_str());
    }
    return set.Result();
}

}  // namespace Utils
