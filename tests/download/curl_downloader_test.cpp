#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "download/curl_client.h"
#include "download/curl_downloader.h"
#include "download/failure_report.h"
#include "package_content.h"
#include "support/event_recorder.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"

namespace {

using QuillonTest::EventRecorder;
using QuillonTest::PackageServer;
using QuillonTest::ReadFileBytes;
using QuillonTest::SeenRequest;
using QuillonTest::TempDir;

const std::string kWrongMd5 = "00000000000000000000000000000000";

void ExpectPackage(const std::wstring& path, long long size)
{
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(static_cast<long long>(bytes.size()), size);
    EXPECT_EQ(PackageContent::FirstDifference(bytes), std::string::npos);
}

class CurlDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    PackageServer server;
    TempDir dir;
    EventRecorder events;
    std::wstring destination = dir / L"__Package_Quillon.exe";
};

TEST_F(CurlDownloaderTest, DownloadsThroughTheRedirectWithProgressAndTheDigestChecked)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 2 * 1048576 + 12345;
    const std::string md5 = server.MakePackage(name, size);
    ASSERT_EQ(md5.size(), 32u);
    const std::string final = "/packages/" + md5 + "/" + name;
    // Slow enough for the once-a-second progress to be seen.
    server.AddFault(final, "method=GET&trickle=1048576");
    dir.WriteFile(L"__Package_Quillon.exe", "an older package");

    CCurlDownloader downloader(events.Callback(), server.Url("/software/" + name), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));

    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadSuccess}));
    EXPECT_EQ(events.Events().front().value, 1.0);
    EXPECT_EQ(events.Last().text, L"LibCurl");
    const std::vector<double> progress = events.Progress();
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], 0.0);
        EXPECT_LE(progress[i], 1.0);
        if (i > 0) {
            EXPECT_GE(progress[i], progress[i - 1]);
        }
    }
    ExpectPackage(destination, size);
    EXPECT_FALSE(Utils::FileExists(destination + L".part"));

    const std::vector<SeenRequest> gets = server.Requests(final, "GET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, "");
    // The body is stored as received: no encoding may be asked for.
    EXPECT_EQ(gets[0].acceptEncoding, "");
    EXPECT_FALSE(server.Requests("/software/" + name, "HEAD").empty());
}

TEST_F(CurlDownloaderTest, ResumesFromThePartFileAfterABrokenTransfer)
{
    const struct {
        const char* fault;
    } cases[] = {{"reset=1048576"}, {"truncate=1048576"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string name = QuillonTest::UniquePackageName(std::string("_") + c.fault[0] + ".exe");
        const long long size = 3 * 1048576 + 7;
        const std::string md5 = server.MakePackage(name, size);
        const std::string path = "/packages/" + md5 + "/" + name;
        server.AddFault(path, std::string("method=GET&") + c.fault);

        EventRecorder recorder;
        CCurlDownloader downloader(recorder.Callback(), server.Url(path), destination);
        downloader.Start();
        ASSERT_TRUE(recorder.WaitForEnds(1));
        EXPECT_EQ(recorder.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadSuccess}));
        ExpectPackage(destination, size);

        const std::vector<SeenRequest> gets = server.Requests(path, "GET");
        ASSERT_EQ(gets.size(), 2u);
        EXPECT_EQ(gets[0].range, "");
        EXPECT_EQ(gets[1].range, "bytes=1048576-");
    }
}

