// The way the installed product is started as the signed-in user, and, under
// Wine, that each way starts a program.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/strings.h"
#include "utils/user_start.h"

namespace {

using Utils::UserStartWay;

TEST(UserStart, TheWayFollowsTheAccountAndTheDesktop)
{
    const struct {
        bool system;
        bool elevated;
        bool shellRunning;
        bool userSignedIn;
        UserStartWay way;
    } cases[] = {
        {false, false, true, false, UserStartWay::Plain},
        {false, false, false, false, UserStartWay::Plain},
        {false, true, true, false, UserStartWay::ShellToken},
        // Elevated with no shell: nobody else's rights to take.
        {false, true, false, false, UserStartWay::Plain},
        {true, true, false, true, UserStartWay::ConsoleUserToken},
        // LocalSystem with a shell in its own session (a console opened as
        // LocalSystem) still starts it as the console's user.
        {true, true, true, true, UserStartWay::ConsoleUserToken},
        {true, true, true, false, UserStartWay::NotStarted},
        {true, false, false, false, UserStartWay::NotStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << c.system << " elevated " << c.elevated << " shell "
                                        << c.shellRunning << " user " << c.userSignedIn);
        Utils::UserStartFacts facts;
        facts.system = c.system;
        facts.elevated = c.elevated;
        facts.shellRunning = c.shellRunning;
        facts.userSignedIn = c.userSignedIn;
        EXPECT_EQ(Utils::ChooseUserStartWay(facts), c.way);
    }
}

TEST(UserStart, CommandLineStartsAProgramItselfAndHandsTheRestToTheShell)
{
    const struct {
        const wchar_t* target;
        const wchar_t* windowsFolder;
        const wchar_t* commandLine;
    } cases[] = {
        {L"C:\\Apps\\Quillon\\Quillon.exe", L"C:\\Windows", L"\"C:\\Apps\\Quillon\\Quillon.exe\""},
        {L"D:\\Program Files\\Q\\APP.EXE", L"C:\\Windows", L"\"D:\\Program Files\\Q\\APP.EXE\""},
        {L"https://sorvane.example/start?a=1,b=2", L"C:\\Windows",
         L"\"C:\\Windows\\explorer.exe\" \"https://sorvane.example/start?a=1,b=2\""},
        // An address that ends in ".exe" is still the browser's to open.
        {L"http://dl.example/setup.exe", L"C:\\Windows\\",
         L"\"C:\\Windows\\explorer.exe\" \"http://dl.example/setup.exe\""},
        {L"C:\\Apps\\readme.txt", L"C:\\Windows", L"\"C:\\Windows\\explorer.exe\" \"C:\\Apps\\readme.txt\""},
        // A folder's closing backslash must not quote the closing quote.
        {L"C:\\Apps\\Quillon\\", L"C:\\Windows", L"\"C:\\Windows\\explorer.exe\" \"C:\\Apps\\Quillon\\\\\""},
        {L"C:\\Apps\\.exe", L"C:\\Windows", L"\"C:\\Apps\\.exe\""},
        {L".exe", L"C:\\Windows", L"\"C:\\Windows\\explorer.exe\" \".exe\""},
        {L"https://x.example/?q=\"quoted\"", L"C:\\Windows", L""},
        {L"", L"C:\\Windows", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::WideToUtf8(c.target));
        EXPECT_EQ(Utils::UserStartCommandLine(c.target, c.windowsFolder), c.commandLine);
    }
}

#ifdef _WIN32
}  // namespace

// Not in the SDK's headers; user32 exports it.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

namespace {

// Wine's headless desktop has no shell: a window of this process stands in
// while the object lives, so the shell's token is this test's own.
class StandInShell {
public:
    StandInShell()
        : m_Window(::CreateWindowExW(0, L"STATIC", L"shell", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr))
    {
        m_Set = m_Window != nullptr && ::GetShellWindow() == nullptr && ::SetShellWindow(m_Window);
    }
    ~StandInShell()
    {
        if (m_Window != nullptr) {
            ::DestroyWindow(m_Window);
        }
    }
    StandInShell(const StandInShell&) = delete;
    StandInShell& operator=(const StandInShell&) = delete;

