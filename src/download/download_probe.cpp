/*
 * Sends one HEAD request through a fresh easy handle and reads back where it ended, its status and
 * its length. Tuning options and deciding options go through separate Utils::CurlOptions, so only
 * the deciding kind can stop the request before it is sent. The call blocks, and libcurl's
 * progress callback polls the request's stop function.
 */
#include "download/download_probe.h"

#include <curl/curl.h>

#include "download/curl_proxy.h"
#include "download/curl_transfer.h"
#include "utils/curl_handle.h"
#include "utils/curl_options.h"
#include "utils/log.h"

namespace DownloadDetail {

namespace {

// A probe has no progress of its own; the callback only lets a stop end it.
int AbortWhenStopped(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& stopped = static_cast<const ProbeRequest*>(request)->stopped;
    // A non-zero return makes libcurl abort the transfer; an empty stopped function never stops
    // it.
    return stopped && stopped() ? 1 : 0;
}

// What the finished (or failed) request left in the handle.
void ReadAnswer(CURL* handle, ProbeResult& result)
{
    char* effective = nullptr;
    // Each piece is asked for on its own, so one that libcurl cannot give leaves that field at its
    // default.
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
        result.effectiveUrl = effective;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
        result.length = length;
    }
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
        result.status = status;
    }
    result.proxyRefused = ProxyAuthRequired(handle);
}

}  // namespace

ProbeResult Probe(const ProbeRequest& request)
{
    ProbeResult result;
    const Utils::CurlEasy probe(curl_easy_init());
    if (!probe) {
        result.code = CURLE_FAILED_INIT;
        QLOG(L"probe of %s: no handle\r\n", request.url);
        return result;
    }
    CURL* handle = probe.get();
    // Declared outside the if because libcurl keeps the list pointer rather than a copy, so the
    // list must live until perform ends.
    Utils::CurlHeaderList headers;
    if (request.keepAlive) {
        headers.Append("Connection: keep-alive");
        Utils::CurlOptions tuning(handle);
        tuning.Set(CURLOPT_HTTPHEADER, headers.get());
        LogRefusedTuning(tuning);
    }
    Utils::CurlOptions options(handle);
    // NOPROGRESS set to 0 is what makes libcurl call the stop callback; any body that arrives is
    // thrown away.
    options.Set(CURLOPT_NOSIGNAL, 1L)
        .Set(CURLOPT_NOPROGRESS, 0L)
        .Set(CURLOPT_XFERINFOFUNCTION, AbortWhenStopped)
        .Set(CURLOPT_XFERINFODATA, &request)
        .Take(Utils::ApplyTlsOptions(handle, request.tls))
        .Set(CURLOPT_CONNECTTIMEOUT, 60L)
        .Set(CURLOPT_WRITEFUNCTION, DiscardBody)
        .Set(CURLOPT_NOBODY, 1L)
        .Set(CURLOPT_URL, request.url.c_str());
    if (request.followRedirects) {
        options.Set(CURLOPT_FOLLOWLOCATION, 1L);
    } else {
        options.Set(CURLOPT_HEADER, 1L);
    }
    options.Take(ApplyProxy(handle, request.url, request.proxy));
    if (!options.Ok()) {
        result.code = options.Result();
        QLOG(L"probe of %s: option %d refused (error:%d:%s)\r\n", request.url, static_cast<int>(options.FailedOption()),
             result.code, CurlErrorText(result.code));
        return result;
    }
    // From here on the request counts as tried, whatever code it ends with; the answer is read
    // even after a failure.
    result.sent = true;
    result.code = curl_easy_perform(handle);
    ReadAnswer(handle, result);
    QLOG(L"probe of %s: error:%d:%s, status %ld, length %lld, at %s\r\n", request.url, result.code,
         CurlErrorText(result.code), result.status, result.length, result.effectiveUrl);
    if (result.proxyRefused) {
        QLOG(L"the proxy demands authentication (407)\r\n");
    }
    return result;
}

}  // namespace DownloadDetail
