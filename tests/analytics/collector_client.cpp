/*
 * Lets tests talk over HTTP, through libcurl, to the loopback analytics collector fixture. A
 * CollectorChannel reads the collector's port from a file, names its channel "/t/<name>/sa", and
 * clears that channel when it is built. It can then ask the collector, on the same channel, for
 * the records, the request count, or a forced answer. Url gives the address the code under test
 * posts to.
 */
#include "collector_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/temp_dir.h"
#include "utils/platform.h"
#include "utils/strings.h"

namespace QuillonTest {

namespace {

size_t Append(char* data, size_t size, size_t count, void* target)
{
    // As a libcurl write callback it must return the byte count; returning less would make the
    // transfer fail.
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// GET or POST on the collector; the body of the answer.
std::string Call(int port, const std::string& pathAndQuery, bool post)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    std::string body;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + pathAndQuery;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // NOSIGNAL keeps libcurl off signals in a threaded test program, and the ten-second timeout
    // makes a stalled fixture fail the call instead of hanging.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    if (post) {
        // An empty POSTFIELDS makes the request a POST with an empty body.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, "");
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl.get());
    // Because this is EXPECT rather than ASSERT, a failed call records the failure and still
    // returns whatever body arrived, possibly empty.
    EXPECT_EQ(code, CURLE_OK) << url;
    return body;
}

std::string Escape(const std::string& text)
{
    return Utils::WideToUtf8(Utils::UrlEncode(Utils::Utf8ToWide(text)));
}

int ReadPort()
{
    // The fixture keeps the port beside the build's bin/ folder.
    std::filesystem::path file = std::filesystem::path(BinDir()) / ".." / "analytics-collector" / "port";
    // When set, the environment variable replaces the default file.
    if (const auto given = Utils::GetEnv(L"QUILLON_COLLECTOR_PORT_FILE")) {
        file = std::filesystem::path(*given);
    }
    std::ifstream in(file);
    int port = 0;
    in >> port;
    return port;
}

// Once per test program, before any thread uses libcurl.
const bool g_CurlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;

}  // namespace

CollectorChannel::CollectorChannel()
    : CollectorChannel(std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "/" +
                       testing::UnitTest::GetInstance()->current_test_info()->name())
{
}

CollectorChannel::CollectorChannel(const std::string& name) : m_Port(ReadPort()), m_Path("/t/" + name + "/sa")
{
    EXPECT_TRUE(g_CurlReady);
    EXPECT_GT(m_Port, 0) << "the collector fixture is not running";
    if (m_Port > 0) {
        // A rerun of the same test starts from an empty channel.
        Call(m_Port, "/control?clear=1&channel=" + Escape(m_Path), true);
    }
}

std::string CollectorChannel::Url() const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + m_Path + "?project=pc";
}

std::vector<std::string> CollectorChannel::Records() const
{
    const std::string text = Call(m_Port, "/records?channel=" + Escape(m_Path), false);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
        }
        // Empty lines are skipped: "a\n\nb" gives two records.
        start = end + 1;
    }
    return lines;
}

int CollectorChannel::Requests() const
{
    // atoi turns an empty or non-numeric answer into 0.
    return std::atoi(Call(m_Port, "/requests?channel=" + Escape(m_Path), false).c_str());
}

void CollectorChannel::Answer(int status, int delayMs, bool close) const
{
    Call(m_Port,
         "/control?channel=" + Escape(m_Path) + "&status=" + std::to_string(status) +
             "&delay_ms=" + std::to_string(delayMs) + (close ? "&close=1" : ""),
         true);
}

std::string UnreachableUrl()
{
    // Port 9 (discard) has no listener on a test machine.
    return "http://127.0.0.1:9/sa?project=pc";
}

}  // namespace QuillonTest
