// Real certificate checks of every kind of transfer, against HTTPS servers on
// loopback with certificates made for the run by make-test-certificates.sh.
// Native only: Wine's Schannel accepts certificates Windows would refuse, so
// there the options are checked instead (tls_options_test.cpp).
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "analytics/sdk/batch_sender.h"
#include "download/downloader.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "utils/strings.h"

#ifndef QUILLON_MAKE_TEST_CERTIFICATES
#error "QUILLON_MAKE_TEST_CERTIFICATES names the script that makes the certificates"
#endif

namespace {

using QuillonTest::EventRecorder;
using QuillonTest::TempDir;

// Above the downloaders' smallest usable length.
const std::string& PackageBytes()
{
    // Built once on first call and shared by the server's handler and the comparison in Download.
    // Each byte depends on its position, e.g. i = 7 gives (917 + 1) & 0xff = 150.
    static const std::string bytes = [] {
        std::string text(2 * 1048576 + 17, '\0');
        for (size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
        }
        return text;
    }();
    return bytes;
}

// An HTTPS server on 127.0.0.1 showing one certificate: the package at
// /package.exe (HEAD and ranges as httplib answers them) and a collector at
// /collect that takes any post.
class LoopbackHttpsServer {
public:
    // httplib::SSLServer loads the certificate and key from these paths. If that fails, is_valid()
    // is false and the constructor returns with m_Port still 0, so Ok() is false and the fixture's
    // SetUp fails the test instead of a transfer hanging.
    LoopbackHttpsServer(const std::string& certificate, const std::string& key)
        : m_Server(certificate.c_str(), key.c_str())
    {
        // httplib calls the logger once for each request it handled, which only happens after the
        // TLS handshake succeeded. Counting there is how Requests() tells a refused client from
        // one whose request arrived.
        m_Server.set_logger([this](const httplib::Request&, const httplib::Response&) { ++m_Requests; });
        m_Server.Get("/package.exe", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(PackageBytes(), "application/octet-stream");
        });
        m_Server.Post("/collect", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        if (!m_Server.is_valid()) {
            return;
        }
        // Asks the system for a free port on loopback; a result of zero or less means binding
        // failed and the server is left unstarted.
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        if (m_Port <= 0) {
            return;
        }
        // listen_after_bind blocks until stop(), so it runs on its own thread while the
        // constructor waits for it to report running.
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // A server that never comes up fails the requests, not the wait.
        QuillonTest::WaitUntil([this] { return m_Server.is_running(); }, std::chrono::seconds(30),
                               std::chrono::milliseconds(5));
    }
    // stop() must come first because the listening thread only returns after it. The joinable
    // check covers a constructor that returned early without starting the thread.
    ~LoopbackHttpsServer()
    {
        m_Server.stop();
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // A port is only set after the certificate loaded and binding succeeded, so this covers both
    // failures.
    bool Ok() const { return m_Port > 0; }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_Port) + path; }
    // HTTP requests that got past the handshake, since the last Reset.
    int Requests() const { return m_Requests; }
    void Reset() { m_Requests = 0; }

private:
    httplib::SSLServer m_Server;
    int m_Port = 0;
    // Atomic because the logger runs on the server's worker threads while the test thread reads
    // and resets the count.
    std::atomic<int> m_Requests{0};
    std::thread m_Thread;
};

std::string Narrow(const std::wstring& path)
{
    return Utils::WideToUtf8(path);
}

// Runs one kind of transfer against server with tls; true when it was
// accepted and delivered what the server holds.
using Transfer = std::function<bool(const LoopbackHttpsServer& server, const Utils::TlsOptions& tls)>;

// Runs one downloader of the given type to completion into a fresh folder and reports whether it
// both ended in DownloadSuccess and left a file equal to PackageBytes().
bool Download(int type, const LoopbackHttpsServer& server, const Utils::TlsOptions& tls)
{
    TempDir dir;
    const std::wstring destination = dir / L"package.exe";
    EventRecorder events;
    DownloadOptions options;
    options.type = type;
    options.proxy = DownloadOptions::kDirectProxy;
    options.tls = tls;
    const auto downloader =
        CreateDownloader(options, events.Callback(), Utils::Utf8ToWide(server.Url("/package.exe")), destination);
    downloader->Start();
    // EXPECT rather than ASSERT, because ASSERT_* can only be used in functions returning void.
    EXPECT_TRUE(events.WaitForEnds(1));
    const bool success = events.Last().code == EventCode::DownloadSuccess;
    const std::string bytes = QuillonTest::ReadFileBytes(destination);
    // A refused download that still left the full package, or a success with wrong bytes, fails
    // here. Either way, the function returns false.
    EXPECT_EQ(success, bytes == PackageBytes()) << "a finished download holds the package, a refused one nothing";
    return success && bytes == PackageBytes();
}

