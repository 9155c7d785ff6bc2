/*
 * Client for a loopback proxy that runs outside the tests. The ports it listens on are read from
 * files in a download-proxy folder beside the binaries, and it is steered and inspected through
 * _control paths on its plain port. Requests parses the proxy's log of proxied requests, one
 * tab-separated line each, and RequestsFor filters that log by a piece of the target.
 */
#include "download/loopback_proxy.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "download/package_server.h"
#include "support/temp_dir.h"

namespace QuillonTest {

namespace {

// A missing or unreadable file leaves port at 0, so the addresses built from it then name port 0.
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
    // The proxy's own control addresses, asked directly.
    return LoopbackGet(Address() + path);
}

std::vector<ProxiedRequest> LoopbackProxy::Requests() const
{
    std::vector<ProxiedRequest> requests;
    std::istringstream lines(Control("/_control/requests"));
    std::string line;
    while (std::getline(lines, line)) {
        ProxiedRequest request;
        std::istringstream fields(line);
        // Fields come in the order port, method, target; a line with fewer tabs leaves the later
        // fields empty.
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
