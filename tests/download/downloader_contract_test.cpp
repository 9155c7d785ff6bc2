// What every downloader keeps, whatever its transfer: a downloader destroyed
// before its start, during a transfer or inside its own notification reports
// nothing more, and a package that fails its digest check is fetched once
// more, then refused. The same cases run over each downloader there is on the
// platform; what only one of them does is tested beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/curl_downloader.h"
#include "download/mt_curl_downloader.h"
#include "package_content.h"
#include "support/event_recorder.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "utils/file_system.h"
#ifdef _WIN32
#include "download/win_downloader_win32.h"
#endif

namespace {

using QuillonTest::DownloadEvent;
using QuillonTest::EventRecorder;
using QuillonTest::PackageServer;
using QuillonTest::SeenRequest;
using QuillonTest::TempDir;

const std::string kWrongMd5 = "00000000000000000000000000000000";

// Each downloader as the cases need it described.
struct SingleConnection {
    static constexpr const char* kName = "SingleConnection";
    using Downloader = CCurlDownloader;
    // A package slow enough to be destroyed in the middle of, and how many
    // transfers carry it at once.
    static constexpr long long kSlowSize = 4 * 1048576;
    static constexpr size_t kTransfers = 1;
    // What is left beside the destination while a transfer runs.
    static std::vector<std::wstring> PartFiles(const std::wstring& destination)
    {
        return {destination + kPartFileSuffix};
    }
    // The address's MD5 refuses the package.
    static void RefuseTheDigest(DownloadOptions&) {}
    static constexpr const wchar_t* kDigestNote = L"curl文件md5校验失败";
    static constexpr bool kDeletesARefusedPackage = false;
    static constexpr const wchar_t* kNoDigestNote = L"curl获取url-md5失败";
};

struct Segmented {
    static constexpr const char* kName = "Segmented";
    using Downloader = CMTCurlDownloader;
    // Two segments.
    static constexpr long long kSlowSize = 20 * 1048576;
    static constexpr size_t kTransfers = 2;
    static std::vector<std::wstring> PartFiles(const std::wstring& destination)
    {
        return {CMTCurlDownloader::PartFileName(destination, 0), CMTCurlDownloader::PartFileName(destination, 1)};
    }
    static void RefuseTheDigest(DownloadOptions&) {}
    static constexpr const wchar_t* kDigestNote = L"mtcurl文件md5校验失败";
    static constexpr bool kDeletesARefusedPackage = true;
    static constexpr const wchar_t* kNoDigestNote = L"mtcurl获取url-md5失败";
};

#ifdef _WIN32
struct SystemMoniker {
    static constexpr const char* kName = "SystemMoniker";
    using Downloader = CWinDownloader;
    static constexpr long long kSlowSize = 4 * 1048576;
    static constexpr size_t kTransfers = 1;
    static std::vector<std::wstring> PartFiles(const std::wstring&) { return {}; }
    // It checks no MD5: a configured SHA-256 refuses the package.
    static void RefuseTheDigest(DownloadOptions& options) { options.packageSha256 = std::string(64, 'e'); }
    static constexpr const wchar_t* kDigestNote = L"URLDownloadToFile文件SHA-256校验失败";
    static constexpr bool kDeletesARefusedPackage = true;
};
#endif

struct DownloaderName {
    template <typename Kind>
    static std::string GetName(int)
    {
        return Kind::kName;
    }
};

template <typename Kind>
class DownloaderContract : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    std::unique_ptr<CDownloader> Make(const std::string& path, const std::wstring& target,
                                      const DownloadOptions& options = {})
    {
        return std::make_unique<typename Kind::Downloader>(events.Callback(), server.Url(path), target, options);
    }

    PackageServer server;
    TempDir dir;
    EventRecorder events;
    std::wstring destination = dir / L"__Package_Quillon.exe";
};

#ifdef _WIN32
using Downloaders = ::testing::Types<SingleConnection, Segmented, SystemMoniker>;
#else
using Downloaders = ::testing::Types<SingleConnection, Segmented>;
#endif
TYPED_TEST_SUITE(DownloaderContract, Downloaders, DownloaderName);

TYPED_TEST(DownloaderContract, DestroyedBeforeItsStartReportsNothing)
{
    {
        const auto downloader = this->Make("/files/none.exe", this->destination);
    }
    EXPECT_TRUE(this->events.Events().empty());
}

TYPED_TEST(DownloaderContract, DestroyedDuringATransferStopsItAndReportsNothingMore)
{
    const std::string name = QuillonTest::UniquePackageName();
    const std::string md5 = this->server.MakePackage(name, TypeParam::kSlowSize);
    const std::string path = "/packages/" + md5 + "/" + name;
    this->server.AddFault(path, "method=GET&trickle=65536&times=-1");

    auto downloader = this->Make(path, this->destination);
    downloader->Start();
    ASSERT_TRUE(this->events.WaitFor({EventCode::DownloadStart}));
    // Wait until the body is flowing on every transfer.
    QuillonTest::WaitUntil([&] { return this->server.Requests(path, "GET").size() >= TypeParam::kTransfers; },
                           std::chrono::seconds(5), std::chrono::milliseconds(50));
    ASSERT_EQ(this->server.Requests(path, "GET").size(), TypeParam::kTransfers);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    downloader.reset();
    const size_t seen = this->events.Events().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(this->events.Events().size(), seen);
    EXPECT_EQ(this->events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart}));
    for (const std::wstring& part : TypeParam::PartFiles(this->destination)) {
        EXPECT_FALSE(Utils::PathExists(part)) << "the part files go with the downloader";
    }
}

