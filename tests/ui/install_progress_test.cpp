#include "ui/install_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(InstallProgress, DownloadFillsItsShareOfTheBar)
{
    struct Case {
        double scale;
        double fraction;
        int percent;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.7, 0.5, 35},
        {0.7, 0.0, 0},
        {0.7, 1.0, 70},
        {1.0, 1.0, 100},
        {0.0, 1.0, 0},
        {0.5, 0.333, 16},
        // Scales that would leave 0..100 fall back to 0.7.
        {nan, 0.5, 35},
        {inf, 0.5, 35},
        {-inf, 1.0, 70},
        {1e300, 0.5, 35},
        {1.5, 1.0, 70},
        {-0.1, 1.0, 70},
        // Fractions a server got wrong still land on the bar.
        {0.7, nan, 0},
        {0.7, 2.0, 100},
        {0.7, -1.0, 0},
    };
    for (const Case& c : cases) {
        const CInstallProgress progress(c.scale);
        EXPECT_EQ(progress.OnDownload(c.fraction), c.percent) << "scale " << c.scale << " fraction " << c.fraction;
    }
}

TEST(InstallProgress, InstallReportsAdvanceTheRest)
{
    struct Case {
        std::vector<double> reports;
        std::vector<int> percents;
    };
    const Case cases[] = {
        {{0.0, 0.0, 0.0}, {74, 78, 83}},  // 0.15, 0.30, 0.45: the second truncates 78.999...
        {{0.0, 0.9}, {74, 97}},
        {{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {74, 78, 83, 88, 92, 97, 98, 98}},  // stops at 95 %
        {{1.0}, {100}},
        {{5.0}, {100}},  // a package that overshoots
    };
    for (const Case& c : cases) {
        CInstallProgress progress(0.7);
        for (size_t i = 0; i < c.reports.size(); ++i) {
            EXPECT_EQ(progress.OnInstall(c.reports[i]), c.percents[i]) << "report " << i;
        }
    }
}

TEST(InstallProgress, AccumulatorIsNeverReset)
{
    CInstallProgress progress(0.7);
    progress.OnInstall(0.6);
    progress.OnDownload(0.2);  // a second run's download
    EXPECT_DOUBLE_EQ(progress.Accumulator(), 0.6);
    EXPECT_EQ(progress.OnInstall(0.0), 92);  // 0.75 of the share
}

TEST(ProgressText, BuiltInTextsAndSkinFormats)
{
    const ProgressWording wording{L"正在安装中:%d%%，请稍候...", L"正在安装中:%d%%，请耐心等待..."};
    struct Case {
        const wchar_t* skin;
        int percent;
        double seconds;
        const wchar_t* text;
        bool refused;
    };
    const Case cases[] = {
        {L"", 35, 10.0, L"正在安装中:35%，请稍候...", false},
        {L"", 35, 60.0, L"正在安装中:35%，请稍候...", false},
        {L"", 35, 60.5, L"正在安装中:35%，请耐心等待...", false},
        {L"Installing %d%%", 7, 100.0, L"Installing 7%", false},
        {L"%03d", 7, 0.0, L"007", false},
        // Refused formats fall back to the built-in text.
        {L"%s", 7, 0.0, L"正在安装中:7%，请稍候...", true},
        {L"%d %d", 7, 0.0, L"正在安装中:7%，请稍候...", true},
        {L"%n", 7, 90.0, L"正在安装中:7%，请耐心等待...", true},
        {L"100%", 7, 0.0, L"正在安装中:7%，请稍候...", true},
    };
    for (const Case& c : cases) {
        bool refused = !c.refused;
        EXPECT_EQ(ProgressText(c.skin, c.percent, c.seconds, wording, &refused), c.text);
        EXPECT_EQ(refused, c.refused);
    }
    // The text is cut to the label's buffer of 250 characters.
    const std::wstring longFormat = std::wstring(300, L'x') + L"%d";
    EXPECT_EQ(ProgressText(longFormat, 1, 0.0, wording).size(), 249u);
}

// The wording comes from a file a person edits: one that is not a single
// integer conversion never reaches the formatter, and the percentage shows.
TEST(ProgressText, AWordingThatIsNotOneIntegerConversionShowsThePercentage)
{
    const struct {
        ProgressWording wording;
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {{L"Installing: %d%%. Please wait", L"%s"}, 10.0, L"Installing: 35%. Please wait"},
        {{L"Installing: %d%%. Please wait", L"%s"}, 61.0, L"35%"},
        {{L"%d%d", L"Still %d%%"}, 0.0, L"35%"},
        {{L"", L""}, 0.0, L"35%"},
        {{L"Installing", L"Installing"}, 90.0, L"35%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressText(L"", 35, c.seconds, c.wording), c.text);
    }
}

}  // namespace
