#pragma once

#include <string>

#include "utils/curl_tls.h"

// Posts one batch (a JSON array text) to the collection endpoint as a gzip,
// base64 and percent-encoded form body.

namespace usage_analytics {

struct PostResult {
    long code = -1;    // response status, or -1 when the transfer failed
    std::string body;  // response body, or the error text
};

enum class SendOutcome {
    Accepted,  // the server answered 200
    Refused,   // a 4xx status other than 408 and 429: the batch itself is turned down
    Failed,    // no answer or any other status: worth another try later
};

class BatchSender {
public:
    static constexpr long kTimeoutSeconds = 3;

    // tls: the certificate checks of every post.
    explicit BatchSender(std::string serverUrl, Utils::TlsOptions tls = {})
        : m_ServerUrl(std::move(serverUrl)), m_Tls(std::move(tls))
    {
    }

    SendOutcome Send(const std::string& batch);
    static SendOutcome OutcomeOf(long status);

    const std::string& ServerUrl() const { return m_ServerUrl; }

    // The pieces of the body, exposed for the collector and the tests.
    static bool Gzip(const std::string& text, std::string& out);
    static std::string Base64(const std::string& bytes);
    static std::string PercentEncode(const std::string& text);
    static bool BuildBody(const std::string& batch, std::string& body);
    static PostResult Post(const std::string& url, const std::string& body, const Utils::TlsOptions& tls = {});

private:
    std::string m_ServerUrl;
    Utils::TlsOptions m_Tls;
};

}  // namespace usage_analytics
