// The configured SHA-256 of the package, checked after every download type:
// the right digest (in any case) is accepted, a wrong one is refused after one
// more try with the file removed, and a package nothing checks is reported
// as unverified before its success.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "package_content.h"
#include "support/event_recorder.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/sha256.h"
#include "utils/strings.h"

namespace {

using QuillonTest::EventRecorder;
using QuillonTest::PackageServer;
using QuillonTest::TempDir;

// Every case generates a package of this size, and m_Sha256 is computed for the same length.
constexpr long long kSize = 1048576 + 333;
// It has the length and alphabet of a hex SHA-256, so the downloader must reject it on comparison
// rather than on format.
const std::string kWrongSha256(64, 'e');

// Builds the expected content from offset 0 with PackageContent::Fill and hashes it; the final
// check compares the downloaded file against this digest.
std::string PackageSha256(long long size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    PackageContent::Fill(0, bytes.data(), bytes.size());
    Utils::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.FinishHex();
}

std::string Upper(std::string text)
{
    // Only the hex letters a to f are raised, by subtracting 32 ('a' is 97 and 'A' is 65), so
    // "3f9e" becomes "3F9E".
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'f' ? c - 32 : c; });
    return text;
}

enum class Digest { None, Right, RightUpperCase, Wrong };

struct Case {
    const char* name;
    // Downloader type passed to DownloadOptions: the tests use 1 for single, 3 for segmented and 2
    // for the system's downloader.
    int type;
    bool md5InAddress;
    Digest sha256;
    // What the run ends in.
    enum class Outcome { Verified, Unverified, Refused } outcome;
    // Expected text of the DownloadUnverified event; it is only read for the Unverified outcome.
    const wchar_t* unverifiedText = nullptr;
};

class PackageSha256Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    void Run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        const std::string name = QuillonTest::UniquePackageName();
        const std::string md5 = server.MakePackage(name, kSize);
        ASSERT_EQ(md5.size(), 32u);
        // An address with the MD5 in it gives the downloader a second digest to check, while
        // /files/ gives none.
        const std::string path = c.md5InAddress ? "/packages/" + md5 + "/" + name : "/files/" + name;
        TempDir dir;
        const std::wstring destination = dir / L"__Package_Quillon.exe";
        DownloadOptions options;
        options.type = c.type;
        switch (c.sha256) {
        case Digest::None:
            break;
        case Digest::Right:
            options.packageSha256 = m_Sha256;
            break;
        case Digest::RightUpperCase:
            options.packageSha256 = Upper(m_Sha256);
            break;
        case Digest::Wrong:
            options.packageSha256 = kWrongSha256;
            break;
        }

        EventRecorder events;
        std::unique_ptr<CDownloader> downloader;
        // On DownloadRetry the downloader is restarted from inside the callback; it is captured by
        // reference, so it has been assigned before any event arrives.
        events.onEvent = [&](const QuillonTest::DownloadEvent& event) {
            if (event.code == EventCode::DownloadRetry) {
                downloader->Start();  // as the owner does, inside the notification
            }
        };
        downloader = CreateDownloader(options, events.Callback(), server.Url(path), destination);
        downloader->Start();
        const bool refused = c.outcome == Case::Outcome::Refused;
        // A refused run ends twice, once for the first attempt and once for the retry, while an
        // accepted run ends once.
        ASSERT_TRUE(events.WaitForEnds(refused ? 2 : 1));
        // Destroying the downloader before reading the events stops any further callbacks from
        // changing the recorder.
        downloader.reset();

        const std::vector<EventCode> codes = events.Codes();
        const auto count = [&codes](EventCode code) { return std::count(codes.begin(), codes.end(), code); };
        if (refused) {
            EXPECT_EQ(count(EventCode::DownloadRetry), 1);
            EXPECT_EQ(count(EventCode::DownloadSuccess), 0);
            EXPECT_EQ(events.Last().code, EventCode::DownloadFail);
            EXPECT_EQ(events.Last().text, kSha256MismatchText);
            int shaNotes = 0;
            for (const QuillonTest::DownloadEvent& event : events.Events()) {
                shaNotes += event.code == EventCode::DownloadNote && event.text.find(L"SHA-256") != std::wstring::npos;
            }
            // Each of the two attempts reports its SHA-256 mismatch once as a note.
            EXPECT_EQ(shaNotes, 2);  // one a run
            // After a refusal, neither the package nor its part file may be left at the
            // destination.
            EXPECT_FALSE(Utils::FileExists(destination));
            EXPECT_FALSE(Utils::FileExists(destination + kPartFileSuffix));
            // The retry fetched the package again.
            EXPECT_GE(server.Requests(path, "GET").size(), 2u);
            return;
        }
        EXPECT_EQ(codes.back(), EventCode::DownloadSuccess);
        // A run that is accepted must never fail or retry along the way.
        EXPECT_EQ(count(EventCode::DownloadFail) + count(EventCode::DownloadRetry), 0);
        if (c.outcome == Case::Outcome::Unverified) {
            EXPECT_EQ(count(EventCode::DownloadUnverified), 1);
            EXPECT_EQ(events.FirstText(EventCode::DownloadUnverified), c.unverifiedText);
            // The unverified report must come directly before the final success event.
            EXPECT_EQ(codes[codes.size() - 2], EventCode::DownloadUnverified);
        } else {
            EXPECT_EQ(count(EventCode::DownloadUnverified), 0);
        }
        // The file on disk must match the locally computed digest, whatever case the configured
        // digest used.
        EXPECT_EQ(Utils::FileSha256(destination), m_Sha256);
    }

    PackageServer server;
    // Computed each time the fixture is built, that is once per test rather than once per case.
    const std::string m_Sha256 = PackageSha256(kSize);
};

