// The tests' view of the loopback package server started by the ctest
// fixture: addresses, generated and published packages, scripted faults and
// the requests the server saw.
#pragma once

#include <string>
#include <vector>

namespace QuillonTest {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string range;           // the Range header, empty when none
    std::string acceptEncoding;  // the Accept-Encoding header, empty when none
};

class PackageServer {
public:
    // Reads the port the fixture recorded; Ok() is false when there is none.
    PackageServer();
    bool Ok() const { return m_Port > 0; }

    int Port() const { return m_Port; }
    std::string Base() const;                         // "http://127.0.0.1:<port>"
    std::wstring Url(const std::string& path) const;  // Base() + path, wide
    // Makes a generated package of size bytes under name; returns its md5.
    std::string MakePackage(const std::string& name, long long size) const;
    // Puts a copy of file in the server's folder under name (served at
    // /files/<name>, and at /software/<name> through the redirect); false
    // when it cannot.
    bool Publish(const std::string& name, const std::wstring& file) const;
    // The same for a file of these bytes.
    bool PublishBytes(const std::string& name, const std::string& bytes) const;
    // Adds a fault: query is the fault's parameters after "path=...&", e.g. "status=404&times=-1".
    void AddFault(const std::string& path, const std::string& query) const;
    std::vector<SeenRequest> Requests(const std::string& path) const;
    // Those of one method ("GET", "HEAD").
    std::vector<SeenRequest> Requests(const std::string& path, const std::string& method) const;

    // A plain GET on the control addresses; the body, or "" on failure.
    std::string Get(const std::string& pathAndQuery) const;

private:
    int m_Port = 0;
};

// The Range headers of requests, in order.
std::vector<std::string> Ranges(const std::vector<SeenRequest>& requests);

// A package name unique to the running test case.
std::string UniquePackageName(const std::string& suffix = ".exe");

}  // namespace QuillonTest
