/*
 * Makes the plain libcurl requests the test helpers send to the fixtures' loopback servers, reads
 * the port files those fixtures leave beside bin/, and offers two small text helpers. libcurl is
 * set up once when the program loads; each request uses a fresh easy handle that unique_ptr frees
 * on every return path.
 */
#include "support/loopback_request.h"

#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/temp_dir.h"

namespace QuillonTest {

namespace {

// libcurl's write callback: returning fewer bytes than given would make it abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// libcurl's global set-up (sockets on Windows), once per program and before
// any thread uses libcurl: at load time, for the test programs and the
// benchmarks alike.
const bool g_CurlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;

}  // namespace

std::optional<std::string> LoopbackRequest(const std::string& url, bool post, long timeoutSeconds)
{
    // When the global set-up failed no handle is made and the request yields nothing.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(g_CurlReady ? curl_easy_init() : nullptr,
                                                               curl_easy_cleanup);
    if (!handle) {
        return std::nullopt;
    }
    std::string body;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    // An empty proxy turns off any proxy taken from the environment, so control calls go direct
    // even while a test sets one.
    curl_easy_setopt(handle.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, timeoutSeconds);
    // A status of 400 or more then counts as a failure, so the caller gets nullopt rather than an
    // error page.
    curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 1L);
    if (post) {
        // An empty POSTFIELDS turns the request into a POST with an empty body.
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, "");
    }
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(handle.get()) != CURLE_OK) {
        return std::nullopt;
    }
    return body;
}

std::string LoopbackGet(const std::string& url)
{
    return LoopbackRequest(url).value_or("");
}

int ReadPortFile(const std::wstring& path)
{
    // The port stays 0 when the file is missing or does not start with a number.
    int port = 0;
    std::ifstream in{std::filesystem::path(path)};
    in >> port;
    return port;
}

int FixturePort(const std::string& fixture, const std::string& file)
{
    // For fixture "download-server" and the default file this reads <bin>/../download-server/port.
    return ReadPortFile((std::filesystem::path(BinDir()) / ".." / fixture / file).wstring());
}

std::string QueryEscape(const std::string& text)
{
    // The call needs no handle; a null result becomes "".
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string result = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    return result;
}

std::vector<std::string> TabFields(const std::string& line, size_t count)
{
    // For "GET\t/a" and count 4 the fields are "GET", "/a", "" and "".
    std::vector<std::string> fields(count);
    std::istringstream in(line);
    for (std::string& field : fields) {
        std::getline(in, field, '\t');
    }
    return fields;
}

}  // namespace QuillonTest
