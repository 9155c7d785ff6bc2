// loopback-proxy: an HTTP proxy on 127.0.0.1 for the download tests. It
// forwards requests in absolute form ("GET http://127.0.0.1:N/path HTTP/1.1")
// and tunnels CONNECT, to loopback hosts only (127.0.0.1 and localhost), and
// records every request it saw. A second port answers every request, CONNECT
// included, with 407: a proxy that wants credentials the client does not have.
//
//   loopback-proxy [--port N] [--port-file FILE] [--auth-port-file FILE]
//
// Control (origin-form requests to either port, answered 200 with a text body):
//   /_control/requests   "PORT<TAB>METHOD<TAB>TARGET" lines, PORT being "proxy"
//                        or "auth", TARGET as the client sent it
//   /_control/demand?method=M  from now on the forwarding port, too, answers
//                        requests of method M (GET, HEAD, CONNECT) with 407
//   /_control/clear      forgets the requests and the demand
//
// A forwarded request asks the server to close the connection after its
// answer, and the proxy closes the client's connection with it: one request
// per connection keeps the relay a plain copy.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RequestRecord {
    std::string port, method, target;
};

std::mutex g_Mutex;
std::vector<RequestRecord> g_Requests;
std::string g_DemandFor;  // a method the forwarding port refuses with 407

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendText(int fd, int status, const std::string& reason, const std::string& body, const std::string& extra = {})
{
    const std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                                 "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    return SendAll(fd, response.data(), response.size());
}

// Reads up to the end of a head ("\r\n\r\n"); what follows stays in buffer.
bool ReadHead(int fd, std::string& buffer, std::string& head)
{
    size_t end;
    char chunk[8192];
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > 65536) {
            return false;
        }
        const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
    }
    head = buffer.substr(0, end + 2);  // the last header line keeps its "\r\n"
    buffer.erase(0, end + 4);
    return true;
}

// A loopback host and port from "host:port"; false for any other host.
bool LoopbackTarget(const std::string& authority, int defaultPort, int& port)
{
    std::string host = authority;
    port = defaultPort;
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        host = authority.substr(0, colon);
        port = std::atoi(authority.c_str() + colon + 1);
    }
    host = Lower(host);
    return (host == "127.0.0.1" || host == "localhost") && port > 0 && port < 65536;
}

int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    return fd;
}

// Copies both ways until either side closes.
void Tunnel(int client, int server)
{
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    std::vector<char> buffer(1 << 16);
    for (;;) {
        if (poll(fds, 2, -1) <= 0) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const ssize_t got = recv(fds[i].fd, buffer.data(), buffer.size(), 0);
            if (got <= 0 || !SendAll(fds[1 - i].fd, buffer.data(), static_cast<size_t>(got))) {
                return;
            }
        }
    }
}

// Passes the server's answer on with "Connection: close" in its head, then the
// rest as it comes, until the server closes.
void Relay(int client, int server)
{
    std::string buffer, head;
    if (!ReadHead(server, buffer, head)) {
        return;
    }
    std::string rewritten;
    size_t position = 0;
    while (position < head.size()) {
        const size_t next = head.find("\r\n", position);
        const std::string line = head.substr(position, next - position);
        if (Lower(line).rfind("connection:", 0) != 0) {
            rewritten += line + "\r\n";
        }
        position = next + 2;
    }
    rewritten += "Connection: close\r\n\r\n" + buffer;
    if (!SendAll(client, rewritten.data(), rewritten.size())) {
        return;
    }
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const ssize_t got = recv(server, chunk.data(), chunk.size(), 0);
        if (got <= 0 || !SendAll(client, chunk.data(), static_cast<size_t>(got))) {
            return;
        }
    }
}

std::string Control(const std::string& path)
{
    std::lock_guard lock(g_Mutex);
    if (path == "/_control/clear") {
        g_Requests.clear();
        g_DemandFor.clear();
        return "ok\n";
    }
    if (path.rfind("/_control/demand?method=", 0) == 0) {
        g_DemandFor = path.substr(std::strlen("/_control/demand?method="));
        return "ok\n";
    }
    std::string body;
    for (const RequestRecord& record : g_Requests) {
        body += record.port + "\t" + record.method + "\t" + record.target + "\n";
    }
    return body;
}