TEST_F(CurlDownloaderTest, FailsAfterTheBudgetWithTheLastCodeAndLeavesTheDestination)
{
    const struct {
        const char* label;
        long long size;
        const char* fault;  // on GET of the final address
        double code;
        size_t gets;
    } cases[] = {
        // Refused before any transfer: 6 attempts of three probes each.
        {"below 1 MiB", 1048575, nullptr, -998, 0},
        {"status 404", 1048576, "status=404&times=-1", 22, 6},
        {"short body", 2 * 1048576, "truncate=1000&times=-1", 18, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = QuillonTest::UniquePackageName(std::string("_") + std::to_string(c.gets) + ".exe");
        const std::string md5 = server.MakePackage(name, c.size);
        const std::string path = "/packages/" + md5 + "/" + name;
        if (c.fault != nullptr) {
            server.AddFault(path, std::string("method=GET&") + c.fault);
        }
        dir.WriteFile(L"__Package_Quillon.exe", "an older package");

        EventRecorder recorder;
        CCurlDownloader downloader(recorder.Callback(), server.Url(path), destination);
        downloader.Start();
        ASSERT_TRUE(recorder.WaitForEnds(1));
        EXPECT_EQ(recorder.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadFail}));
        EXPECT_EQ(recorder.Last().value, c.code);
        EXPECT_EQ(recorder.Last().text, L"LibCurl");
        EXPECT_EQ(ReadFileBytes(destination), "an older package");

        const std::vector<SeenRequest> gets = server.Requests(path, "GET");
        ASSERT_EQ(gets.size(), c.gets);
        if (c.gets == 0) {
            EXPECT_EQ(server.Requests(path, "HEAD").size(), 18u);
        }
        if (c.code == 18) {
            // Every attempt continues where the previous one stopped.
            for (size_t i = 1; i < gets.size(); ++i) {
                EXPECT_EQ(gets[i].range, "bytes=" + std::to_string(1000 * i) + "-");
            }
        }
    }
}

// A server that keeps the connection open but (almost) stops sending: each
// attempt is abandoned once it stays below the low-speed limit, and the run
// ends in a failure instead of waiting for ever.
TEST_F(CurlDownloaderTest, AStalledServerEndsInAFailure)
{
    CurlClient::SetLowSpeedLimit(1024, 1);  // 1 KiB/s for a second, not a minute
    const std::string name = QuillonTest::UniquePackageName();
    const std::string md5 = server.MakePackage(name, 2 * 1048576);
    const std::string path = "/packages/" + md5 + "/" + name;
    server.AddFault(path, "method=GET&trickle=100&times=-1");
    EventRecorder recorder;
    {
        CCurlDownloader downloader(recorder.Callback(), server.Url(path), destination);
        downloader.Start();
        ASSERT_TRUE(recorder.WaitForEnds(1));
    }
    CurlClient::SetLowSpeedLimit(1024, 60);
    EXPECT_EQ(recorder.Codes().back(), EventCode::DownloadFail);
    EXPECT_EQ(recorder.Last().value, 28);  // CURLE_OPERATION_TIMEDOUT
    EXPECT_FALSE(Utils::FileExists(destination));
}

// The first transfer breaks off half-way; from then on the server answers
// every range request with the whole file. Resuming cannot work there: the
// file starts over and the download completes.
TEST_F(CurlDownloaderTest, AServerThatIgnoresRangesGetsTheFileStartedOver)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 2 * 1048576;
    const std::string md5 = server.MakePackage(name, size);
    const std::string path = "/packages/" + md5 + "/" + name;
    server.AddFault(path, "method=GET&reset=1048576&times=1");
    server.AddFault(path, "method=GET&ignorerange=1&times=-1");
    EventRecorder recorder;
    CCurlDownloader downloader(recorder.Callback(), server.Url(path), destination);
    downloader.Start();
    ASSERT_TRUE(recorder.WaitForEnds(1));
    EXPECT_EQ(recorder.Codes().back(), EventCode::DownloadSuccess);
    ExpectPackage(destination, size);
}

