// The tests' view of the loopback proxy started by the ctest fixture: its two
// addresses (one forwards, one demands credentials) and the requests it saw.
#pragma once

#include <string>
#include <vector>

namespace QuillonTest {

struct ProxiedRequest {
    std::string port;  // "proxy" or "auth"
    std::string method;
    std::string target;  // as the client sent it: an absolute address, or host:port for CONNECT
};

class LoopbackProxy {
public:
    // Reads the ports the fixture recorded; Ok() is false when there are none.
    LoopbackProxy();
    bool Ok() const { return m_Port > 0 && m_AuthPort > 0; }

    int Port() const { return m_Port; }
    int AuthPort() const { return m_AuthPort; }
    std::string Authority() const;      // "127.0.0.1:<port>", as a proxy setting names it
    std::string AuthAuthority() const;  // "127.0.0.1:<auth port>"
    std::string Address() const;        // "http://" + Authority()
    std::string AuthAddress() const;    // "http://" + AuthAuthority()

    // Every request either port saw since the last Clear, in order.
    std::vector<ProxiedRequest> Requests() const;
    // Those whose target contains part.
    std::vector<ProxiedRequest> RequestsFor(const std::string& part) const;
    // Forgets the requests and any demand below.
    void Clear() const;
    // Makes the forwarding port, too, answer requests of method with 407.
    void DemandCredentialsFor(const std::string& method) const;

private:
    std::string Control(const std::string& path) const;

    int m_Port = 0;
    int m_AuthPort = 0;
};

}  // namespace QuillonTest