void Connection(int client, bool demandCredentials)
{
    std::string buffer, head;
    if (!ReadHead(client, buffer, head)) {
        close(client);
        return;
    }
    const size_t lineEnd = head.find("\r\n");
    char method[16] = {}, target[4096] = {};
    if (std::sscanf(head.substr(0, lineEnd).c_str(), "%15s %4095s", method, target) != 2) {
        close(client);
        return;
    }
    const std::string requestTarget = target;
    if (requestTarget.rfind("/_control/", 0) == 0) {
        SendText(client, 200, "OK", Control(requestTarget));
        close(client);
        return;
    }
    {
        std::lock_guard lock(g_Mutex);
        g_Requests.push_back({demandCredentials ? "auth" : "proxy", method, requestTarget});
        demandCredentials = demandCredentials || g_DemandFor == method;
    }
    if (demandCredentials) {
        SendText(client, 407, "Proxy Authentication Required", "credentials required\n",
                 "Proxy-Authenticate: Basic realm=\"loopback-proxy\"\r\n");
        close(client);
        return;
    }

    int port = 0;
    if (std::strcmp(method, "CONNECT") == 0) {
        const bool loopback = LoopbackTarget(requestTarget, 443, port);
        const int server = loopback ? ConnectLoopback(port) : -1;
        if (server < 0) {
            SendText(client, loopback ? 502 : 403, "Refused", "loopback hosts only\n");
            close(client);
            return;
        }
        const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (SendAll(client, established.data(), established.size()) &&
            (buffer.empty() || SendAll(server, buffer.data(), buffer.size()))) {
            Tunnel(client, server);
        }
        close(server);
        close(client);
        return;
    }

    // "http://host[:port]/path": forwarded in origin form.
    const std::string scheme = "http://";
    const size_t pathStart = requestTarget.find('/', scheme.size());
    const std::string authority = requestTarget.substr(
        scheme.size(), pathStart == std::string::npos ? std::string::npos : pathStart - scheme.size());
    const bool loopback = Lower(requestTarget).rfind(scheme, 0) == 0 && LoopbackTarget(authority, 80, port);
    const int server = loopback ? ConnectLoopback(port) : -1;
    if (server < 0) {
        SendText(client, loopback ? 502 : 403, "Refused", "loopback http hosts only\n");
        close(client);
        return;
    }
    std::string request = std::string(method) + " " +
                          (pathStart == std::string::npos ? "/" : requestTarget.substr(pathStart)) + " HTTP/1.1\r\n";
    size_t position = lineEnd + 2;
    while (position < head.size()) {
        const size_t next = head.find("\r\n", position);
        const std::string line = head.substr(position, next - position);
        const std::string name = Lower(line.substr(0, line.find(':')));
        if (name != "connection" && name != "proxy-connection" && name != "proxy-authorization") {
            request += line + "\r\n";
        }
        position = next + 2;
    }
    request += "Connection: close\r\n\r\n";
    if (SendAll(server, request.data(), request.size())) {
        Relay(client, server);
    }
    close(server);
    close(client);
}

int ListenLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void WritePortFile(const std::string& file, int port)
{
    if (file.empty()) {
        return;
    }
    const std::string temporary = file + ".tmp";
    if (FILE* out = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(out, "%d\n", port);
        std::fclose(out);
        std::rename(temporary.c_str(), file.c_str());
    }
}

void AcceptLoop(int listener, bool demandCredentials)
{
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0) {
            std::thread(Connection, fd, demandCredentials).detach();
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string portFile, authPortFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (key == "--port-file") {
            portFile = argv[i + 1];
        } else if (key == "--auth-port-file") {
            authPortFile = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--port-file FILE] [--auth-port-file FILE]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int proxy = ListenLoopback(port);
    const int auth = ListenLoopback(0);
    if (proxy < 0 || auth < 0) {
        std::perror("bind");
        return 1;
    }
    std::printf("loopback-proxy on http://127.0.0.1:%d/, demanding credentials on http://127.0.0.1:%d/\n",
                PortOf(proxy), PortOf(auth));
    std::fflush(stdout);
    // The port file last: the fixture waits for it.
    WritePortFile(authPortFile, PortOf(auth));
    WritePortFile(portFile, PortOf(proxy));
    std::thread(AcceptLoop, auth, true).detach();
    AcceptLoop(proxy, false);
}
