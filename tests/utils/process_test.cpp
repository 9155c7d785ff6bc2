/*
 * Runs a helper child program through Utils::Process and checks its output pipe, exit code,
 * termination, argument quoting, start failures and the command-line length limit. Each test
 * passes words that tell the child what to print or how to exit. Output is read until ReadOutput
 * returns 0, and only then does the test call Wait.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "utils/exception.h"
#include "utils/process.h"

namespace {

std::wstring Child()
{
    return QuillonTest::BinProgram(L"quillon_test_child");
}

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

// A return of 0 from ReadOutput is taken as end of output; reading before Wait lets a child that
// fills the pipe finish.
std::string ReadAll(Utils::Process& process)
{
    std::string output;
    char buffer[256];
    while (size_t n = process.ReadOutput(buffer, sizeof buffer)) {
        output.append(buffer, n);
    }
    return output;
}

// Drops every carriage return so CRLF output on Windows compares equal to the LF text expected on
// every platform.
std::string Normalised(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

TEST(Process, CapturesOutputAndExitCode)
{
    Utils::Process process;
    process.Start(Quoted(Child()) + L" print=Encode=UTF8 print=State=Success exit=3");
    EXPECT_NE(process.ProcessId(), 0u);
    EXPECT_EQ(Normalised(ReadAll(process)), "Encode=UTF8\nState=Success\n");
    EXPECT_EQ(process.Wait(), 3u);
    process.Close();
}

TEST(Process, ArgumentsArriveAsTheChildExpects)
{
    Utils::Process process;
    // The quoted argument holds spaces and must arrive as one word; the child prints the word
    // "program", then each argument in brackets.
    process.Start(Quoted(Child()) + L" args /S \"-instdir=C:\\Program Files\\Quillon\" /D=C:\\x");
    EXPECT_EQ(Normalised(ReadAll(process)),
              "[program]\n[args]\n[/S]\n[-instdir=C:\\Program Files\\Quillon]\n[/D=C:\\x]\n");
    EXPECT_EQ(process.Wait(), 0u);
}

TEST(Process, LargeOutputDoesNotBlock)
{
    Utils::Process process;
    // 300000 bytes is more than a pipe usually buffers, so only reading while the child writes
    // lets it end.
    process.Start(Quoted(Child()) + L" bytes=300000");
    EXPECT_EQ(ReadAll(process).size(), 300000u);
    EXPECT_EQ(process.Wait(), 0u);
}

TEST(Process, TerminateEndsAWaitingChild)
{
    Utils::Process process;
    // The child waits for input that never comes: the installer holds the
    // write end of its standard input.
    process.Start(Quoted(Child()) + L" echo-stdin print=done");
    // Terminate runs while the child blocks on stdin, so it must end with a nonzero code and print
    // nothing, not even "done".
    process.Terminate(9);
    EXPECT_NE(process.Wait(), 0u);
    EXPECT_EQ(Normalised(ReadAll(process)), "");
}

// The exception says which call failed and the system's reason, for the log.
TEST(Process, MissingProgramThrowsWithTheSystemsReason)
{
    Utils::Process process;
    try {
        process.Start(Quoted(QuillonTest::BinDir() + L"/does-not-exist-42"));
        ADD_FAILURE() << "a missing program started";
    } catch (const Utils::Exception& error) {
        const std::string what = error.what();
#ifdef _WIN32
        // rfind at position 0 matches only at the start, so this checks the prefix: the failing
        // call and error 2, followed by the reason in parentheses.
        EXPECT_EQ(what.rfind("CreateProcessW failed: error 2 (", 0), 0u) << what;
#else
        EXPECT_EQ(what.rfind("posix_spawnp failed: error 2 (", 0), 0u) << what;
#endif
        EXPECT_EQ(what.back(), ')') << what;
    }
}

TEST(Process, CommandLineOf1023CharactersFitsAnd1024Throws)
{
    std::wstring line = Quoted(Child()) + L" print=";
    // Pads the line to exactly 1023 characters; for example, a 60-character prefix leaves a fill
    // of 963 letters.
    const size_t fill = 1023 - line.size();
    line.append(fill, L'a');
    ASSERT_EQ(line.size(), 1023u);
    {
        Utils::Process process;
        process.Start(line);
        EXPECT_EQ(Normalised(ReadAll(process)), std::string(fill, 'a') + "\n");
        EXPECT_EQ(process.Wait(), 0u);
    }
    line += L'a';
    Utils::Process process;
    try {
        process.Start(line);
        FAIL() << "a 1024-character command line must not start";
    } catch (const Utils::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("1023"), std::string::npos);
    }
    // A refused start leaves the process id at 0.
    EXPECT_EQ(process.ProcessId(), 0u);
}

}  // namespace
