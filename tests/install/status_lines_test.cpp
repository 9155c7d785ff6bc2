/*
 * Checks how the package runner and the uninstaller runner turn a child's status text into install
 * events, feeding them text directly without starting any child. ParseOutput takes a whole block
 * and TakeLine a single line, and each case compares three things: the returned number (0 for an
 * ordinary line, 1 for success, 1000 for a failure or error), the events recorded in order, and
 * the code page the runner reports afterwards. StatusLineBuffer is tested on its own for splitting
 * raw bytes into lines across blocks, cutting endless lines and stopping at a NUL.
 * DecodeStatusLine is tested for turning a line into wide text under a given code page.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "install/install_events.h"
#include "install/package_installer.h"
#include "install/status_lines.h"
#include "install/un_installer.h"
#include "support/event_recorder.h"

using QuillonTest::EventRecorder;
using QuillonTest::RecordedEvent;

namespace {

// A package run with every flag set; the status lines do not depend on them.
const CPackageInstaller::Options kAnyPackage{.packagePath = L"p.exe",
                                             .installDir = L"dir",
                                             .desktopShortcut = true,
                                             .secondShortcut = true,
                                             .adminAccount = true,
                                             .processAdmin = true};

// One table row: the text given to ParseOutput, the events it must raise in order, its return
// value, and the code page reported afterwards, where 0 is what a runner that took no accepted
// Encode line reports.
struct LineCase {
    std::wstring block;
    std::vector<RecordedEvent> events;
    int result;
    unsigned codePage;
};

TEST(UninstallerStatusLines, TableOfLines)
{
    // Keys are matched case-sensitively and only at the start of the line, so "progress" and "
    // Progress" raise nothing. Values lose surrounding blanks and a trailing \r, and a value that
    // is not a number reads as 0. "State=Fail" becomes UninstallError with fixed text and returns
    // 1000. The uninstaller accepts "Encode=UTF8" (65001) but not 936, and has no InstPath key.
    const std::vector<LineCase> cases = {
        {L"Progress=0.5", {{EventCode::UninstallProgress, 0.5, L""}}, 0, 0},
        {L"Progress=abc", {{EventCode::UninstallProgress, 0.0, L""}}, 0, 0},
        {L"Progress=0.75 of it\r", {{EventCode::UninstallProgress, 0.75, L""}}, 0, 0},
        {L"Error=disk full\r", {{EventCode::UninstallError, 0.0, L"disk full"}}, 1000, 0},
        {L"State= Success \r", {{EventCode::UninstallSuccess, 0.0, L""}}, 1, 0},
        {L"State=Fail", {{EventCode::UninstallError, 0.0, L"安装包卸载失败"}}, 1000, 0},
        {L"State=success", {}, 0, 0},
        {L"State=Done", {}, 0, 0},
        {L"Encode= UTF8\r", {}, 0, 65001},
        {L"Encode=936", {}, 0, 0},
        {L"progress=0.5", {}, 0, 0},
        {L" Progress=0.5", {}, 0, 0},
        {L"InstPath=C:\\x", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.block.begin(), c.block.end()));
        EventRecorder recorder;
        // A fresh runner per row keeps one row's terminal line or Encode setting from affecting
        // the next.
        CUnInstaller runner(recorder.Callback(), L"u.exe", L"dir");
        EXPECT_EQ(runner.ParseOutput(c.block), c.result);
        EXPECT_EQ(recorder.Events(), c.events);
        EXPECT_EQ(runner.CodePage(), c.codePage);
    }
}

TEST(PackageStatusLines, TableOfLines)
{
    // 900 characters is longer than kStatusValueLimit, so the Message row checks that a value is
    // cut to that limit.
    const std::wstring longValue(900, L'v');
    // Both ExePath and StartExe map to InfoExe, and both UninstExePath and UninstExe map to
    // InfoUninstallerExe. "Error=" gives InstallFail carrying 1000 as its value.
    // TopShowDetention=-1 arrives as 4294967295, the 32-bit unsigned wrap of -1. The
    // FinsihCloseDetention key is matched exactly as spelled. StartupStyle maps NonStartup,
    // AutoStartup and UserStartup to 0, 1 and 2, and an unknown spelling still raises an event
    // with 0. Encode accepts UTF8 and 936, but leaves 0 for ACP or big5.
    const std::vector<LineCase> cases = {
        {L"Progress=0.25", {{EventCode::InstallProgress, 0.25, L""}}, 0, 0},
        {L"InstPath=C:\\Program Files\\Quillon\r",
         {{EventCode::InfoInstallPath, 0.0, L"C:\\Program Files\\Quillon"}},
         0,
         0},
        {L"State=Success", {{EventCode::InstallSuccess, 0.0, L""}}, 1, 0},
        {L"State=\tFail \r", {{EventCode::InstallFail, 0.0, L"安装包安装失败"}}, 1000, 0},
        {L"State=success", {}, 0, 0},
        {L"ExePath=C:\\q\\Quillon.exe", {{EventCode::InfoExe, 0.0, L"C:\\q\\Quillon.exe"}}, 0, 0},
        {L"StartExe=C:\\q\\Start.exe", {{EventCode::InfoExe, 0.0, L"C:\\q\\Start.exe"}}, 0, 0},
        {L"UninstExePath=C:\\q\\un.exe", {{EventCode::InfoUninstallerExe, 0.0, L"C:\\q\\un.exe"}}, 0, 0},
        {L"UninstExe=C:\\q\\un2.exe", {{EventCode::InfoUninstallerExe, 0.0, L"C:\\q\\un2.exe"}}, 0, 0},
        {L"UninstEp=C:\\q\\uninst.ep", {{EventCode::InfoUninstallerEp, 0.0, L"C:\\q\\uninst.ep"}}, 0, 0},
        {L"Error=disk full\r", {{EventCode::InstallFail, 1000.0, L"disk full"}}, 1000, 0},
        {L"TopShowDetention=1500", {{EventCode::InfoTopShowDetention, 1500.0, L""}}, 0, 0},
        {L"TopShowDetention=-1", {{EventCode::InfoTopShowDetention, 4294967295.0, L""}}, 0, 0},
        {L"TopShowDetention=soon", {{EventCode::InfoTopShowDetention, 0.0, L""}}, 0, 0},
        {L"FinsihCloseDetention=20", {{EventCode::InfoFinishCloseDetention, 20.0, L""}}, 0, 0},
        {L"StartUrl=https://sorvane.example/", {{EventCode::InfoStartUrl, 0.0, L"https://sorvane.example/"}}, 0, 0},
        {L"StartupStyle=  AutoStartup \r", {{EventCode::InfoStartupStyle, 1.0, L""}}, 0, 0},
        {L"StartupStyle=UserStartup", {{EventCode::InfoStartupStyle, 2.0, L""}}, 0, 0},
        {L"StartupStyle=NonStartup", {{EventCode::InfoStartupStyle, 0.0, L""}}, 0, 0},
        {L"StartupStyle=autostartup", {{EventCode::InfoStartupStyle, 0.0, L""}}, 0, 0},
        {L"Encode=UTF8", {}, 0, 65001},
        {L"Encode=936", {}, 0, 936},
        {L"Encode=ACP", {}, 0, 0},
        {L"Encode=big5", {}, 0, 0},
        {L"Message=hello there", {{EventCode::InfoMessage, 0.0, L"hello there"}}, 0, 0},
        {L"Message=" + longValue, {{EventCode::InfoMessage, 0.0, longValue.substr(0, kStatusValueLimit)}}, 0, 0},
        {L"message=hi", {}, 0, 0},
        {L"", {}, 0, 0},
    };
    for (const auto& c : cases) {
        // The trace is limited to 40 characters because the long Message row runs to 908.
        SCOPED_TRACE(std::string(c.block.begin(), c.block.begin() + std::min<size_t>(c.block.size(), 40)));
        EventRecorder recorder;
        CPackageInstaller runner(recorder.Callback(), kAnyPackage);
        EXPECT_EQ(runner.ParseOutput(c.block), c.result);
        EXPECT_EQ(recorder.Events(), c.events);
        EXPECT_EQ(runner.CodePage(), c.codePage);
    }
}

TEST(PackageStatusLines, InstallVersionIsStoredWithoutAnEvent)
{
    EventRecorder recorder;
    CPackageInstaller runner(recorder.Callback(), kAnyPackage);
    // InstallVersion only stores the version on the runner and returns 0 without raising any
    // event.
    EXPECT_EQ(runner.ParseOutput(L"InstallVersion=3.14.159\n"), 0);
    EXPECT_TRUE(recorder.Events().empty());
    EXPECT_EQ(runner.InstalledVersion().major, 3);
    EXPECT_EQ(runner.InstalledVersion().minor, 14);
    EXPECT_EQ(runner.InstalledVersion().patch, 159);
    // A partial version keeps the fields it does not reach.
    runner.ParseOutput(L"InstallVersion=4.1\n");
    // "4.1" overwrites major and minor, while patch keeps 159 from the earlier line.
    EXPECT_EQ(runner.InstalledVersion().major, 4);
    EXPECT_EQ(runner.InstalledVersion().minor, 1);
    EXPECT_EQ(runner.InstalledVersion().patch, 159);
}

TEST(PackageStatusLines, BlockRaisesInLineOrderAndOnlyTheFirstTerminalLineCounts)
{
    EventRecorder recorder;
    CPackageInstaller runner(recorder.Callback(), kAnyPackage);
    // Parsing stops counting at the first terminal line: it returns 1, and the "Error=late" and
    // "Progress=0.9" lines after it raise nothing.
    EXPECT_EQ(runner.ParseOutput(L"Progress=0.5\nInstPath=D:\\Q\nState=Success\nError=late\nProgress=0.9\n"), 1);
    const std::vector<RecordedEvent> expected = {{EventCode::InstallProgress, 0.5, L""},
                                                 {EventCode::InfoInstallPath, 0.0, L"D:\\Q"},
                                                 {EventCode::InstallSuccess, 0.0, L""}};
    EXPECT_EQ(recorder.Events(), expected);
    // Later blocks of the same run are ignored as well.
    EXPECT_EQ(runner.ParseOutput(L"State=Fail\n"), 0);
    // The runner remembers that it has already seen an outcome, so a later block's "State=Fail"
    // returns 0 and adds no events.
    EXPECT_EQ(recorder.Events(), expected);
}

TEST(UninstallerStatusLines, OnlyTheFirstTerminalLineCounts)
{
    EventRecorder recorder;
    CUnInstaller runner(recorder.Callback(), L"u.exe", L"dir");
    // A repeated success line and a following error are both ignored, so exactly one
    // UninstallSuccess is raised.
    EXPECT_EQ(runner.ParseOutput(L"State=Success\nState=Success\r\nError=x\n"), 1);
    EXPECT_EQ(recorder.Codes(), (std::vector<EventCode>{EventCode::UninstallSuccess}));
}

// The rule the runners apply to a child's lines as they come: an ordinary
// line raises its event at once, the first terminal line's event is handed
// back to be raised at the run's end, and nothing after it counts.
TEST(StatusRunnerLines, TheTerminalEventIsHandedBackAndWhatFollowsIsIgnored)
{
    {
        EventRecorder recorder;
        CPackageInstaller runner(recorder.Callback(), kAnyPackage);
        std::optional<StatusEvent> outcome;
        // An ordinary line is raised through the callback at once, returns 0 and leaves the
        // outcome empty.
        EXPECT_EQ(runner.TakeLine(L"Progress=0.5", outcome), 0);
        EXPECT_FALSE(outcome);
        // A terminal line returns 1000 and is stored in the outcome for the caller instead of
        // being raised.
        EXPECT_EQ(runner.TakeLine(L"State=Fail\r", outcome), 1000);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->code, EventCode::InstallFail);
        EXPECT_EQ(outcome->text, L"安装包安装失败");
        // A separate optional shows that nothing after the outcome is handed back, not even a
        // success line.
        std::optional<StatusEvent> later;
        EXPECT_EQ(runner.TakeLine(L"State=Success", later), 0);
        EXPECT_EQ(runner.TakeLine(L"InstPath=D:\\Q", later), 0);
        EXPECT_FALSE(later);
        EXPECT_EQ(recorder.Events(), (std::vector<RecordedEvent>{{EventCode::InstallProgress, 0.5, L""}}));
    }
    {
        EventRecorder recorder;
        CUnInstaller runner(recorder.Callback(), L"u.exe", L"dir");
        std::optional<StatusEvent> outcome;
        // For the uninstaller, "Error=" is handed back as UninstallError with the value's text.
        EXPECT_EQ(runner.TakeLine(L"Error=disk full", outcome), 1000);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->code, EventCode::UninstallError);
        EXPECT_EQ(outcome->text, L"disk full");
        EXPECT_TRUE(recorder.Events().empty()) << "the outcome waits for the caller";
        std::optional<StatusEvent> later;
        EXPECT_EQ(runner.TakeLine(L"State=Success", later), 0);
        EXPECT_FALSE(later);
        EXPECT_TRUE(recorder.Events().empty());
    }
}

TEST(StatusLineBuffer, KeepsAnIncompleteLineForTheNextBlock)
{
    StatusLineBuffer buffer;
    std::string line;
    // 16 bytes: "Progress=0.5" is a full line and is returned without its \n, while "Sta" stays
    // pending until more bytes arrive.
    buffer.Append("Progress=0.5\nSta", 16);
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, "Progress=0.5");
    EXPECT_FALSE(buffer.NextLine(line));
    // These 11 bytes complete the pending "Sta". The \r is kept in the returned line, and the
    // parsing shown earlier strips it.
    buffer.Append("te=Fail\r\nEr", 11);
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, "State=Fail\r");
    EXPECT_FALSE(buffer.NextLine(line));
    // TakeRest hands over the unterminated tail "Er" once, and returns false after that.
    ASSERT_TRUE(buffer.TakeRest(line));
    EXPECT_EQ(line, "Er");
    EXPECT_FALSE(buffer.TakeRest(line));
}

// A line without end keeps only its beginning: it is handed over once it
// reaches the limit, the rest of it is dropped up to its line feed, and the
// lines after it are whole.
TEST(StatusLineBuffer, AnEndlessLineIsCutAndTheNextLinesSurvive)
{
    StatusLineBuffer buffer;
    std::string line;
    std::vector<std::string> lines;
    const std::string refresh = "Progress=0.5\r";
    // 100000 refreshes of 13 bytes give 1,300,000 bytes with no line feed, which is far past
    // kMaxPendingLine.
    for (int i = 0; i < 100000; ++i) {
        buffer.Append(refresh.data(), refresh.size());
        while (buffer.NextLine(line)) {
            lines.push_back(line);
        }
    }
    buffer.Append("tail\nState=Success\n", 19);
    while (buffer.NextLine(line)) {
        lines.push_back(line);
    }
    // Only two lines come out: the cut beginning of the endless line, then "State=Success". "tail"
    // belongs to the endless line and is dropped together with the rest of it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), StatusLineBuffer::kMaxPendingLine);
    EXPECT_EQ(lines[0].compare(0, refresh.size(), refresh), 0);
    EXPECT_EQ(lines[1], "State=Success");

    // A long line cut inside one block, followed by a normal one.
    const std::string block = std::string(10000, 'x') + "\nProgress=0.9\n";
    // The same cut-and-skip happens within a single Append: 10000 x's are cut at the limit, the
    // remainder up to the line feed is dropped, and the next line stays whole.
    buffer.Append(block.data(), block.size());
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, std::string(StatusLineBuffer::kMaxPendingLine, 'x'));
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, "Progress=0.9");
    EXPECT_FALSE(buffer.NextLine(line));
}

TEST(StatusLineBuffer, ABlockEndsAtItsFirstNul)
{
    StatusLineBuffer buffer;
    std::string line;
    const char block[] = "State=Su\0ignored\n";
    // sizeof - 1 leaves out only the literal's final NUL. The embedded NUL ends the block, so
    // "ignored\n" is dropped and "State=Su" continues with the next block.
    buffer.Append(block, sizeof block - 1);
    buffer.Append("ccess\n", 6);
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, "State=Success");
}

TEST(StatusLineBuffer, UnusableCodePageFallsBackToAnsi)
{
    // 2147483647 is not a usable code page, so the ANSI fallback is used. ASCII text, including
    // the \r, comes back unchanged.
    EXPECT_EQ(DecodeStatusLine("State=Fail\r", 2147483647u), L"State=Fail\r");
    // With 936 the non-ASCII bytes are decoded under that code page into the two expected
    // characters.
    EXPECT_EQ(DecodeStatusLine("Message=\xB4\xC5\xC5\xCC", 936), L"Message=\u78C1\u76D8");
    // Empty input decodes to an empty string.
    EXPECT_EQ(DecodeStatusLine("", 936), L"");
}

}  // namespace
