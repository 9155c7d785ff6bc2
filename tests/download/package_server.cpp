#include "download/package_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "utils/strings.h"

namespace QuillonTest {

namespace {

// libcurl write callback: it appends each chunk to the std::string given as WRITEDATA and returns
// the full byte count, because any smaller return makes libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// libcurl's global set-up once per test program (sockets on Windows).
struct CurlGlobal : ::testing::Environment {
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
    void TearDown() override { curl_global_cleanup(); }
};
// Registration happens during static initialisation, so gtest runs SetUp before any test; gtest
// owns the environment once it is added.
[[maybe_unused]] ::testing::Environment* const g_CurlGlobal = ::testing::AddGlobalTestEnvironment(new CurlGlobal);

std::string Escape(const std::string& text)
{
    // Percent-encodes names and paths for a query string, so for example "a b" becomes "a%20b"; if
    // escaping fails, the result is an empty string.
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string result = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    return result;
}

}  // namespace

std::string LoopbackGet(const std::string& url)
{
    std::string body;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        return body;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // An empty proxy string turns off every proxy, including one taken from environment variables,
    // so the request goes straight to the loopback server.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // With this option, an HTTP status of 400 or higher counts as a failure, so the error page's
    // body is cleared below instead of being returned as a result.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals, which matters because tests may call this from several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (curl_easy_perform(handle) != CURLE_OK) {
        body.clear();
    }
    curl_easy_cleanup(handle);
    return body;
}

// If the port file is missing or unreadable, the extraction fails and m_Port stays 0, which makes
// Ok() false.
PackageServer::PackageServer()
{
    // The fixture keeps its state beside the build's bin/ folder.
    std::ifstream in(std::filesystem::path(BinDir()) / ".." / "download-server" / "port");
    in >> m_Port;
}

std::string PackageServer::Base() const
{
    return "http://127.0.0.1:" + std::to_string(m_Port);
}

std::wstring PackageServer::Url(const std::string& path) const
{
    return Utils::ToWide(Base() + path, Utils::kCodePageUtf8);
}

std::string PackageServer::Get(const std::string& pathAndQuery) const
{
    return LoopbackGet(Base() + pathAndQuery);
}

std::string PackageServer::MakePackage(const std::string& name, long long size) const
{
    return Get("/_control/make?name=" + Escape(name) + "&size=" + std::to_string(size));
}

void PackageServer::AddFault(const std::string& path, const std::string& query) const
{
    // The server answers "ok\n" when it accepts a fault; any other body, including the empty one
    // from a failed GET, fails the current test without stopping it.
    EXPECT_EQ(Get("/_control/fault?path=" + Escape(path) + "&" + query), "ok\n");
}

std::vector<SeenRequest> PackageServer::Requests(const std::string& path) const
{
    std::vector<SeenRequest> requests;
    std::istringstream lines(Get("/_control/requests?path=" + Escape(path)));
    std::string line;
    // Each response line describes one request as method, path, Range and Accept-Encoding,
    // separated by tabs.
    while (std::getline(lines, line)) {
        SeenRequest request;
        std::istringstream fields(line);
        std::getline(fields, request.method, '\t');
        std::getline(fields, request.path, '\t');
        std::getline(fields, request.range, '\t');
        std::getline(fields, request.acceptEncoding, '\t');
        requests.push_back(request);
    }
    return requests;
}

std::string UniquePackageName(const std::string& suffix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For suite "PackageSha256Test" and test "X", the name is "PackageSha256Test_X", which gives
    // "PackageSha256Test_X.exe" with the default suffix once non-alphanumeric characters become
    // underscores.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name + suffix;
}

}  // namespace QuillonTest
