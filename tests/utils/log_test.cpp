/*
 * Tests the log formatter, the trimming of function names and where log lines go. FormatLogText
 * fills a wide buffer from a printf-like format and an array of LogArg values and returns the
 * length it needs, so a caller can measure first and then format; Format and Line wrap that
 * two-pass use. QLOG adds a prefix of process, thread, time, function and line, and writes each
 * line to standard error and, after SetLogFile, appends it to a file.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <regex>
#include <string>

#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/strings.h"

namespace {

std::wstring Format(const wchar_t* format, std::initializer_list<Utils::LogArg> args)
{
    // This call passes no buffer and only measures; the next one gets two characters more, so a
    // miscount would show as written differing from length.
    const size_t length = Utils::FormatLogText(nullptr, 0, format, args.begin(), args.size());
    std::wstring out(length + 2, L'\0');
    const size_t written = Utils::FormatLogText(out.data(), out.size(), format, args.begin(), args.size());
    EXPECT_EQ(written, length);
    // Drops the terminator and spare room, keeping exactly the measured text.
    out.resize(length);
    return out;
}

template <typename... Args>
std::wstring Line(const wchar_t* format, const Args&... args)
{
    // Converts each argument to a LogArg and passes them together as one list, in order.
    return Format(format, {Utils::LogArg::From(args)...});
}

TEST(Log, PrefixMatchesByteForByte)
{
    // The prefix takes process id, thread id, year, month, day, hour, minute, second, millisecond,
    // function and line before the message's own arguments; 4242 prints as P04242 and 35 as 0035,
    // padded with zeros to five and four digits.
    const std::wstring line = Line(QUILLON_LOG_PREFIX L"DL_TYPE=%d\r\n", 4242u, 128u, 2024, 1, 2, 9, 5, 3, 7,
                                   std::string_view("CDownloadInstaller::Start"), 35, 3);
    EXPECT_EQ(line, L"<P04242><T00128><2024-01-02 09:05:03.007>(CDownloadInstaller::Start)<0035>: DL_TYPE=3\r\n");
}

TEST(Log, WidthsAreMinimums)
{
    // Values wider than the padding print in full: 1234567 is not cut to five digits, nor 12345 to
    // four.
    const std::wstring line = Line(QUILLON_LOG_PREFIX L"THREAD BEGIN\r\n", 1234567u, 98765432u, 2024, 12, 31, 23, 59,
                                   59, 999, std::string_view("Utils::Thread::CallBack"), 12345);
    EXPECT_EQ(line,
              L"<P1234567><T98765432><2024-12-31 23:59:59.999>(Utils::Thread::CallBack)<12345>: THREAD BEGIN\r\n");
}

TEST(Log, MessageConversions)
{
    EXPECT_EQ(Line(L"error:%d:%s\r\n", 28, "Timeout was reached"), L"error:28:Timeout was reached\r\n");
    EXPECT_EQ(Line(L"partPath::%s", std::wstring(L"C:\\x\\\u5B89.part")), L"partPath::C:\\x\\\u5B89.part");
    // %lld takes a 64-bit value, here beyond the 32-bit range.
    EXPECT_EQ(Line(L"Download File Length %lld", 5368709120LL), L"Download File Length 5368709120");
    // %f prints six decimals and %% a single percent sign.
    EXPECT_EQ(Line(L" %dM %dM   progress:%f%%  speed:%f \n", 3, 10, 30.5, 1024.0),
              L" 3M 10M   progress:30.500000%  speed:1024.000000 \n");
    EXPECT_EQ(Line(L"code=%ld", -5L), L"code=-5");
    // A narrow string is read as UTF-8 and a wide one is copied as it is; both end up in the wide
    // line.
    EXPECT_EQ(Line(L"%s|%s", "\xE4\xB8\xAD", L"\u6587"), L"\u4E2D|\u6587");
    // Precision, width, left alignment and zero padding follow printf: "abcdef" cut to 3, 42
    // padded to 5, 7 padded on the right to 3, 255 as 0FF.
    EXPECT_EQ(Line(L"%.3s|%5d|%-3d|%03X", "abcdef", 42, 7, 255u), L"abc|   42|7  |0FF");
}

TEST(Log, BrokenFormatsDoNotReadMissingArguments)
{
    // A conversion with no argument left is written out literally, and so is a lone trailing
    // percent.
    EXPECT_EQ(Line(L"a %d b %d", 1), L"a 1 b %d");
    EXPECT_EQ(Line(L"trailing %"), L"trailing %");
    // A null narrow string prints as "(null)" instead of being read.
    EXPECT_EQ(Line(L"%s", static_cast<const char*>(nullptr)), L"(null)");
}

TEST(Log, TruncatedBufferStaysTerminated)
{
    const Utils::LogArg args[] = {Utils::LogArg::From(12345)};
    wchar_t small[4];
    // The buffer holds 4 characters but "n=12345" needs 7; the return is still 7 and the text is
    // cut to three characters and a terminator.
    const size_t needed = Utils::FormatLogText(small, 4, L"n=%d", args, 1);
    EXPECT_EQ(needed, 7u);
    EXPECT_EQ(std::wstring(small), L"n=1");
}

struct Sample {
    // __PRETTY_FUNCTION__ gives the full signature; QualifiedFunctionName keeps only the scoped
    // name.
    std::string_view Method() { return Utils::QualifiedFunctionName(__PRETTY_FUNCTION__); }
    std::string_view Const() const { return Utils::QualifiedFunctionName(__PRETTY_FUNCTION__); }
    std::string_view Lambda()
    {
        auto handler = [](int, double, const wchar_t*) { return Utils::QualifiedFunctionName(__PRETTY_FUNCTION__); };
        return handler(0, 0, nullptr);
    }
};

std::string_view FreeFunction(int, const std::wstring&)
{
    return Utils::QualifiedFunctionName(__PRETTY_FUNCTION__);
}

TEST(Log, FunctionNamesAreQualifiedWithoutSignature)
{
    Sample sample;
    // Return type, parameters and a trailing const are dropped; the anonymous namespace stays as
    // {anonymous}.
    EXPECT_EQ(sample.Method(), "{anonymous}::Sample::Method");
    EXPECT_EQ(sample.Const(), "{anonymous}::Sample::Const");
    EXPECT_EQ(FreeFunction(0, L""), "{anonymous}::FreeFunction");
    const std::string lambda(sample.Lambda());
    // Compilers name lambdas differently after "<lambda", so only the prefix is checked.
    EXPECT_EQ(lambda.rfind("{anonymous}::Sample::Lambda()::<lambda", 0), 0u) << lambda;
    EXPECT_EQ(Utils::QualifiedFunctionName("void Utils::Thread::CallBack(Utils::Thread*)"), "Utils::Thread::CallBack");
    // The return type and its template arguments are skipped, while those in the scope, Bar<int>,
    // stay.
    EXPECT_EQ(Utils::QualifiedFunctionName("std::vector<int, std::allocator<int> > Foo::Bar<int>::Get(int) const"),
              "Foo::Bar<int>::Get");
    // operator() keeps its own parentheses; only the parameter list after it is cut.
    EXPECT_EQ(Utils::QualifiedFunctionName("bool Foo::operator()(int)"), "Foo::operator()");
}

#ifndef _WIN32
TEST(Log, LineReachesStandardErrorWhole)
{
    testing::internal::CaptureStderr();
    // QLOG sits on the very next line, so its line number is this one plus one.
    const int line = __LINE__ + 1;
    QLOG(L"GetConnectivity %d", 0);
    const std::string output = testing::internal::GetCapturedStderr();
    // <P.....><T.....><yyyy-mm-dd hh:mm:ss.mmm>(function)<line>: message, and nothing else
    char expected[200];
    // The pattern wants at least five digits for process and thread ids and the line padded with
    // zeros to four.
    std::snprintf(expected, sizeof expected,
                  "^<P[0-9]{5,}><T[0-9]{5,}><[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}>"
                  "\\(\\{anonymous\\}::Log_LineReachesStandardErrorWhole_Test::TestBody\\)<%04d>: GetConnectivity 0$",
                  line);
    EXPECT_TRUE(std::regex_search(output, std::regex(expected))) << output;
    // The message has no line end, and QLOG adds none.
    EXPECT_EQ(output.back(), '0') << "no line end added";
}
#endif

// The copy of the log a release engineer asks for: appended to, each line in
// the file as soon as it is logged, readable by others meanwhile; a path that
// cannot be opened is refused and logging goes on without it.
TEST(Log, LogFileIsAppendedLineByLineAndReadableMeanwhile)
{
    QuillonTest::TempDir temp;
    // The file already holds a line from an earlier run, so SetLogFile must append instead of
    // truncating.
    const std::wstring path = temp.WriteFile(L"setup log.txt", "earlier run\r\n");
    ASSERT_TRUE(Utils::SetLogFile(path));
    QLOG(L"first line %d\r\n", 1);
    // Read while the installer still holds the file open.
    const std::string afterOne = QuillonTest::ReadFileBytes(path);
    QLOG(L"第二行 %s\r\n", std::wstring(L"два"));
    const std::string afterTwo = QuillonTest::ReadFileBytes(path);
    // An empty path stops file logging; the next line must not reach the file.
    EXPECT_TRUE(Utils::SetLogFile(L""));
    QLOG(L"not in the file\r\n");

    EXPECT_EQ(afterOne.rfind("earlier run\r\n<P", 0), 0u) << afterOne;
    EXPECT_TRUE(afterOne.ends_with(": first line 1\r\n")) << afterOne;
    // The second read starts with the first, so nothing already written was rewritten.
    EXPECT_EQ(afterTwo.rfind(afterOne, 0), 0u);
    EXPECT_TRUE(afterTwo.ends_with(": 第二行 два\r\n")) << afterTwo;
    // The final read equals the second, showing the line logged after SetLogFile("") stayed out.
    EXPECT_EQ(QuillonTest::ReadFileBytes(path), afterTwo);

    // A missing folder is made; a folder that cannot be (a file stands in
    // its way) refuses the path, and logging goes on without it.
    const std::wstring nested = temp / L"logs/today/setup.log";
    // The missing folders logs and today are made before the file is opened.
    ASSERT_TRUE(Utils::SetLogFile(nested));
    QLOG(L"in a new folder\r\n");
    EXPECT_TRUE(Utils::SetLogFile(L""));
    EXPECT_TRUE(QuillonTest::ReadFileBytes(nested).ends_with(": in a new folder\r\n"));
    // The parent here is a regular file, so no folder can be made and the path is refused; QLOG
    // afterwards must still work.
    EXPECT_FALSE(Utils::SetLogFile(temp / L"setup log.txt/setup.log"));
    QLOG(L"still logged\r\n");
}

// An elevated installer appends to the log a user names: never through a
// link at its last component, nor to a second name of some other file.
TEST(Log, LogFileIsNeverALinkToAnotherFile)
{
    QuillonTest::TempDir temp;
    const std::wstring target = temp.WriteFile(L"protected.txt", "precious\n");
    const std::wstring symbolic = temp / L"symbolic.log";
    const std::wstring hard = temp / L"hard.log";
#ifdef _WIN32
    const bool haveSymbolic = ::CreateSymbolicLinkW(symbolic.c_str(), target.c_str(), 0) != 0;
    const bool haveHard = ::CreateHardLinkW(hard.c_str(), target.c_str(), nullptr) != 0;
#else
    const bool haveSymbolic = ::symlink(Utils::NarrowPath(target).c_str(), Utils::NarrowPath(symbolic).c_str()) == 0;
    const bool haveHard = ::link(Utils::NarrowPath(target).c_str(), Utils::NarrowPath(hard).c_str()) == 0;
#endif
    // Hard links are required; symbolic links may be refused on Windows, so they are checked only
    // when made.
    ASSERT_TRUE(haveHard) << "this file system makes no hard links";
    // A hard link is a second name of protected.txt, so SetLogFile refuses it and the target keeps
    // its content.
    EXPECT_FALSE(Utils::SetLogFile(hard));
    QLOG(L"not in the protected file\r\n");
    EXPECT_EQ(QuillonTest::ReadFileBytes(target), "precious\n");
    if (haveSymbolic) {
        // Windows opens the link itself (Wine a file of its own), POSIX
        // refuses it; either way nothing reaches the file it points to.
        const bool opened = Utils::SetLogFile(symbolic);
        QLOG(L"not in the protected file either\r\n");
        EXPECT_EQ(QuillonTest::ReadFileBytes(target), "precious\n");
#ifndef _WIN32
        EXPECT_FALSE(opened);
#else
        (void)opened;
#endif
    }
    // Closes whatever file the symbolic-link case may have opened, so the temp folder can be
    // removed.
    EXPECT_TRUE(Utils::SetLogFile(L""));
#ifndef _WIN32
    EXPECT_TRUE(haveSymbolic) << "symbolic links are made everywhere on POSIX";
#endif
}

}  // namespace