// A destination folder named in characters outside the ANSI code page: the
// part file, its size for resuming, its removal when starting over, the move
// into place and the digest check all reach the file by its wide path.
TEST_F(CurlDownloaderTest, DownloadsAndChecksTheDigestInAFolderOutsideTheAnsiCodePage)
{
    const std::wstring outside = QuillonTest::kNameOutsideAnsi;
    ASSERT_TRUE(Utils::MakeDirectory(dir / outside));
    const std::wstring target = dir / (outside + L"/__Package_Quillon.exe");
    const long long size = 2 * 1048576 + 4321;
    const struct {
        const char* label;
        bool digestMatches;
        std::vector<const char*> faults;  // on GET of the digest's address
        std::vector<EventCode> codes;
        std::vector<std::string> ranges;  // of the GETs, in order
    } cases[] = {
        {"through the redirect", true, {}, {EventCode::DownloadStart, EventCode::DownloadSuccess}, {""}},
        {"resumed from the part file",
         true,
         {"reset=1048576"},
         {EventCode::DownloadStart, EventCode::DownloadSuccess},
         {"", "bytes=1048576-"}},
        {"started over where ranges are ignored",
         true,
         {"reset=1048576&times=1", "ignorerange=1&times=-1"},
         {EventCode::DownloadStart, EventCode::DownloadSuccess},
         {"", "bytes=1048576-", ""}},
        {"digest mismatch",
         false,
         {},
         {EventCode::DownloadStart, EventCode::DownloadNote, EventCode::DownloadRetry},
         {""}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = QuillonTest::UniquePackageName(std::to_string(index++) + ".exe");
        const std::string md5 = server.MakePackage(name, size);
        ASSERT_EQ(md5.size(), 32u);
        const std::string final = "/packages/" + (c.digestMatches ? md5 : kWrongMd5) + "/" + name;
        for (const char* fault : c.faults) {
            server.AddFault(final, std::string("method=GET&") + fault);
        }
        dir.WriteFile(outside + L"/__Package_Quillon.exe", "an older package");
        ASSERT_TRUE(Utils::FileExists(target));

        EventRecorder recorder;
        CCurlDownloader downloader(recorder.Callback(), server.Url(c.digestMatches ? "/software/" + name : final),
                                   target);
        downloader.Start();
        ASSERT_TRUE(recorder.WaitForEnds(1));
        EXPECT_EQ(recorder.Codes(), c.codes);
        std::vector<std::string> ranges;
        for (const SeenRequest& get : server.Requests(final, "GET")) {
            ranges.push_back(get.range);
        }
        EXPECT_EQ(ranges, c.ranges);
        if (c.digestMatches) {
            ExpectPackage(target, size);
        } else {
            EXPECT_EQ(recorder.FirstText(EventCode::DownloadNote), L"curl文件md5校验失败");
        }
        EXPECT_FALSE(Utils::PathExists(target + L".part"));
    }
}

std::mutex g_ReasonsMutex;
std::vector<std::wstring> g_Reasons;

TEST_F(CurlDownloaderTest, BadStatusOnTheFirstProbeIsReportedAndTheSecondProbeServes)
{
    SetDownloadFailureReporter(
        [](const std::wstring& event, const std::wstring& reason, const std::wstring& key, const std::wstring& value) {
            std::lock_guard lock(g_ReasonsMutex);
            g_Reasons.push_back(event + L"|" + reason + L"|" + key + L"=" + value);
        });
    const std::string name = QuillonTest::UniquePackageName();
    const std::string md5 = server.MakePackage(name, 1048576 + 99);
    const std::string final = "/packages/" + md5 + "/" + name;
    server.AddFault(final, "method=HEAD&status=503&times=1");

    CCurlDownloader downloader(events.Callback(), server.Url("/software/" + name), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));
    SetDownloadFailureReporter(nullptr);

    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadSuccess}));
    ExpectPackage(destination, 1048576 + 99);
    // First probe (refused), then the second probe's two requests, then the body.
    EXPECT_EQ(server.Requests(final, "HEAD").size(), 3u);
    std::lock_guard lock(g_ReasonsMutex);
    EXPECT_EQ(g_Reasons, (std::vector<std::wstring>{L"下载失败原因|1.获取文件大小的状态码为=503；|AB=IN"}));
}

TEST_F(CurlDownloaderTest, APackageThatCannotBeMovedIntoPlaceIsNoSuccess)
{
    // The destination is a folder with something in it: the finished part
    // file cannot replace it.
    const std::string name = QuillonTest::UniquePackageName();
    server.MakePackage(name, 1048576);
    ASSERT_TRUE(Utils::CreateDirectories(destination));
    dir.WriteFile(L"__Package_Quillon.exe/keep", "x");

    CCurlDownloader downloader(events.Callback(), server.Url("/files/" + name), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));
    EXPECT_EQ(events.Last().code, EventCode::DownloadFail);
    EXPECT_NE(events.Last().value, 0.0);
    EXPECT_TRUE(Utils::DirectoryExists(destination));
}

}  // namespace
