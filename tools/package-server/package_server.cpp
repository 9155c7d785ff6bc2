// package-server: serves package files over HTTP/1.1 on 127.0.0.1 with the
// behaviour a download endpoint has (HEAD with a length, byte ranges, a short
// address redirected to /packages/<md5>/<file>) and faults that a test can ask
// for, request by request. It records the requests it saw.
//
//   package-server --root DIR [--port N] [--port-file FILE]
//
// Addresses:
//   /software/<name>          302 to /packages/<md5 of the file>/<name>
//   /packages/<any>/<name>    the file <root>/<name>
//   /files/<name>             the file <root>/<name>
// Control (answers 200 with a text body):
//   /_control/make?name=N&size=S      writes a generated package, answers its md5
//   /_control/fault?path=P[&method=GET|HEAD][&range=PREFIX][&times=K]
//       &status=CODE | &reset=BYTES | &truncate=BYTES | &trickle=BYTES_PER_SECOND | &length=ANNOUNCED
//       | &ignorerange=1 (the whole file with 200, whatever Range asked)
//       the next K (default 1, -1 for ever) matching requests get the fault
//   /_control/requests[?path=P]       "METHOD<TAB>PATH<TAB>RANGE<TAB>ACCEPT-ENCODING" lines
// Fault and request paths are the paths as the client sent them (still encoded).
//   /_control/clear                   forgets faults and requests
//   /_control/spare[?open=1]          the port of a second socket that refuses
//       connections until it is opened; then it serves like the first

//
// Sockets are plain POSIX sockets: the faults (a reset, a body cut short, a
// wrong length) live below what an HTTP library lets a handler do.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "package_content.h"

namespace {

// A scripted misbehaviour for requests whose raw path equals path, optionally narrowed by method
// and by a prefix of the Range header. Here -1 means unset for reset, truncate and length. A
// nonzero status replaces the whole answer. trickle is bytes per second, and 0 sends at full
// speed.
struct Fault {
    std::string path;
    std::string method;  // empty: any
    std::string range;   // prefix of the Range value; empty: any
    int times = 1;       // -1: for ever
    int status = 0;
    long long reset = -1;
    long long truncate = -1;
    long long trickle = 0;
    long long length = -1;
    bool ignoreRange = false;
};

// One line of the /_control/requests log. Fields keep the client's raw text, and an absent header
// is an empty string.
struct RequestRecord {
    std::string method, path, range, acceptEncoding;
};

// Set once in main before any thread starts. Every served or generated file is <root>/<name>.
std::string g_Root;
// Guards g_Faults, g_Requests, g_Md5Cache and the three spare-socket fields, which connection
// threads share.
std::mutex g_Mutex;
std::vector<Fault> g_Faults;
std::vector<RequestRecord> g_Requests;
// Keyed by full file path. An entry is dropped when /_control/make rewrites that file, so a stale
// digest is never served for a regenerated package.
std::map<std::string, std::string> g_Md5Cache;
int g_Spare = -1;  // bound, not listening: connections are refused
int g_SparePort = 0;
bool g_SpareOpen = false;

void AcceptLoop(int listener);
int BindLoopback(int port);

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Turns %XX into the byte with that hex value and '+' into a space; other characters pass through.
// For example, "a%2Fb+c" becomes "a/b c".
std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits on '&' and decodes both halves of each pair. A pair without '=' maps to an empty value,
// empty pairs such as "a=1&&b=2" are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> ParseQuery(const std::string& query)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            values[UrlDecode(pair.substr(0, eq))] = eq == std::string::npos ? "" : UrlDecode(pair.substr(eq + 1));
        }
        start = end + 1;
    }
    return values;
}

// send may write only part of the buffer, so it loops until every byte is out. MSG_NOSIGNAL turns
// a closed peer into a false return instead of SIGPIPE.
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

// Content-Length is the body size even when head is true, as HEAD requires. Each line in extra
// must end with CRLF, since it goes straight before the blank line.
bool SendText(int fd, int status, const std::string& reason, const std::string& body, bool head = false,
              const std::string& extra = {})
{
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                           extra + "\r\n";
    if (!head) {
        response += body;
    }
    return SendAll(fd, response.data(), response.size());
}

