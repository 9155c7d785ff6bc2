#include "download/loopback_proxy.h"

#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace QuillonTest {

namespace {

size_t Append(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

int ReadPort(const char* name)
{
    int port = 0;
    std::ifstream in(std::filesystem::path(BinDir()) / ".." / "download-proxy" / name);
    in >> port;
    return port;
}

}  // namespace

LoopbackProxy::LoopbackProxy() : m_Port(ReadPort("port")), m_AuthPort(ReadPort("auth-port")) {}

std::string LoopbackProxy::Address() const
{
    return "http://127.0.0.1:" + std::to_string(m_Port);
}

std::string LoopbackProxy::AuthAddress() const
{
    return "http://127.0.0.1:" + std::to_string(m_AuthPort);
}

std::string LoopbackProxy::Control(const std::string& path) const
{
    std::string body;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        return body;
    }
    const std::string url = Address() + path;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");  // the proxy is asked directly
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (curl_easy_perform(handle) != CURLE_OK) {
        body.clear();
    }
    curl_easy_cleanup(handle);
    return body;
}

std::vector<ProxiedRequest> LoopbackProxy::Requests() const
{
    std::vector<ProxiedRequest> requests;
    std::istringstream lines(Control("/_control/requests"));
    std::string line;
    while (std::getline(lines, line)) {
        ProxiedRequest request;
        std::istringstream fields(line);
        std::getline(fields, request.port, '\t');
        std::getline(fields, request.method, '\t');
        std::getline(fields, request.target, '\t');
        requests.push_back(request);
    }
    return requests;
}

std::vector<ProxiedRequest> LoopbackProxy::RequestsFor(const std::string& part) const
{
    std::vector<ProxiedRequest> chosen;
    for (const ProxiedRequest& request : Requests()) {
        if (request.target.find(part) != std::string::npos) {
            chosen.push_back(request);
        }
    }
    return chosen;
}

void LoopbackProxy::Clear() const
{
    Control("/_control/clear");
}

void LoopbackProxy::DemandCredentialsFor(const std::string& method) const
{
    Control("/_control/demand?method=" + method);
}

}  // namespace QuillonTest
