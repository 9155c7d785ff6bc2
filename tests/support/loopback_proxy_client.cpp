/*
 * Gives tests the loopback proxy's two ports, read once from the fixture's port files, and drives
 * the proxy through plain GETs on its forwarding port. Requests parses the tab-separated lines the
 * proxy returns, RequestsFor filters them by substring, and Clear and DemandCredentialsFor change
 * how the proxy treats later requests.
 */
#include "support/loopback_proxy_client.h"

#include "support/loopback_request.h"
#include "support/text_lines.h"

namespace QuillonTest {

namespace {

// The fixture's state folder beside the build's bin/.
constexpr const char* kFixture = "download-proxy";

}  // namespace

// The second port comes from the fixture's "auth-port" file; either port is 0 when its file is
// missing.
LoopbackProxy::LoopbackProxy() : m_Port(FixturePort(kFixture)), m_AuthPort(FixturePort(kFixture, "auth-port")) {}

std::string LoopbackProxy::Authority() const
{
    return "127.0.0.1:" + std::to_string(m_Port);
}

std::string LoopbackProxy::AuthAuthority() const
{
    return "127.0.0.1:" + std::to_string(m_AuthPort);
}

std::string LoopbackProxy::Address() const
{
    return "http://" + Authority();
}

std::string LoopbackProxy::AuthAddress() const
{
    return "http://" + AuthAuthority();
}

// LoopbackGet bypasses any proxy and returns "" on failure, so a failed control call reads as no
// requests.
std::string LoopbackProxy::Control(const std::string& path) const
{
    // The proxy's own control addresses, asked directly.
    return LoopbackGet(Address() + path);
}

std::vector<ProxiedRequest> LoopbackProxy::Requests() const
{
    std::vector<ProxiedRequest> requests;
    for (const std::string& line : SplitLines(Control("/_control/requests"))) {
        // TabFields pads a short line with empty fields, so indexing up to 2 always stays in
        // range.
        const std::vector<std::string> fields = TabFields(line, 3);
        requests.push_back({fields[0], fields[1], fields[2]});
    }
    return requests;
}

std::vector<ProxiedRequest> LoopbackProxy::RequestsFor(const std::string& part) const
{
    std::vector<ProxiedRequest> chosen;
    for (const ProxiedRequest& request : Requests()) {
        // A plain substring match: part "/files/a" also picks "/files/ab".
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
