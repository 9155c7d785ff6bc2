#include "utils/curl_tls.h"

#include <curl/curl.h>

namespace Utils {

int ApplyTlsOptions(CURL* handle, const TlsOptions& options)
{
    int result = 0;
    result |= curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, options.verify ? 1L : 0L);
    result |= curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, options.verify ? 2L : 0L);
    if (!options.caFile.empty()) {
        result |= curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.c_str());
    }
    return result;
}

}  // namespace Utils
