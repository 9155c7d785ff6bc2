// The HEAD request the libcurl downloaders send before a transfer: where an
// address leads and how long the file there is.
#pragma once

#include <functional>
#include <string>

#include "utils/curl_tls.h"

namespace DownloadDetail {

struct ProbeRequest {
    std::string url;        // as libcurl takes it (NarrowUrl)
    std::wstring proxy;     // the installer's proxy setting
    Utils::TlsOptions tls;  // checked on every probe as on every transfer
    // Redirects are followed, and what is learnt is the final answer's;
    // else the first answer's.
    bool followRedirects = true;
    // Asks the server to keep the connection ("Connection: keep-alive").
    bool keepAlive = false;
    // Asked while the request runs; true ends it at once (the downloader is
    // going away). May be empty.
    std::function<bool()> stopped;
};

// What a probe learnt. Every field is what libcurl reported, also after a
// failed request (a refused connection still has the address it was sent to).
struct ProbeResult {
    // CURLE_OK; the request's libcurl code; the first option libcurl
    // refused (the request was then not sent); CURLE_FAILED_INIT when no
    // handle could be had.
    int code = 0;
    // The request went out: a handle was had and took every option.
    bool sent = false;
    // The address the request (and its redirects) ended at; empty when
    // libcurl has none.
    std::string effectiveUrl;
    // The answer's Content-Length; -1 when it gave none or there was none.
    long long length = -1;
    // The answer's HTTP status; 0 without one.
    long status = 0;
    // A proxy demanded credentials (407).
    bool proxyRefused = false;

    bool Ok() const { return code == 0; }
    // The status says the file is there (2xx, or 3xx for an answer whose
    // redirect was not followed).
    bool StatusOk() const { return status >= 200 && status <= 399; }
};

// Sends the HEAD request; blocks until its answer, its failure or a stop.
// Options go through Utils::CurlOptions: an option that decides what is
// asked and is refused fails the probe unsent; the keep-alive header, which
// only tunes it, is logged when refused and the probe goes on without it.
ProbeResult Probe(const ProbeRequest& request);

}  // namespace DownloadDetail
