// Plain requests to the loopback servers the ctest fixtures start (package
// server, proxy, collector), and the ports those fixtures record.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace QuillonTest {

// A GET, or an empty POST, straight to a loopback address (never through a
// proxy), given at most timeoutSeconds (0: as long as it takes); the body, or
// nothing when the request failed or was answered with an error status.
std::optional<std::string> LoopbackRequest(const std::string& url, bool post = false, long timeoutSeconds = 0);

// A GET straight to a loopback address, as long as it takes; the body, or ""
// on failure.
std::string LoopbackGet(const std::string& url);

// The port a fixture recorded in its state folder beside the build's bin/
// (bin/../fixture/file); 0 when there is none.
int FixturePort(const std::string& fixture, const std::string& file = "port");
// The same from the file at path.
int ReadPortFile(const std::wstring& path);

// text escaped for a query value.
std::string QueryEscape(const std::string& text);

// The first count tab-separated fields of line; those it lacks are empty.
std::vector<std::string> TabFields(const std::string& line, size_t count);

}  // namespace QuillonTest
