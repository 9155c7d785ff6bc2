/*
 * Turns one batch of JSON text into a form body and posts it with libcurl. BuildBody gzips the
 * text, base64-encodes the result, percent-encodes that, and wraps it as data_list=...&gzip=1.
 * Post sends the body with redirects off and a short timeout, and collects the response. OutcomeOf
 * maps the status to accepted, refused or failed. Send chains these steps using the instance's URL
 * and TLS settings, and logs every outcome other than accepted to stderr.
 */
#include "analytics/sdk/batch_sender.h"

#include <curl/curl.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "analytics/sdk/sdk.h"
#include "utils/background_set_up.h"
#include "utils/curl_handle.h"
#include "utils/curl_options.h"

namespace usage_analytics {

namespace {

// libcurl write callback: appends each received chunk to the string given as CURLOPT_WRITEDATA and
// returns the full count, so the transfer continues.
size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

bool BatchSender::Gzip(const std::string& text, std::string& out)
{
    z_stream stream{};
    // Window bits 31 (15 plus 16) make zlib write a gzip header and trailer instead of a raw zlib
    // stream; level 9 is the strongest compression.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::fputs("deflateInit2 failed while compressing.\n", stderr);
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    out.clear();
    char buffer[32768];
    int result = Z_OK;
    // Z_FINISH is repeated with a fresh 32 KiB buffer until Z_STREAM_END, and each pass appends
    // what it wrote; Z_BUF_ERROR only means a pass made no progress, so it is not treated as
    // failure.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_ERROR || (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)) {
            std::fprintf(stderr, "Exception during zlib compression: (%d) %s\n", result, stream.msg ? stream.msg : "");
            deflateEnd(&stream);
            return false;
        }
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (result != Z_STREAM_END);
    deflateEnd(&stream);
    return true;
}

std::string BatchSender::Base64(const std::string& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Each full 3-byte group becomes four 6-bit indices; e.g. "Man" (0x4D 0x61 0x6E) packs to
    // 0x4D616E and encodes as "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // A trailing one or two bytes are padded with '=' to a multiple of four characters; e.g. one
    // byte gives two characters followed by "==".
    if (rest == 1) {
        const uint32_t v = uint32_t{p[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string BatchSender::PercentEncode(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Letters, digits and -._~ pass unchanged, and every other byte becomes %XX in uppercase
        // hex; base64's '+', '/' and '=' become %2B, %2F and %3D.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool BatchSender::BuildBody(const std::string& batch, std::string& body)
{
    std::string compressed;
    if (!Gzip(batch, compressed)) {
        return false;
    }
    body = "data_list=" + PercentEncode(Base64(compressed)) + "&gzip=1";
    return true;
}

PostResult BatchSender::Post(const std::string& url, const std::string& body, const Utils::TlsOptions& tls)
{
    PostResult result;
    // Start-up may still be setting the transfer library up.
    Utils::TransferLibrary().Wait();
    const Utils::CurlEasy curl(curl_easy_init());
    if (!curl) {
        result.body = "Couldn't initialize curl handle";
        std::fprintf(stderr, "%s\n", result.body.c_str());
        return result;
    }
    CURL* handle = curl.get();
    Utils::CurlOptions options(handle);
    // Redirects are not followed. CURLOPT_POSTFIELDS does not copy, so body must stay alive until
    // curl_easy_perform returns; it does, because it is the caller's reference.
    options.Set(CURLOPT_URL, url.c_str())
        .Set(CURLOPT_FOLLOWLOCATION, 0L)
        .Set(CURLOPT_USERAGENT, kSdkName)
        .Set(CURLOPT_TIMEOUT, kTimeoutSeconds)
        .Set(CURLOPT_NOSIGNAL, 1L)
        .Set(CURLOPT_POST, 1L)
        .Set(CURLOPT_POSTFIELDS, body.data())
        .Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))
        .Set(CURLOPT_WRITEFUNCTION, AppendBody)
        .Set(CURLOPT_WRITEDATA, &result.body);
    if (!options.Ok()) {
        // A post that cannot be described as meant does not leave.
        result.body = std::string("Couldn't set option ") + std::to_string(static_cast<int>(options.FailedOption())) +
                      ": " + curl_easy_strerror(options.Result());
        return result;
    }
    if (Utils::ApplyTlsOptions(handle, tls) != 0) {
        // A post whose certificate checks cannot be set does not leave.
        result.body = "Couldn't set the certificate checks";
        return result;
    }
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        // A transfer error sets code -1, which OutcomeOf maps to Failed, so it counts as worth
        // another try.
        result.code = -1;
        result.body = curl_easy_strerror(code);
        return result;
    }
    long status = 0;
    // On success result.body already holds the response body that AppendBody gathered.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    result.code = status;
    return result;
}

SendOutcome BatchSender::OutcomeOf(long status)
{
    if (status == 200) {
        return SendOutcome::Accepted;
    }
    // 408 and 429 say "not now", not "not this".
    if (status >= 400 && status <= 499 && status != 408 && status != 429) {
        return SendOutcome::Refused;
    }
    return SendOutcome::Failed;
}

SendOutcome BatchSender::Send(const std::string& batch)
{
    std::string body;
    // A compression failure counts as Failed, so the caller keeps the batch for a later try.
    if (!BuildBody(batch, body)) {
        return SendOutcome::Failed;
    }
    const PostResult result = Post(m_ServerUrl, body, m_Tls);
    const SendOutcome outcome = OutcomeOf(result.code);
    if (outcome != SendOutcome::Accepted) {
        std::fprintf(stderr, "UsageAnalytics SDK send failed: %s\n", result.body.c_str());
    }
    return outcome;
}

}  // namespace usage_analytics
