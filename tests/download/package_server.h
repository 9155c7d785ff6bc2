// The tests' view of the loopback package server started by the ctest
// fixture: addresses, generated packages, scripted faults and the requests the
// server saw.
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

    std::string Base() const;                         // "http://127.0.0.1:<port>"
    std::wstring Url(const std::string& path) const;  // Base() + path, wide
    // Makes a generated package of size bytes under name; returns its md5.
    std::string MakePackage(const std::string& name, long long size) const;
    // Adds a fault: query is the fault's parameters after "path=...&", e.g. "status=404&times=-1".
    void AddFault(const std::string& path, const std::string& query) const;
    std::vector<SeenRequest> Requests(const std::string& path) const;

    // A plain GET on the control addresses; the body, or "" on failure.
    std::string Get(const std::string& pathAndQuery) const;

private:
    int m_Port = 0;
};

// A plain GET straight to a loopback address (never through a proxy); the
// body, or "" on failure.
std::string LoopbackGet(const std::string& url);

// A package name unique to the running test case.
std::string UniquePackageName(const std::string& suffix = ".exe");

}  // namespace QuillonTest
