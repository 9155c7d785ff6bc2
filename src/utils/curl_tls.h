// The certificate checks of every libcurl transfer. Each handle the installer
// performs goes through ApplyTlsOptions, so no transfer can leave the peer or
// its host name unchecked by forgetting an option.
#pragma once

#include <string>

typedef void CURL;

namespace Utils {

struct TlsOptions {
    // The peer's certificate chain and its host name are checked. Only the
    // release engineer's "TlsVerify=false" turns this off.
    bool verify = true;
    // A PEM bundle of authorities to trust in place of the system's. Tests
    // only: the product leaves it empty, so on Windows libcurl's Schannel
    // checks against the Windows certificate store.
    std::string caFile;
};

// The warning of a run whose transfers check no certificates.
inline constexpr const wchar_t* kTlsVerifyOffWarning = L"TLS certificate checks are off (TlsVerify=false)";

// Sets CURLOPT_SSL_VERIFYPEER and CURLOPT_SSL_VERIFYHOST to 1 and 2 (0 and 0
// when verification is off) and, when caFile is given, CURLOPT_CAINFO. Call
// it on every handle before it performs. Returns CURLE_OK (0) when every
// option was taken, else the first failure's code (see CurlOptions).
int ApplyTlsOptions(CURL* handle, const TlsOptions& options);

}  // namespace Utils