// Returns the lowercase hex digest, 32 characters for MD5, or an empty string when the file cannot
// be opened; that empty result is not cached. The lock is released while hashing, so threads may
// hash the same file at once and the last one stores the result.
std::string FileMd5(const std::string& path)
{
    {
        std::lock_guard lock(g_Mutex);
        auto found = g_Md5Cache.find(path);
        if (found != g_Md5Cache.end()) {
            return found->second;
        }
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    std::vector<char> buffer(1 << 20);
    // The last read hits end of file with gcount below the buffer size; that partial block is
    // still hashed before the loop ends.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof(hex), "%02x", digest[i]);
        text += hex;
    }
    std::lock_guard lock(g_Mutex);
    g_Md5Cache[path] = text;
    return text;
}

// A name without '/' keeps serving and generation inside g_Root and excludes subdirectories.
// Rejecting "." and ".." stops a name from naming the root or its parent.
bool SafeName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Dispatches one /_control/ path with its decoded query. It sets status to 200, 400 or 404 and
// returns the text body.
std::string Control(const std::string& path, const std::map<std::string, std::string>& query, int& status)
{
    status = 200;
    auto get = [&](const char* key) -> std::optional<std::string> {
        auto found = query.find(key);
        if (found == query.end()) {
            return std::nullopt;
        }
        return found->second;
    };
    if (path == "/_control/make") {
        const std::string name = get("name").value_or("");
        const long long size = std::atoll(get("size").value_or("-1").c_str());
        if (!SafeName(name) || size < 0) {
            status = 400;
            return "bad name or size\n";
        }
        const std::string file = g_Root + "/" + name;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            std::vector<uint8_t> chunk(1 << 20);
            // Writes in 1 MiB pieces, passing the absolute offset so byte i always equals
            // ByteAt(i). For example, size 2500000 gives pieces of 1048576, 1048576 and 402848
            // bytes.
            for (long long offset = 0; offset < size; offset += static_cast<long long>(chunk.size())) {
                const size_t piece = static_cast<size_t>(std::min<long long>(size - offset, chunk.size()));
                PackageContent::Fill(static_cast<uint64_t>(offset), chunk.data(), piece);
                out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(piece));
            }
        }
        {
            std::lock_guard lock(g_Mutex);
            // The file was rewritten, so a digest cached for its path would be stale.
            g_Md5Cache.erase(file);
        }
        return FileMd5(file);
    }
    if (path == "/_control/fault") {
        Fault fault;
        fault.path = get("path").value_or("");
        fault.method = get("method").value_or("");
        fault.range = get("range").value_or("");
        // Missing numeric parameters take the Fault defaults. Non-numeric text parses as 0 through
        // atoi/atoll, so status=abc adds no status fault.
        fault.times = std::atoi(get("times").value_or("1").c_str());
        fault.status = std::atoi(get("status").value_or("0").c_str());
        fault.reset = std::atoll(get("reset").value_or("-1").c_str());
        fault.truncate = std::atoll(get("truncate").value_or("-1").c_str());
        fault.trickle = std::atoll(get("trickle").value_or("0").c_str());
        fault.length = std::atoll(get("length").value_or("-1").c_str());
        fault.ignoreRange = get("ignorerange").value_or("0") == "1";
        std::lock_guard lock(g_Mutex);
        g_Faults.push_back(fault);
        return "ok\n";
    }
    if (path == "/_control/requests") {
        // The filter is compared with the raw recorded path, so a client's percent-encoding must
        // match exactly.
        const std::optional<std::string> filter = get("path");
        std::string body;
        std::lock_guard lock(g_Mutex);
        for (const RequestRecord& record : g_Requests) {
            if (!filter || record.path == *filter) {
                body += record.method + "\t" + record.path + "\t" + record.range + "\t" + record.acceptEncoding + "\n";
            }
        }
        return body;
    }
    if (path == "/_control/spare") {
        std::lock_guard lock(g_Mutex);
        // The spare socket is bound once to a kernel-chosen loopback port and kept unlistened.
        // Connections to it are refused, yet the port stays reserved for later opening.
        if (g_Spare < 0) {
            g_Spare = BindLoopback(0);
            sockaddr_in address{};
            socklen_t length = sizeof(address);
            getsockname(g_Spare, reinterpret_cast<sockaddr*>(&address), &length);
            g_SparePort = ntohs(address.sin_port);
        }
        // After listen succeeds, the spare port gets its own accept thread and serves exactly like
        // the main port. Later open calls do nothing because g_SpareOpen is set.
        if (get("open") && !g_SpareOpen && listen(g_Spare, 64) == 0) {
            g_SpareOpen = true;
            std::thread(AcceptLoop, g_Spare).detach();
        }
        return std::to_string(g_SparePort);
    }
    if (path == "/_control/clear") {
        std::lock_guard lock(g_Mutex);
        g_Faults.clear();
        g_Requests.clear();
        return "ok\n";
    }
    status = 404;
    return "no such control\n";
}

