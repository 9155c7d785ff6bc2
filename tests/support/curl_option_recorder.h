// What every libcurl transfer of the test process was set up with when it
// performed. The test executable links with
//   -Wl,--wrap=curl_easy_init -Wl,--wrap=curl_easy_setopt -Wl,--wrap=curl_easy_perform
// so each of the product's calls passes through here on its way to libcurl:
// the record is taken from the options really given, whatever code gave them.
#pragma once

#include <string>
#include <vector>

namespace QuillonTest {

// The certificate settings of one curl_easy_perform.
struct PerformedTransfer {
    std::string url;
    // CURLOPT_SSL_VERIFYPEER and CURLOPT_SSL_VERIFYHOST in effect (libcurl's
    // defaults, 1 and 2, when never set).
    long verifyPeer = 1;
    long verifyHost = 2;
    // CURLOPT_CAINFO or CURLOPT_CAPATH was given (a place to trust other than
    // the system's).
    bool caGiven = false;
};

class CurlOptionRecorder {
public:
    // Forgets what was recorded so far.
    static void Clear();
    static std::vector<PerformedTransfer> Performed();
};

}  // namespace QuillonTest