using Outcome = Case::Outcome;

TEST_F(PackageSha256Test, TheLibcurlDownloadersCheckTheConfiguredDigest)
{
    const Case cases[] = {
        {"single, no md5, right sha256", 1, false, Digest::Right, Outcome::Verified},
        {"single, md5, right sha256 upper case", 1, true, Digest::RightUpperCase, Outcome::Verified},
        {"single, md5 right, sha256 wrong", 1, true, Digest::Wrong, Outcome::Refused},
        {"single, no md5, sha256 wrong", 1, false, Digest::Wrong, Outcome::Refused},
        {"single, md5 only", 1, true, Digest::None, Outcome::Verified},
        {"single, nothing", 1, false, Digest::None, Outcome::Unverified, kUnverifiedNoDigestText},
        {"segmented, no md5, right sha256", 3, false, Digest::Right, Outcome::Verified},
        {"segmented, md5, right sha256 upper case", 3, true, Digest::RightUpperCase, Outcome::Verified},
        {"segmented, md5 right, sha256 wrong", 3, true, Digest::Wrong, Outcome::Refused},
        {"segmented, no md5, sha256 wrong", 3, false, Digest::Wrong, Outcome::Refused},
        {"segmented, md5 only", 3, true, Digest::None, Outcome::Verified},
        {"segmented, nothing", 3, false, Digest::None, Outcome::Unverified, kUnverifiedNoDigestText},
    };
    // All cases run in one fixture and share its server and its expected digest.
    for (const Case& c : cases) {
        Run(c);
    }
}

#ifdef _WIN32
// The system's downloader checks no MD5: without a SHA-256 its package is
// unverified even when the address carries an MD5.
TEST_F(PackageSha256Test, TheSystemDownloaderChecksTheConfiguredDigest)
{
    const Case cases[] = {
        {"moniker, right sha256", 2, false, Digest::Right, Outcome::Verified},
        {"moniker, right sha256 upper case", 2, true, Digest::RightUpperCase, Outcome::Verified},
        {"moniker, sha256 wrong", 2, true, Digest::Wrong, Outcome::Refused},
        {"moniker, md5 only", 2, true, Digest::None, Outcome::Unverified, kUnverifiedSystemDownloaderText},
    };
    for (const Case& c : cases) {
        Run(c);
    }
}
#endif

}  // namespace
