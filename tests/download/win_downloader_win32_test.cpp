/*
 * Tests CWinDownloader in three ways. One test covers its static URL encoding and one its bind
 * callback on its own; two more make whole runs against the package server fixture, whose events
 * carry the text URLDownloadToFile. Events reach an EventRecorder and are compared in order by
 * code, value and text. The failure test points the downloader at the fixture's spare port, which
 * refuses connections until a control request opens it, so the same object first fails and then
 * succeeds on a second Start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "download/win_downloader_win32.h"
#include "package_content.h"
#include "support/event_recorder.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/strings.h"

namespace {

using QuillonTest::EventRecorder;
using QuillonTest::PackageServer;
using QuillonTest::ReadFileBytes;
using QuillonTest::SeenRequest;
using QuillonTest::TempDir;

// A space becomes "+", an existing escape such as %41 is kept, and every byte outside printable
// ASCII becomes %XX. For example, a tab gives %09, and ü becomes its two UTF-8 bytes %C3%BC.
TEST(WinDownloaderEncoding, PercentEncodesAllButPrintableAscii)
{
    const struct {
        const wchar_t* url;
        const wchar_t* encoded;
    } cases[] = {
        {L"http://h/a b/c.exe?x=1&y=%41", L"http://h/a+b/c.exe?x=1&y=%41"},
        {L"http://h/\u6570\u636e.exe", L"http://h/%E6%95%B0%E6%8D%AE.exe"},
        {L"http://h/\u00fc\t", L"http://h/%C3%BC%09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CWinDownloader::PercentEncodeUrl(c.url), c.encoded);
    }
}

// A maximum of 0 produces no event, and 1 of 4 produces 0.25. GetBindInfo returns E_NOTIMPL yet
// still fills in the UTF-8 code page. After Abort, OnProgress returns E_ABORT, which cancels a
// URLMon binding, and it records nothing more.
TEST(WinDownloaderBindCallback, ProgressIsAFractionAndAnAbortCancels)
{
    EventRecorder events;
    CWinDownloader::CBindCallback bind;
    bind.SetCallback(events.Callback());
    EXPECT_EQ(bind.OnProgress(5, 0, BINDSTATUS_DOWNLOADINGDATA, L""), S_OK);
    EXPECT_TRUE(events.Events().empty()) << "no maximum, no notification";
    EXPECT_EQ(bind.OnProgress(1, 4, BINDSTATUS_DOWNLOADINGDATA, L""), S_OK);
    EXPECT_EQ(bind.QueryInterface(IID_IUnknown, nullptr), E_NOTIMPL);
    BINDINFO info{};
    // The caller sets cbSize before GetBindInfo, as with a real binding.
    info.cbSize = sizeof(info);
    DWORD flags = 0;
    EXPECT_EQ(bind.GetBindInfo(&flags, &info), E_NOTIMPL);
    EXPECT_EQ(info.dwCodePage, static_cast<UINT>(CP_UTF8));
    bind.Abort();
    EXPECT_EQ(bind.OnProgress(2, 4, BINDSTATUS_DOWNLOADINGDATA, L""), E_ABORT);
    const auto recorded = events.Events();
    // Only the 1-of-4 call produced an event; the call with no maximum and the call after the
    // abort added none.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].code, EventCode::DownloadProgress);
    EXPECT_EQ(recorded[0].value, 0.25);
}

class WinDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    PackageServer server;
    TempDir dir;
    EventRecorder events;
    // Built from dir, which is declared above it; members are initialized in declaration order.
    std::wstring destination = dir / L"__Package_Quillon.exe";
};

TEST_F(WinDownloaderTest, DownloadsAnEncodedAddress)
{
    // A space and non-ASCII characters: sent as "+" and UTF-8 escapes.
    const std::string name = QuillonTest::UniquePackageName("\xE6\x95\xB0 \xE6\x8D\xAE.exe");
    // One mebibyte plus 3 bytes, so the size is not a round number.
    const long long size = 1048576 + 3;
    server.MakePackage("" + std::string(name), size);
    CWinDownloader downloader(events.Callback(), server.Url("/files/" + name), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));
    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadUnverified,
                                                      EventCode::DownloadSuccess}));
    EXPECT_EQ(events.Events().front().value, 1.0);
    EXPECT_EQ(events.Last().text, L"URLDownloadToFile");
    for (double value : events.Progress()) {
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 1.0);
    }
    const std::string bytes = ReadFileBytes(destination);
    ASSERT_EQ(static_cast<long long>(bytes.size()), size);
    EXPECT_EQ(PackageContent::FirstDifference(bytes), std::string::npos);

    // The name part replaced is 7 bytes: two 3-byte UTF-8 sequences around a space. The fixture
    // must have seen exactly one GET on the encoded path.
    std::string raw = name;
    raw.replace(raw.find("\xE6\x95\xB0 \xE6\x8D\xAE"), 7, "%E6%95%B0+%E6%8D%AE");
    EXPECT_EQ(server.Requests("/files/" + raw, "GET").size(), 1u);
}

TEST_F(WinDownloaderTest, FailsAfterThreeTriesAndAStartAfterTheFailureRunsAgain)
{
    const std::string name = QuillonTest::UniquePackageName();
    server.MakePackage(name, 4096);
    // The server's spare port refuses connections until it is opened. (Wine
    // stores an error status's body as the file and stalls on a reset, so a
    // refused connection is the failure it reports.)
    const std::string spare = server.Get("/_control/spare");
    // An empty answer means the control request itself failed.
    ASSERT_FALSE(spare.empty());
    const std::wstring url = Utils::ToWide("http://127.0.0.1:" + spare + "/files/" + name, Utils::kCodePageUtf8);

    // Atomic because onEvent is called on the downloader's thread while the test thread reads it.
    std::atomic<long long> failedAfterMs{0};
    const auto started = std::chrono::steady_clock::now();
    events.onEvent = [&](const QuillonTest::DownloadEvent& event) {
        if (event.code == EventCode::DownloadFail) {
            failedAfterMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                    .count();
        }
    };
    CWinDownloader downloader(events.Callback(), url, destination);
    downloader.Start();
    downloader.Start();  // a run is going on: nothing more
    ASSERT_TRUE(events.WaitForEnds(1));
    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadFail}));
    EXPECT_LT(events.Last().value, 0.0) << "a failing result code";
    // Three failed calls, each followed by a one-second pause, take about 3000 ms before
    // DownloadFail. The check below leaves 100 ms of timer slack.
    EXPECT_EQ(events.Last().text, L"URLDownloadToFile");
    // Each failed call is followed by a one-second pause.
    EXPECT_GE(failedAfterMs.load(), 2900);

    // The user's retry once the server answers: a new run with the same
    // notifications.
    EXPECT_EQ(server.Get("/_control/spare?open=1"), spare);
    // Start after a finished run begins a new run. WaitForEnds(2) counts ending events over both
    // runs.
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(2));
    EXPECT_EQ(events.Codes(),
              (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadFail, EventCode::DownloadStart,
                                      EventCode::DownloadUnverified, EventCode::DownloadSuccess}));
    const std::string bytes = ReadFileBytes(destination);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(PackageContent::FirstDifference(bytes), std::string::npos);
}

}  // namespace
