/*
 * Checks which downloader CreateDownloader builds for each value of DownloadOptions::type, telling
 * the built object's class apart with dynamic_cast in KindOf. On Windows, 2 picks the URL-moniker
 * downloader. 3 picks the segmented one, and the other values tried, -1 included, give the
 * single-connection one.
 */
#include <gtest/gtest.h>

#include "download/curl_downloader.h"
#include "download/mt_curl_downloader.h"
#include "support/temp_dir.h"
#ifdef _WIN32
#include "download/win_downloader_win32.h"
#endif

namespace {

enum class Kind { Single, Segmented, Moniker };

// Tests the segmented class first, then the moniker. Any other object must be the
// single-connection downloader, and the EXPECT_NE flags one that is none of the three.
Kind KindOf(const CDownloader* downloader)
{
    if (dynamic_cast<const CMTCurlDownloader*>(downloader) != nullptr) {
        return Kind::Segmented;
    }
#ifdef _WIN32
    if (dynamic_cast<const CWinDownloader*>(downloader) != nullptr) {
        return Kind::Moniker;
    }
#endif
    EXPECT_NE(dynamic_cast<const CCurlDownloader*>(downloader), nullptr);
    return Kind::Single;
}

TEST(CreateDownloader, TheDownloadTypeChoosesTheVariant)
{
#ifdef _WIN32
    const Kind type2 = Kind::Moniker;
#else
    const Kind type2 = Kind::Single;  // no URL moniker here
#endif
    const struct {
        int type;
        Kind kind;
    } cases[] = {{0, Kind::Single},    {1, Kind::Single}, {2, type2},
                 {3, Kind::Segmented}, {4, Kind::Single}, {-1, Kind::Single}};
    QuillonTest::TempDir dir;
    for (const auto& c : cases) {
        DownloadOptions options;
        options.type = c.type;
        // The downloader is never started, so the loopback address on port 9 is never contacted;
        // only the class of the built object is looked at.
        auto downloader = CreateDownloader(
            options, [](EventCode, double, const wchar_t*) {}, L"http://127.0.0.1:9/x", dir / L"p.exe");
        ASSERT_NE(downloader, nullptr);
        EXPECT_EQ(KindOf(downloader.get()), c.kind) << "type " << c.type;
    }
}

}  // namespace
