/*
 * Tests the segmented libcurl downloader CMTCurlDownloader against the package server fixture: how
 * PlanSegments splits a length, and whole runs in which faults registered per address make the
 * server fail, cut short, trickle or ignore ranges. A retry is started from inside the
 * DownloadRetry notification, as an owner would. Outcomes are read back from the recorded events,
 * the range headers the server saw and the files left beside the destination. The server is
 * shared, so each test makes a uniquely named package.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <thread>

#include "download/mt_curl_downloader.h"
#include "package_content.h"
#include "support/event_recorder.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "utils/file_system.h"

namespace {

using QuillonTest::EventRecorder;
using QuillonTest::PackageServer;
using QuillonTest::Ranges;
using QuillonTest::ReadFileBytes;
using QuillonTest::SeenRequest;
using QuillonTest::TempDir;

const std::string kWrongMd5 = "00000000000000000000000000000000";
// Ten MiB, the unit the segment plan counts in: 2 * kUnit is the smallest package split into two
// segments.
constexpr long long kUnit = 10485760;

// Checks both the size and that every byte matches the content the server makes. ASSERT_EQ returns
// from this helper only, so after a wrong size the calling test still goes on.
void ExpectPackage(const std::wstring& path, long long size)
{
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(static_cast<long long>(bytes.size()), size);
    EXPECT_EQ(PackageContent::FirstDifference(bytes), std::string::npos);
}

// Segments are inclusive byte ranges. A length under two units stays one segment: 20971519 gives 0
// to 20971518. From two units on, the length is halved and the second half takes the odd byte. For
// example, 31457281 / 2 = 15728640, so the first ends at 15728639 and the second runs to 31457280.
TEST(SegmentPlan, OneSegmentPerStartedTenMegabytesAtMostTwo)
{
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    const struct {
        int32_t length;
        Ranges ranges;
    } cases[] = {
        {256, {{0, 255}}},
        {10485759, {{0, 10485758}}},
        {20971519, {{0, 20971518}}},
        {20971520, {{0, 10485759}, {10485760, 20971519}}},
        {20971521, {{0, 10485759}, {10485760, 20971520}}},
        {31457281, {{0, 15728639}, {15728640, 31457280}}},
        {0x7fffffff, {{0, 1073741822}, {1073741823, 2147483646}}},
    };
    for (const auto& c : cases) {
        Ranges got;
        // first and last are copied into pairs so the whole plan compares in one EXPECT_EQ.
        for (const auto& range : CMTCurlDownloader::PlanSegments(c.length)) {
            got.emplace_back(range.first, range.last);
        }
        EXPECT_EQ(got, c.ranges) << c.length;
    }
}

// Each test gets a fresh temporary folder and recorder, but the package server is the same one for
// all, and SetUp stops a test when it is not answering.
class MTCurlDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    // The name CMTCurlDownloader gives the part file of segment index for this destination.
    std::wstring Part(int index) const { return CMTCurlDownloader::PartFileName(destination, index); }

    PackageServer server;
    TempDir dir;
    EventRecorder events;
    std::wstring destination = dir / L"__Package_Quillon.exe";
};

TEST_F(MTCurlDownloaderTest, TwoSegmentsAreFetchedJoinedAndVerified)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 2 * kUnit + 1;
    const std::string md5 = server.MakePackage(name, size);
    // The run is started at /software/<name> but reaches this /packages/ address, where the MD5
    // sits, the fault applies and the GETs are logged; times=2 slows both segment GETs.
    const std::string final = "/packages/" + md5 + "/" + name;
    // Slow enough for progress to be seen.
    server.AddFault(final, "method=GET&trickle=8388608&times=2");

    CMTCurlDownloader downloader(events.Callback(), server.Url("/software/" + name), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));

    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadSuccess}));
    EXPECT_EQ(events.Events().front().value, 1.0);
    EXPECT_EQ(events.Last().text, L"LibCurl");
    ExpectPackage(destination, size);
    EXPECT_FALSE(Utils::PathExists(Part(0)));
    EXPECT_FALSE(Utils::PathExists(Part(1)));

    // The two segments may reach the server in either order, hence the sort. 2 * kUnit + 1 bytes
    // split at 10485760, and the second segment takes the extra byte up to 20971520.
    std::vector<std::string> ranges = Ranges(server.Requests(final, "GET"));
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-10485759", "bytes=10485760-20971520"}));

    const std::vector<double> progress = events.Progress();
    ASSERT_FALSE(progress.empty());
    // Values are shares of the whole, reported in steps of at least 0.01. The 1e-12 allows for
    // rounding when two shares are subtracted.
    EXPECT_GE(progress.front(), 0.01);
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i] - progress[i - 1], 0.01 - 1e-12) << "steps of at least one point";
    }
    EXPECT_LE(progress.back(), 1.0);
}

TEST_F(MTCurlDownloaderTest, AfterASegmentFailureWithProgressTheCompleteSegmentIsNotFetchedAgain)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 2 * kUnit;
    const std::string md5 = server.MakePackage(name, size);
    const std::string path = "/packages/" + md5 + "/" + name;
    // The second segment fails all seven attempts of the first run; the first
    // segment completes and is reported as progress meanwhile.
    server.AddFault(path, "method=GET&range=bytes=10485760-&status=503&times=7");

    std::unique_ptr<CMTCurlDownloader> downloader;
    events.onEvent = [&](const QuillonTest::DownloadEvent& event) {
        if (event.code == EventCode::DownloadRetry) {
            downloader->Start();
        }
    };
    downloader = std::make_unique<CMTCurlDownloader>(events.Callback(), server.Url(path), destination);
    downloader->Start();
    ASSERT_TRUE(events.WaitForEnds(2));
    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadRetry,
                                                      EventCode::DownloadStart, EventCode::DownloadSuccess}));
    EXPECT_EQ(events.Events()[0].code, EventCode::DownloadStart);
    for (const auto& event : events.Events()) {
        if (event.code == EventCode::DownloadRetry) {
            EXPECT_EQ(event.value, 22.0);
        }
    }
    ExpectPackage(destination, size);
    const std::vector<std::string> ranges = Ranges(server.Requests(path, "GET"));
    // The complete first segment is fetched once in all. The second segment is fetched seven
    // failed times in the first run plus one good time in the second: 8.
    EXPECT_EQ(std::count(ranges.begin(), ranges.end(), "bytes=0-10485759"), 1);
    EXPECT_EQ(std::count(ranges.begin(), ranges.end(), "bytes=10485760-20971519"), 8);
    // Progress had been reported before the retry (which is why the part
    // files were kept), and the kept segment counts in the second run.
    bool retried = false;
    bool progressBeforeRetry = false;
    for (const auto& event : events.Events()) {
        retried = retried || event.code == EventCode::DownloadRetry;
        if (event.code == EventCode::DownloadProgress) {
            // Stays true once any progress event has come while retried was still false, that is,
            // before the DownloadRetry.
            progressBeforeRetry = progressBeforeRetry || !retried;
            if (retried) {
                // After the retry, the kept first segment already counts for half of 2 * kUnit, so
                // no report may fall below 0.5.
                EXPECT_GE(event.value, 0.5);
            }
        }
    }
    EXPECT_TRUE(progressBeforeRetry);
    downloader.reset();
}

TEST_F(MTCurlDownloaderTest, SegmentFailuresRetryOnceThenFail)
{
    const std::string name = QuillonTest::UniquePackageName();
    const std::string md5 = server.MakePackage(name, 4096);
    const std::string path = "/packages/" + md5 + "/" + name;
    // Every GET is refused, so the retried run fails too and ends in DownloadFail rather than
    // asking for another retry.
    server.AddFault(path, "method=GET&status=404&times=-1");

    std::unique_ptr<CMTCurlDownloader> downloader;
    events.onEvent = [&](const QuillonTest::DownloadEvent& event) {
        if (event.code == EventCode::DownloadRetry) {
            downloader->Start();
        }
    };
    downloader = std::make_unique<CMTCurlDownloader>(events.Callback(), server.Url(path), destination);
    downloader->Start();
    ASSERT_TRUE(events.WaitForEnds(2));
    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadRetry,
                                                      EventCode::DownloadStart, EventCode::DownloadFail}));
    // 22.0 is also the value the DownloadRetry carried in the previous test, where segments failed
    // the same way.
    EXPECT_EQ(events.Last().value, 22.0);
    EXPECT_EQ(server.Requests(path, "GET").size(), 14u) << "seven attempts in each run";
    EXPECT_FALSE(Utils::PathExists(destination));
    downloader.reset();
}

// A package under 256 bytes, or a HEAD probe answered 404, ends the run before any GET with 0.0,
// unlike a segment failure's 22.0, and offers no retry.
TEST_F(MTCurlDownloaderTest, ProbeFailuresEndTheRunAtOnceWithZero)
{
    const struct {
        const char* label;
        long long size;
        const char* fault;
    } cases[] = {
        {"shorter than 256 bytes", 255, nullptr},
        {"status 404 on the probe", 4096, "method=HEAD&status=404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The size goes into the name so each case has its own package and its own faults.
        const std::string name = QuillonTest::UniquePackageName(std::string("_") + std::to_string(c.size) + ".exe");
        const std::string md5 = server.MakePackage(name, c.size);
        const std::string path = "/packages/" + md5 + "/" + name;
        if (c.fault != nullptr) {
            server.AddFault(path, c.fault);
        }
        // Each case has its own recorder, so its ends are counted from zero.
        EventRecorder recorder;
        CMTCurlDownloader downloader(recorder.Callback(), server.Url(path), destination);
        downloader.Start();
        ASSERT_TRUE(recorder.WaitForEnds(1));
        EXPECT_EQ(recorder.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadFail}));
        EXPECT_EQ(recorder.Last().value, 0.0);
        EXPECT_TRUE(server.Requests(path, "GET").empty());
    }
}

TEST_F(MTCurlDownloaderTest, AJoinThatCannotOpenTheFirstPartFailsInsteadOfRenamingIt)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 2 * kUnit;
    const std::string md5 = server.MakePackage(name, size);
    const std::string path = "/packages/" + md5 + "/" + name;
    // The second segment is held back while the first part file is replaced
    // by a folder, which the join cannot open.
    server.AddFault(path, "method=GET&range=bytes=10485760-&status=503&times=3");

    CMTCurlDownloader downloader(events.Callback(), server.Url(path), destination);
    downloader.Start();
    const std::filesystem::path first(Part(0));
    // Waits until the first part file holds all 10485760 bytes of its segment. It then gives the
    // segment a moment to close the file before removing it and making a folder of the same name.
    // The lambda returns false until the folder exists and is polled every 5 ms.
    const bool swapped = QuillonTest::WaitUntil(
        [&] {
            std::error_code error;
            if (std::filesystem::file_size(first, error) != static_cast<uintmax_t>(kUnit)) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the segment closes its file
            std::filesystem::remove(first, error);
            return std::filesystem::create_directory(first, error);
        },
        std::chrono::seconds(10), std::chrono::milliseconds(5));
    ASSERT_TRUE(swapped);
    ASSERT_TRUE(events.WaitForEnds(1));
    EXPECT_EQ(events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadRetry}));
    // The join's failure ends the run as a DownloadRetry with -2.0, and no destination file is
    // made from the parts.
    EXPECT_EQ(events.Last().value, -2.0);
    EXPECT_FALSE(Utils::FileExists(destination));
    std::error_code ignored;
    std::filesystem::remove(first, ignored);
}

// A segment the server cuts short while announcing the shorter length looks
// complete to the transfer; without a digest in the address only the joined
// size can tell, and it must: no success for a short package.
// The first transfer breaks off half-way; from then on the server answers
// every range request with the whole file. The run goes on as one stream from
// the start instead of failing.
TEST_F(MTCurlDownloaderTest, AServerThatIgnoresRangesGetsOneStreamFromTheStart)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 2 * kUnit;
    const std::string md5 = server.MakePackage(name, size);
    const std::string path = "/packages/" + md5 + "/" + name;
    // The first fault cuts one GET off after 1048576 bytes. The second makes every later GET
    // answer with the whole file, whatever range it asks for.
    server.AddFault(path, "method=GET&reset=1048576&times=1");
    server.AddFault(path, "method=GET&ignorerange=1&times=-1");

    CMTCurlDownloader downloader(events.Callback(), server.Url(path), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));
    EXPECT_EQ(events.Codes().front(), EventCode::DownloadStart);
    EXPECT_EQ(events.Codes().back(), EventCode::DownloadSuccess);
    ExpectPackage(destination, size);
    EXPECT_FALSE(Utils::PathExists(Part(0)));
    EXPECT_FALSE(Utils::PathExists(Part(1)));
    const std::vector<std::string> ranges = Ranges(server.Requests(path, "GET"));
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back(), "") << "the last transfer asked for the whole file";
}

// A package of one segment asks for all of it: a server that answers with the
// whole file has given exactly what was asked, and nothing is fetched twice.
TEST_F(MTCurlDownloaderTest, OneSegmentAnsweredWithTheWholeFileIsUsedAsItIs)
{
    const std::string name = QuillonTest::UniquePackageName();
    // A quarter unit is one segment covering the whole file, so a full answer is exactly the bytes
    // asked for and a single GET suffices.
    const long long size = kUnit / 4;
    const std::string md5 = server.MakePackage(name, size);
    const std::string path = "/packages/" + md5 + "/" + name;
    server.AddFault(path, "method=GET&ignorerange=1&times=-1");

    CMTCurlDownloader downloader(events.Callback(), server.Url(path), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));
    EXPECT_EQ(events.Codes().back(), EventCode::DownloadSuccess);
    ExpectPackage(destination, size);
    EXPECT_EQ(server.Requests(path, "GET").size(), 1u);
}

TEST_F(MTCurlDownloaderTest, AShortSegmentWithoutADigestIsNoSuccess)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 2 * kUnit;
    server.MakePackage(name, size);
    const std::string path = "/files/" + name;
    // Each GET of the second segment announces and sends 100 bytes, so the joined file is far
    // short of 2 * kUnit. /files/ puts no digest in the address, so only the size can reveal this,
    // and the run ends in DownloadRetry with -2.0.
    server.AddFault(path, "method=GET&range=bytes=10485760-&length=100&times=-1");

    CMTCurlDownloader downloader(events.Callback(), server.Url(path), destination);
    downloader.Start();
    ASSERT_TRUE(events.WaitForEnds(1));
    EXPECT_EQ(events.Codes().back(), EventCode::DownloadRetry);
    EXPECT_EQ(events.Last().value, -2.0);
    EXPECT_FALSE(Utils::FileExists(destination));
}

// The final failure and the downloader's end leave no part files in the
// installation folder.
TEST_F(MTCurlDownloaderTest, PartFilesGoWithAFinalFailureAndWithTheDownloader)
{
    {
        // The first segment arrives, the second never does.
        const std::string name = QuillonTest::UniquePackageName("_fail.exe");
        const std::string md5 = server.MakePackage(name, 2 * kUnit);
        const std::string path = "/packages/" + md5 + "/" + name;
        // Every GET of the second segment gets 503, so both runs fail while the first part file is
        // complete.
        server.AddFault(path, "method=GET&range=bytes=10485760-&status=503&times=-1");
        std::unique_ptr<CMTCurlDownloader> downloader;
        events.onEvent = [&](const QuillonTest::DownloadEvent& event) {
            if (event.code == EventCode::DownloadRetry) {
                downloader->Start();
            }
        };
        downloader = std::make_unique<CMTCurlDownloader>(events.Callback(), server.Url(path), destination);
        downloader->Start();
        ASSERT_TRUE(events.WaitForEnds(2));
        EXPECT_EQ(events.Codes().back(), EventCode::DownloadFail);
        events.onEvent = nullptr;
        downloader.reset();
        EXPECT_FALSE(Utils::PathExists(Part(0)));
        EXPECT_FALSE(Utils::PathExists(Part(1)));
    }
    {
        // Faults are per address: the server is shared with tests running
        // beside this one, so nothing is cleared, a second package is used.
        const std::string name = QuillonTest::UniquePackageName("_slow.exe");
        const std::string md5 = server.MakePackage(name, 2 * kUnit);
        const std::string path = "/packages/" + md5 + "/" + name;
        server.AddFault(path, "method=GET&trickle=65536&times=-1");
        EventRecorder slow;
        Utils::CreateDirectories(dir / L"slow");
        // A second destination in its own folder, so its part files have names apart from those of
        // the first block.
        const std::wstring other = Utils::JoinPath(dir / L"slow", L"__Package_Quillon.exe");
        auto part = [&](int index) { return CMTCurlDownloader::PartFileName(other, index); };
        auto downloader = std::make_unique<CMTCurlDownloader>(slow.Callback(), server.Url(path), other);
        downloader->Start();
        // Waits up to four seconds for the second part file; by then the first must exist too, so
        // both part files are on disk while the transfer still runs.
        QuillonTest::WaitUntil([&] { return Utils::PathExists(part(1)); }, std::chrono::seconds(4));
        ASSERT_TRUE(Utils::PathExists(part(0)));
        downloader.reset();
        EXPECT_FALSE(Utils::PathExists(part(0)));
        EXPECT_FALSE(Utils::PathExists(part(1)));
    }
}

// A destination folder named in characters outside the ANSI code page: the
// part files, the size of a kept one, the join, the move into place and the
// digest check all reach the files by their wide paths.
TEST_F(MTCurlDownloaderTest, DownloadsAndChecksTheDigestInAFolderOutsideTheAnsiCodePage)
{
    const std::wstring outside = QuillonTest::kNameOutsideAnsi;
    ASSERT_TRUE(Utils::MakeDirectory(dir / outside));
    // The destination sits inside the folder named outside the ANSI code page, so every path the
    // downloader derives from it carries those characters.
    const std::wstring target = dir / (outside + L"/__Package_Quillon.exe");
    const struct {
        const char* label;
        long long size;
        bool digestMatches;
        std::vector<const char*> faults;  // on GET of the digest's address
        // With a second start, the retry is started again at once.
        std::vector<EventCode> codes;
        // How often each of these ranges was asked for.
        std::vector<std::pair<std::string, std::ptrdiff_t>> rangeGets;
    } cases[] = {
        {"two segments through the redirect",
         2 * kUnit + 1,
         true,
         {},
         {EventCode::DownloadStart, EventCode::DownloadSuccess},
         {{"bytes=0-10485759", 1}, {"bytes=10485760-20971520", 1}}},
        // The second run finds the first segment complete on disk.
        {"a complete segment kept for the retry",
         2 * kUnit,
         true,
         {"range=bytes=10485760-&status=503&times=7"},
         {EventCode::DownloadStart, EventCode::DownloadRetry, EventCode::DownloadStart, EventCode::DownloadSuccess},
         {{"bytes=0-10485759", 1}, {"bytes=10485760-20971519", 8}}},
        {"one stream where ranges are ignored",
         2 * kUnit,
         true,
         {"reset=1048576&times=1", "ignorerange=1&times=-1"},
         {EventCode::DownloadStart, EventCode::DownloadSuccess},
         {{"", 1}}},
        {"digest mismatch",
         300000,
         false,
         {},
         {EventCode::DownloadStart, EventCode::DownloadNote, EventCode::DownloadRetry},
         {{"bytes=0-299999", 1}}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = QuillonTest::UniquePackageName(std::to_string(index++) + ".exe");
        const std::string md5 = server.MakePackage(name, c.size);
        ASSERT_EQ(md5.size(), 32u);
        // The address holds the package's real MD5 when the case expects a match and kWrongMd5
        // otherwise; faults and request counts are keyed on this address.
        const std::string final = "/packages/" + (c.digestMatches ? md5 : kWrongMd5) + "/" + name;
        for (const char* fault : c.faults) {
            server.AddFault(final, std::string("method=GET&") + fault);
        }

        EventRecorder recorder;
        std::unique_ptr<CMTCurlDownloader> downloader;
        // The number of DownloadStart codes a case expects is the number of runs and of ends to
        // wait for. A retry is restarted only when more than one run is expected, so in the
        // mismatch case the DownloadRetry ends it.
        const auto runs = std::count(c.codes.begin(), c.codes.end(), EventCode::DownloadStart);
        recorder.onEvent = [&](const QuillonTest::DownloadEvent& event) {
            if (event.code == EventCode::DownloadRetry && runs > 1) {
                downloader->Start();
            }
        };
        // Matching cases start at /software/, which leads to the digest's address; the mismatch
        // case is sent to that address directly.
        downloader = std::make_unique<CMTCurlDownloader>(
            recorder.Callback(), server.Url(c.digestMatches ? "/software/" + name : final), target);
        downloader->Start();
        ASSERT_TRUE(recorder.WaitForEnds(static_cast<int>(runs)));
        EXPECT_EQ(recorder.Codes(), c.codes);
        const std::vector<std::string> ranges = Ranges(server.Requests(final, "GET"));
        for (const auto& [range, gets] : c.rangeGets) {
            EXPECT_EQ(std::count(ranges.begin(), ranges.end(), range), gets) << range;
        }
        if (c.digestMatches) {
            ExpectPackage(target, c.size);
        } else {
            EXPECT_EQ(recorder.FirstText(EventCode::DownloadNote), L"mtcurl文件md5校验失败");
            EXPECT_FALSE(Utils::PathExists(target)) << "a mismatching file is deleted";
        }
        // In every case, successful or not, no part file remains once the awaited ends have come.
        EXPECT_FALSE(Utils::PathExists(CMTCurlDownloader::PartFileName(target, 0)));
        EXPECT_FALSE(Utils::PathExists(CMTCurlDownloader::PartFileName(target, 1)));
    }
}

// Destroying the downloader from inside a progress report: the report comes
// with no lock held, so the other segment is not left waiting on it.
TEST_F(MTCurlDownloaderTest, DestroyedInsideAProgressReport)
{
    const std::string name = QuillonTest::UniquePackageName();
    const std::string md5 = server.MakePackage(name, 2 * kUnit);
    const std::string path = "/packages/" + md5 + "/" + name;
    server.AddFault(path, "method=GET&trickle=2097152&times=-1");
    EventRecorder inside;
    std::unique_ptr<CMTCurlDownloader> downloader;
    std::atomic<bool> destroyed{false};
    inside.onEvent = [&](const QuillonTest::DownloadEvent& event) {
        // !destroyed makes only the first progress report reset the downloader.
        if (event.code == EventCode::DownloadProgress && !destroyed) {
            downloader.reset();
            destroyed = true;
        }
    };
    downloader = std::make_unique<CMTCurlDownloader>(inside.Callback(), server.Url(path), destination);
    downloader->Start();
    ASSERT_TRUE(QuillonTest::WaitUntil([&] { return destroyed.load(); }, std::chrono::seconds(10)));
    // 300 ms gives a run that went on the time to report again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Nothing after the report it was destroyed in.
    EXPECT_EQ(inside.Codes(), (std::vector<EventCode>{EventCode::DownloadStart}));
    EXPECT_EQ(inside.Progress().size(), 1u);
}

}  // namespace