// Returns a copy of the first matching fault in the order faults were added. A positive count is
// decremented and the fault is erased at zero; a count of zero or below is never decremented, so
// that fault keeps matching.
std::optional<Fault> TakeFault(const RequestRecord& request)
{
    std::lock_guard lock(g_Mutex);
    for (auto it = g_Faults.begin(); it != g_Faults.end(); ++it) {
        if (it->path != request.path || (!it->method.empty() && it->method != request.method) ||
            (!it->range.empty() && request.range.rfind(it->range, 0) != 0)) {
            continue;
        }
        Fault fault = *it;
        if (it->times > 0 && --it->times == 0) {
            g_Faults.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

// SO_LINGER with a zero timeout makes the later close() send a TCP reset instead of a normal FIN.
// Closing is left to Connection.
void ResetConnection(int fd)
{
    linger option{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
}

// Sends [first, first + count) of the file. Returns false when the connection
// must close afterwards.
bool SendBody(int fd, int file, long long first, long long count, const std::optional<Fault>& fault)
{
    // The bytes actually written are the smallest of count, reset and truncate. For example, count
    // 1000 with truncate 300 sends 300 bytes, then returns false, and Connection closes normally.
    long long limit = count;
    if (fault && fault->reset >= 0) {
        limit = std::min(limit, fault->reset);
    }
    if (fault && fault->truncate >= 0) {
        limit = std::min(limit, fault->truncate);
    }
    if (!fault || fault->trickle <= 0) {
        off_t offset = static_cast<off_t>(first);
        long long left = limit;
        while (left > 0) {
            // Sends from the file at most 16 MiB per call; sendfile advances offset itself.
            const ssize_t sent = sendfile(fd, file, &offset, static_cast<size_t>(std::min<long long>(left, 1 << 24)));
            if (sent <= 0) {
                return false;
            }
            left -= sent;
        }
    } else {
        // A slow server: a tenth of the rate every 100 ms until the client goes.
        const long long step = std::max<long long>(1, fault->trickle / 10);
        // Worked example: trickle 5000 gives steps of 500 bytes every 100 ms. A trickle below 10
        // still sends 1 byte per step.
        std::vector<char> buffer(static_cast<size_t>(step));
        long long offset = first;
        const long long end = first + limit;
        while (offset < end) {
            const size_t piece = static_cast<size_t>(std::min(step, end - offset));
            const ssize_t got = pread(file, buffer.data(), piece, static_cast<off_t>(offset));
            if (got <= 0 || !SendAll(fd, buffer.data(), static_cast<size_t>(got))) {
                return false;
            }
            offset += got;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // A reset at or beyond count never triggers, so the full body is sent and the connection stays
    // open. For example, count 1000 with reset 300 sends 300 bytes, waits, and then resets.
    if (fault && fault->reset >= 0 && fault->reset < count) {
        // Lets the client read what was sent: a reset discards unread data.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ResetConnection(fd);
        return false;
    }
    // The connection is kept only when the whole body went out and the length was not scripted.
    // After a wrong Content-Length the client could not find where the next response starts.
    return limit == count && !(fault && fault->length >= 0);
}

// Handles one request; false when the connection is to be closed.
bool Serve(int fd, const std::string& method, const std::string& target,
           const std::map<std::string, std::string>& headers)
{
    // The decoded path picks the route and the file. Only the query is left encoded here, and
    // ParseQuery decodes it.
    const size_t question = target.find('?');
    const std::string path = UrlDecode(target.substr(0, question));
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
    const bool head = method == "HEAD";

    // Control requests are answered before recording and fault lookup, so they never show up in
    // the log and cannot be faulted.
    if (path.rfind("/_control/", 0) == 0) {
        int status = 200;
        const std::string body = Control(path, ParseQuery(query), status);
        return SendText(fd, status, status == 200 ? "OK" : "Error", body, head);
    }

    // Recorded as sent, so tests see how the client encoded it.
    RequestRecord record{method, target.substr(0, question), "", ""};
    if (auto found = headers.find("range"); found != headers.end()) {
        record.range = found->second;
    }
    if (auto found = headers.find("accept-encoding"); found != headers.end()) {
        record.acceptEncoding = found->second;
    }
    {
        std::lock_guard lock(g_Mutex);
        g_Requests.push_back(record);
    }
    const std::optional<Fault> fault = TakeFault(record);
    if (fault && fault->status != 0) {
        // A scripted status carries Connection: close and always ends the connection, whatever the
        // client asked for.
        SendText(fd, fault->status, "Scripted", "scripted failure\n", head, "Connection: close\r\n");
        return false;
    }

    std::string name;
    bool redirect = false;
    if (path.rfind("/software/", 0) == 0) {
        // 10 is the length of "/software/"; the same holds for "/packages/" below, and 7 for
        // "/files/".
        name = path.substr(10);
        redirect = true;
    } else if (path.rfind("/packages/", 0) == 0) {
        // The segment after /packages/ is skipped unchecked, so any digest, right or wrong, serves
        // the file named after it.
        const size_t slash = path.find('/', 10);
        name = slash == std::string::npos ? "" : path.substr(slash + 1);
    } else if (path.rfind("/files/", 0) == 0) {
        name = path.substr(7);
    }
    if (!SafeName(name) || (method != "GET" && method != "HEAD")) {
        return SendText(fd, 404, "Not Found", "not found\n", head);
    }
    const std::string file = g_Root + "/" + name;
    struct stat info;
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return SendText(fd, 404, "Not Found", "not found\n", head);
    }
    if (redirect) {
        // The Location path holds the digest of the file's current bytes, which is cached after
        // the first redirect.
        return SendText(fd, 302, "Found", "", head, "Location: /packages/" + FileMd5(file) + "/" + name + "\r\n");
    }

    const long long size = info.st_size;
    long long first = 0;
    long long last = size - 1;
    bool partial = false;
    if (!record.range.empty() && !(fault && fault->ignoreRange)) {
        long long a = -1, b = -1;
        // An open range such as "bytes=500-" scans one number, leaving b at -1, so it runs to the
        // end. A suffix range such as "bytes=-500" scans a negative start and is ignored, giving
        // the whole file with 200.
        if (std::sscanf(record.range.c_str(), "bytes=%lld-%lld", &a, &b) >= 1 && a >= 0) {
            if (a >= size) {
                return SendText(fd, 416, "Range Not Satisfiable", "", head,
                                "Content-Range: bytes */" + std::to_string(size) + "\r\n");
            }
            first = a;
            // An end below the start or past the file is clamped to the last byte. For example,
            // "bytes=200-5000" on 1000 bytes gives 200-999.
            last = (b >= a && b < size) ? b : size - 1;
            partial = true;
        }
    }
    const long long count = last - first + 1;
    // A scripted length changes only the header. The body sent is min(count, announced), so
    // announcing 500 for 1000 bytes sends 500, and announcing 2000 sends 1000. Either way the
    // connection closes afterwards.
    const long long announced = fault && fault->length >= 0 ? fault->length : count;
    std::string response = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    response += "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                std::to_string(announced) + "\r\n";
    if (partial) {
        response += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                    std::to_string(size) + "\r\n";
    }
    response += "\r\n";
    if (!SendAll(fd, response.data(), response.size())) {
        return false;
    }
    // HEAD ends after the headers, with the same Content-Length and Content-Range a GET would get,
    // and keeps the connection.
    if (head) {
        return true;
    }
    const int handle = open(file.c_str(), O_RDONLY);
    if (handle < 0) {
        return false;
    }
    const bool keep = SendBody(fd, handle, first, std::min(count, announced), fault);
    close(handle);
    return keep;
}

// Reads pipelined requests one after another on one connection. Bytes after a header block stay in
// buffer and start the next request. Each request runs from its own detached thread until Serve or
// the client ends it.
void Connection(int fd)
{
    std::string buffer;
    char chunk[8192];
    for (;;) {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            // A header block over 64 KiB without its blank line ends the connection.
            if (buffer.size() > 65536) {
                close(fd);
                return;
            }
            const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
            if (got <= 0) {
                close(fd);
                return;
            }
            buffer.append(chunk, static_cast<size_t>(got));
        }
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        const size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        char method[16] = {}, target[4096] = {};
        // The widths keep the method within 15 characters and the target within 4095, leaving room
        // for the terminators in the arrays. A shorter request line closes the connection.
        if (std::sscanf(requestLine.c_str(), "%15s %4095s", method, target) != 2) {
            close(fd);
            return;
        }
        std::map<std::string, std::string> headers;
        size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (position < head.size()) {
            size_t next = head.find("\r\n", position);
            if (next == std::string::npos) {
                next = head.size();
            }
            const std::string line = head.substr(position, next - position);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t valueStart = colon + 1;
                while (valueStart < line.size() && line[valueStart] == ' ') {
                    ++valueStart;
                }
                // Header names are lowercased for lookup, so Serve finds "range" and
                // "accept-encoding" whatever case the client used. A repeated header keeps its
                // last value.
                headers[Lower(line.substr(0, colon))] = line.substr(valueStart);
            }
            position = next + 2;
        }
        // The operator[] lookup inserts an empty "connection" entry when the header is absent. The
        // erase below removes it either way before Serve sees the headers.
        const bool closeAfter = Lower(headers["connection"]) == "close";
        headers.erase("connection");
        if (!Serve(fd, method, target, headers) || closeAfter) {
            break;
        }
    }
    close(fd);
}

// Returns a bound but unlistened socket, or -1 when bind fails. Port 0 lets the kernel choose, and
// callers read the chosen port back with getsockname.
int BindLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Accept errors are retried without end. TCP_NODELAY lets header writes and each trickle piece go
// out at once instead of waiting to coalesce.
void AcceptLoop(int listener)
{
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        const int noDelay = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
        std::thread(Connection, fd).detach();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string portFile;
    // Arguments are read in key/value pairs. Unknown keys are skipped, and a trailing key without
    // a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--root") {
            g_Root = argv[i + 1];
        } else if (key == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (key == "--port-file") {
            portFile = argv[i + 1];
        }
    }
    if (g_Root.empty()) {
        std::fprintf(stderr, "usage: %s --root DIR [--port N] [--port-file FILE]\n", argv[0]);
        return 2;
    }
    // The result is unchecked, so an existing root directory is fine.
    mkdir(g_Root.c_str(), 0755);
    // sendfile has no MSG_NOSIGNAL flag, so a client closing mid-body would otherwise kill the
    // process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = BindLoopback(port);
    if (listener < 0 || listen(listener, 64) != 0) {
        std::perror("bind");
        return 1;
    }
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // With --port 0 the kernel picked the port; this reads it back so it can be printed and
    // written out.
    port = ntohs(address.sin_port);
    std::printf("package-server on http://127.0.0.1:%d/ serving %s\n", port, g_Root.c_str());
    std::fflush(stdout);
    if (!portFile.empty()) {
        // Writing to a temporary name and then renaming means a reader polling for portFile never
        // sees a half-written number.
        const std::string temporary = portFile + ".tmp";
        if (FILE* out = std::fopen(temporary.c_str(), "w")) {
            std::fprintf(out, "%d\n", port);
            std::fclose(out);
            std::rename(temporary.c_str(), portFile.c_str());
        }
    }

    // The main thread becomes the accept loop and never returns.
    AcceptLoop(listener);
}
