/*
 * Gives tests the package server's base address from the fixture's port file, drives its control
 * addresses (generated packages, faults, the request log) with plain GETs, and places files
 * directly in the folder the server serves. Request logs come back as tab-separated lines of four
 * fields, which Requests parses and filters by method. UniquePackageName derives names from the
 * running gtest test, so tests sharing the one server do not collide.
 */
#include "support/package_server_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "support/loopback_request.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "utils/file_system.h"
#include "utils/strings.h"

namespace QuillonTest {

namespace {

// The fixture's state folder beside the build's bin/.
constexpr const char* kFixture = "download-server";

// The file of the server's folder that it serves under name; the folder is
// made when missing.
std::wstring ServedFile(const std::string& name)
{
    // The served folder is <bin>/../download-server/root; it is created on each call, so
    // publishing works before the server has made it.
    const std::wstring root = BinDir() + L"/../" + Utils::ToWide(kFixture, Utils::kCodePageUtf8) + L"/root";
    Utils::CreateDirectories(root);
    return root + L"/" + Utils::ToWide(name, Utils::kCodePageUtf8);
}

}  // namespace

// With no port file the port is 0, Ok() is false, and every control call fails and returns "".
PackageServer::PackageServer() : m_Port(FixturePort(kFixture)) {}

std::string PackageServer::Base() const
{
    return "http://127.0.0.1:" + std::to_string(m_Port);
}

std::wstring PackageServer::Url(const std::string& path) const
{
    // The URL is widened as UTF-8, so non-ASCII package names keep their bytes.
    return Utils::ToWide(Base() + path, Utils::kCodePageUtf8);
}

std::string PackageServer::Get(const std::string& pathAndQuery) const
{
    return LoopbackGet(Base() + pathAndQuery);
}

std::string PackageServer::MakePackage(const std::string& name, long long size) const
{
    // The name is escaped for the query; the body is whatever the server answers, or "" when the
    // request fails.
    return Get("/_control/make?name=" + QueryEscape(name) + "&size=" + std::to_string(size));
}

bool PackageServer::Publish(const std::string& name, const std::wstring& file) const
{
    return static_cast<bool>(Utils::CopyFileTo(file, ServedFile(name), false));
}

bool PackageServer::PublishBytes(const std::string& name, const std::string& bytes) const
{
    Utils::UniqueFile out = Utils::OpenFile(ServedFile(name), L"wb");
    if (!out) {
        return false;
    }
    // A short write and a failed close both count: the file is reported written only when every
    // byte went out and closing succeeded.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    return Utils::CloseFile(out) && written;
}

void PackageServer::AddFault(const std::string& path, const std::string& query) const
{
    // The server answers "ok\n" on success; EXPECT rather than ASSERT lets the test go on after a
    // rejected fault.
    EXPECT_EQ(Get("/_control/fault?path=" + QueryEscape(path) + "&" + query), "ok\n");
}

std::vector<SeenRequest> PackageServer::Requests(const std::string& path) const
{
    std::vector<SeenRequest> requests;
    // Each line holds method, path, Range and Accept-Encoding; fields a line lacks come back
    // empty.
    for (const std::string& line : SplitLines(Get("/_control/requests?path=" + QueryEscape(path)))) {
        const std::vector<std::string> fields = TabFields(line, 4);
        requests.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return requests;
}

std::vector<SeenRequest> PackageServer::Requests(const std::string& path, const std::string& method) const
{
    std::vector<SeenRequest> chosen;
    for (const SeenRequest& request : Requests(path)) {
        if (request.method == method) {
            chosen.push_back(request);
        }
    }
    return chosen;
}

std::vector<std::string> Ranges(const std::vector<SeenRequest>& requests)
{
    std::vector<std::string> ranges;
    for (const SeenRequest& request : requests) {
        ranges.push_back(request.range);
    }
    return ranges;
}

std::string UniquePackageName(const std::string& suffix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        // Anything not a letter or digit becomes '_': suite "Download" and test "Resume/2" give
        // "Download_Resume_2.exe".
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name + suffix;
}

}  // namespace QuillonTest