// Sends one small batch through BatchSender; only SendOutcome::Accepted counts as accepted.
bool Post(const LoopbackHttpsServer& server, const Utils::TlsOptions& tls)
{
    usage_analytics::BatchSender sender(server.Url("/collect"), tls);
    return sender.Send(R"([{"event":"probe"}])") == usage_analytics::SendOutcome::Accepted;
}

class CertificateChecks : public ::testing::Test {
protected:
    // Runs once for the whole suite, since the certificates come from a shell script. If the
    // script fails, the ASSERT only leaves this function, so the servers stay null and SetUp fails
    // every test.
    static void SetUpTestSuite()
    {
        s_Material = std::make_unique<TempDir>();
        // The script and the folder are each passed inside single quotes, so spaces in either path
        // reach sh as one argument.
        const std::string command =
            std::string("sh '") + QUILLON_MAKE_TEST_CERTIFICATES + "' '" + Narrow(s_Material->Path()) + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        s_Loopback = std::make_unique<LoopbackHttpsServer>(Material(L"loopback.pem"), Material(L"loopback.key"));
        s_Elsewhere = std::make_unique<LoopbackHttpsServer>(Material(L"elsewhere.pem"), Material(L"elsewhere.key"));
    }
    static void TearDownTestSuite()
    {
        // The servers are stopped before the folder holding their certificate files is removed.
        s_Loopback.reset();
        s_Elsewhere.reset();
        s_Material.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_Loopback && s_Loopback->Ok()) << "no HTTPS server for 127.0.0.1";
        ASSERT_TRUE(s_Elsewhere && s_Elsewhere->Ok()) << "no HTTPS server for another name";
    }

    static std::string Material(const std::wstring& name) { return Narrow(*s_Material / name); }

    // Every case for one kind of transfer.
    static void CheckTransfer(const Transfer& transfer)
    {
        enum class Shows { Loopback, Elsewhere };
        // Each row picks the server, the authority file (null leaves caFile unset), the verify
        // flag and the expected outcome. The last row shows that verify=false drops both the chain
        // check and the name check.
        const struct {
            const char* name;
            Shows server;
            const wchar_t* trusted;  // the authority file given; null for the system's
            bool verify;
            bool accepted;
        } cases[] = {
            {"trusted authority, certificate for 127.0.0.1", Shows::Loopback, L"test-ca.pem", true, true},
            {"an authority that did not sign it", Shows::Loopback, L"other-ca.pem", true, false},
            {"the system's authorities", Shows::Loopback, nullptr, true, false},
            {"trusted authority, certificate for another name", Shows::Elsewhere, L"test-ca.pem", true, false},
            {"TlsVerify=false: untrusted and for another name", Shows::Elsewhere, L"other-ca.pem", false, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            LoopbackHttpsServer& server = c.server == Shows::Loopback ? *s_Loopback : *s_Elsewhere;
            // The servers are shared by every case and test, so the count is cleared before each
            // case.
            server.Reset();
            Utils::TlsOptions tls;
            tls.verify = c.verify;
            if (c.trusted != nullptr) {
                tls.caFile = Material(c.trusted);
            }
            // For a refused case, a zero count proves the transfer stopped at the handshake and
            // never sent an HTTP request.
            EXPECT_EQ(transfer(server, tls), c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(server.Requests(), 0) << "nothing may reach a server that failed the checks";
            } else {
                EXPECT_GT(server.Requests(), 0);
            }
        }
    }

    // Static so the certificates and the two servers are made once and shared by all three tests.
    static std::unique_ptr<TempDir> s_Material;
    static std::unique_ptr<LoopbackHttpsServer> s_Loopback;
    static std::unique_ptr<LoopbackHttpsServer> s_Elsewhere;
};

std::unique_ptr<TempDir> CertificateChecks::s_Material;
std::unique_ptr<LoopbackHttpsServer> CertificateChecks::s_Loopback;
std::unique_ptr<LoopbackHttpsServer> CertificateChecks::s_Elsewhere;

TEST_F(CertificateChecks, SingleConnectionDownloader)
{
    CheckTransfer(
        [](const LoopbackHttpsServer& server, const Utils::TlsOptions& tls) { return Download(1, server, tls); });
}

TEST_F(CertificateChecks, SegmentedDownloader)
{
    CheckTransfer(
        [](const LoopbackHttpsServer& server, const Utils::TlsOptions& tls) { return Download(3, server, tls); });
}

TEST_F(CertificateChecks, AnalyticsSender)
{
    // Post already has the Transfer signature, so it is passed directly.
    CheckTransfer(Post);
}

}  // namespace