    bool Set() const { return m_Set; }

private:
    HWND m_Window;
    bool m_Set = false;
};

// The test child, copied into a folder of the test's, marks each start with
// its working directory.
class UserStartUnderWine : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Utils::CreateDirectories(m_Temp / L"app"));
        ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"quillon_test_child"), m_Program, false));
        m_Temp.WriteFile(L"app/product.exe.started", "");
    }

    // The lines the program wrote, once there are count of them (30 s at most).
    std::string WaitForStarts(size_t count) const
    {
        std::string marks;
        QuillonTest::WaitUntil(
            [&] {
                marks = QuillonTest::ReadFileBytes(m_Program + L".started");
                return static_cast<size_t>(std::count(marks.begin(), marks.end(), '\n')) >= count;
            },
            std::chrono::seconds(30), std::chrono::milliseconds(100));
        return marks;
    }

    QuillonTest::TempDir m_Temp;
    const std::wstring m_Program = m_Temp / L"app/product.exe";
};

// Wine runs programs elevated: with no shell, the product starts plainly;
// with one, with a copy of the shell's token.
TEST_F(UserStartUnderWine, StartsTheProductInItsOwnFolder)
{
    const std::string folder = Utils::WideToUtf8(m_Temp / L"app") + "\n";
    ASSERT_EQ(Utils::ShellOpenAsUser(m_Program), Utils::UserOpenResult::Opened);
    EXPECT_EQ(WaitForStarts(1), folder);

    const StandInShell shell;
    ASSERT_TRUE(shell.Set());
    ASSERT_EQ(Utils::ShellOpenAsUser(m_Program), Utils::UserOpenResult::Opened);
    EXPECT_EQ(WaitForStarts(2), folder + folder);
}

// Each way, forced: the program starts, in the folder asked for or its own.
// Wine starts it whatever token it is given; what Windows does with the
// token is not shown here.
TEST_F(UserStartUnderWine, EachWayStartsTheProgram)
{
    const StandInShell shell;
    ASSERT_TRUE(shell.Set());
    const struct {
        UserStartWay way;
        std::wstring directory;
    } cases[] = {
        {UserStartWay::Plain, L""},
        {UserStartWay::ShellToken, m_Temp.Path()},
        {UserStartWay::ConsoleUserToken, L""},
    };
    std::string expected;
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        ASSERT_EQ(Utils::ShellOpenWithWay(c.way, m_Program, false, c.directory), Utils::UserOpenResult::Opened);
        expected += Utils::WideToUtf8(c.directory.empty() ? m_Temp / L"app" : c.directory) + "\n";
        EXPECT_EQ(WaitForStarts(++count), expected);
    }
}

TEST_F(UserStartUnderWine, AMissingProgramNoShellOrNobodySignedInStartsNothing)
{
    {
        const std::wstring missing = m_Temp / L"app/missing.exe";
        const StandInShell shell;
        ASSERT_TRUE(shell.Set());
        for (const UserStartWay way : {UserStartWay::Plain, UserStartWay::ShellToken, UserStartWay::ConsoleUserToken}) {
            EXPECT_EQ(Utils::ShellOpenWithWay(way, missing, false, L""), Utils::UserOpenResult::Failed)
                << static_cast<int>(way);
        }
    }
    // No shell to copy a token from.
    ASSERT_EQ(::GetShellWindow(), nullptr);
    EXPECT_EQ(Utils::ShellOpenWithWay(UserStartWay::ShellToken, m_Program, false, L""), Utils::UserOpenResult::Failed);
    EXPECT_EQ(Utils::ShellOpenWithWay(UserStartWay::NotStarted, m_Program, false, L""),
              Utils::UserOpenResult::NoUserSignedIn);
}
#endif

}  // namespace