// The owner may let the downloader go inside a notification, on the
// downloader's own thread: it must not wait for itself, and the run ends
// there. The package is quick to fetch, so a run that went on would be seen.
TYPED_TEST(DownloaderContract, DestroyedFromInsideItsOwnNotification)
{
    const std::string name = QuillonTest::UniquePackageName();
    this->server.MakePackage(name, 1048576);
    std::unique_ptr<CDownloader> downloader;
    std::atomic<bool> destroyed{false};
    this->events.onEvent = [&](const DownloadEvent& event) {
        if (event.code == EventCode::DownloadStart) {
            downloader.reset();
            destroyed = true;
        }
    };
    downloader = this->Make("/files/" + name, this->destination);
    downloader->Start();
    ASSERT_TRUE(QuillonTest::WaitUntil([&] { return destroyed.load(); }, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(this->events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart}));
}

// A package that fails the digest check asks for one retry, which the owner
// starts inside the notification; the retried run fetches the whole package
// again and fails. A retry the user chooses later runs and fails again.
TYPED_TEST(DownloaderContract, ADigestMismatchAsksForOneRetryThenFails)
{
    const std::string name = QuillonTest::UniquePackageName();
    this->server.MakePackage(name, 1048576 + 1);
    const std::string path = "/packages/" + kWrongMd5 + "/" + name;
    DownloadOptions options;
    TypeParam::RefuseTheDigest(options);

    std::unique_ptr<CDownloader> downloader;
    this->events.onEvent = [&](const DownloadEvent& event) {
        if (event.code == EventCode::DownloadRetry) {
            downloader->Start();  // as the owner does, inside the notification
        }
    };
    downloader = this->Make(path, this->destination, options);
    downloader->Start();
    ASSERT_TRUE(this->events.WaitForEnds(2));
    EXPECT_EQ(this->events.Codes(),
              (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadNote, EventCode::DownloadRetry,
                                      EventCode::DownloadStart, EventCode::DownloadNote, EventCode::DownloadFail}));
    for (const DownloadEvent& event : this->events.Events()) {
        if (event.code == EventCode::DownloadNote) {
            EXPECT_EQ(event.text, TypeParam::kDigestNote);
        }
        if (event.code == EventCode::DownloadRetry || event.code == EventCode::DownloadFail) {
            EXPECT_EQ(event.value, 0.0);
        }
    }
    if (TypeParam::kDeletesARefusedPackage) {
        EXPECT_FALSE(Utils::PathExists(this->destination)) << "a refused package is deleted";
    }
    // The retried run fetched the whole package again.
    const std::vector<SeenRequest> gets = this->server.Requests(path, "GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].range, gets[0].range);

    downloader->Start();
    ASSERT_TRUE(this->events.WaitForEnds(3));
    EXPECT_EQ(this->events.Last().code, EventCode::DownloadFail);
    downloader.reset();
}

// A run given no destination fails at once with 1, before any transfer. The
// segmented downloader has no such check, so it is not among these.
template <typename Kind>
class DownloaderWithoutDestination : public DownloaderContract<Kind> {
};
#ifdef _WIN32
using CheckingDownloaders = ::testing::Types<SingleConnection, SystemMoniker>;
#else
using CheckingDownloaders = ::testing::Types<SingleConnection>;
#endif
TYPED_TEST_SUITE(DownloaderWithoutDestination, CheckingDownloaders, DownloaderName);

TYPED_TEST(DownloaderWithoutDestination, FailsWithOne)
{
    auto downloader = this->Make("/files/none.exe", L"");
    downloader->Start();
    ASSERT_TRUE(this->events.WaitForEnds(1));
    EXPECT_EQ(this->events.Codes(), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadFail}));
    EXPECT_EQ(this->events.Last().value, 1.0);
    EXPECT_EQ(this->events.Last().text, L"");
}

// The libcurl downloaders take the MD5 from the address; an address without
// one is fetched all the same, with a note that nothing checked it.
template <typename Kind>
class LibcurlDownloaderContract : public DownloaderContract<Kind> {
};
using LibcurlDownloaders = ::testing::Types<SingleConnection, Segmented>;
TYPED_TEST_SUITE(LibcurlDownloaderContract, LibcurlDownloaders, DownloaderName);

TYPED_TEST(LibcurlDownloaderContract, AnAddressWithoutDigestIsAcceptedWithANote)
{
    const std::string name = QuillonTest::UniquePackageName();
    this->server.MakePackage(name, 1048576);  // exactly 1 MiB is allowed
    auto downloader = this->Make("/files/" + name, this->destination);
    downloader->Start();
    ASSERT_TRUE(this->events.WaitForEnds(1));
    EXPECT_EQ(this->events.Codes(),
              (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadNote, EventCode::DownloadUnverified,
                                      EventCode::DownloadSuccess}));
    EXPECT_EQ(this->events.FirstText(EventCode::DownloadNote), TypeParam::kNoDigestNote);
    const std::string bytes = QuillonTest::ReadFileBytes(this->destination);
    ASSERT_EQ(bytes.size(), 1048576u);
    EXPECT_EQ(PackageContent::FirstDifference(bytes), std::string::npos);
}

}  // namespace
