// Setting libcurl options and keeping the first one that failed.
//
// libcurl's result codes are numbers, not flags: OR-ing them blends two
// failures into a third (CURLE_UNKNOWN_OPTION 48 | CURLE_BAD_FUNCTION_ARGUMENT
// 43 reads as CURLE_SSL_CIPHER 59). A CurlOptions sets options one by one and
// keeps the first failing code and the option it came from; the options after
// a failure are still set, so a handle is never left half-configured by the
// order of the calls.
#pragma once

#include <curl/curl.h>

namespace Utils {

class CurlOptions {
public:
    explicit CurlOptions(CURL* handle) : m_Handle(handle) {}

    template <typename Value>
    CurlOptions& Set(CURLoption option, Value value)
    {
        return Take(curl_easy_setopt(m_Handle, option, value), option);
    }

    // Takes the result of a step that set options itself (the certificate or
    // proxy options, which return a CURLcode as int); option names the step's
    // option when it is one.
    CurlOptions& Take(int result, CURLoption option = CURLoption{})
    {
        const auto code = static_cast<CURLcode>(result);
        if (code != CURLE_OK && m_Result == CURLE_OK) {
            m_Result = code;
            m_Failed = option;
        }
        return *this;
    }

    bool Ok() const { return m_Result == CURLE_OK; }
    // CURLE_OK, or the first failure.
    CURLcode Result() const { return m_Result; }
    // The option of the first failure (0 for a step's result without one).
    CURLoption FailedOption() const { return m_Failed; }

private:
    CURL* m_Handle;
    CURLcode m_Result = CURLE_OK;
    CURLoption m_Failed{};
};

}  // namespace Utils
