#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "download/download_progress.h"

namespace {

using DownloadDetail::DownloadFraction;

// Every downloader's share done comes from this one rule: its edges.
TEST(DownloadFraction, EdgesOfTheShareDone)
{
    const struct {
        int64_t done;
        int64_t length;
        std::optional<double> share;
    } cases[] = {
        {0, -1, std::nullopt},     // no length known
        {512, -1, std::nullopt},   // bytes arrive, still no length
        {0, 0, std::nullopt},      // an empty file has no share to show
        {5, 0, std::nullopt},      // nor does a length the server got wrong
        {-1, 100, std::nullopt},   // nothing held below zero
        {101, 100, std::nullopt},  // more than the whole: the length was wrong
        {0, 100, 0.0},             // started
        {25, 100, 0.25},           // a quarter
        {100, 100, 1.0},           // the whole
        {1, 3, 1.0 / 3.0},         // one division, not a percentage divided again
        {2, 3, 2.0 / 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.length);
        EXPECT_EQ(DownloadFraction(c.done, c.length), c.share);
    }
}

// A download one byte short of the whole never reads as done, however long
// the file; the whole always does.
TEST(DownloadFraction, OneByteShortNeverRoundsToTheWhole)
{
    for (const int64_t length : {int64_t{2}, int64_t{1048577}, int64_t{1} << 32, (int64_t{1} << 53) - 1}) {
        SCOPED_TRACE(length);
        const std::optional<double> almost = DownloadFraction(length - 1, length);
        ASSERT_TRUE(almost);
        EXPECT_LT(*almost, 1.0);
        EXPECT_EQ(DownloadFraction(length, length), 1.0);
    }
}

}  // namespace
