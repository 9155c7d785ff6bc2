#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/system_handle.h"
#include "utils/unique_handle.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A handle kind whose "no handle" values are 0 and -1, closed into a log.
std::vector<int>& Closed()
{
    static std::vector<int> closed;
    return closed;
}

struct CountedTraits {
    using Handle = int;
    static Handle Empty() noexcept { return 0; }
    static bool IsValid(Handle handle) noexcept { return handle != 0 && handle != -1; }
    static void Close(Handle handle) noexcept { Closed().push_back(handle); }
};
using Counted = Utils::UniqueHandle<CountedTraits>;

class UniqueHandleTest : public ::testing::Test {
protected:
    void SetUp() override { Closed().clear(); }
};

// Every handle held is given back exactly once, whichever way the owner lets
// go of it, and no "no handle" value ever is.
TEST_F(UniqueHandleTest, EveryHandleIsClosedExactlyOnce)
{
    {
        Counted first(7);
        Counted second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), 7);
        Counted third(9);
        third = std::move(second);  // 9 goes, 7 moves on
        EXPECT_EQ(Closed(), std::vector<int>{9});
        third.reset(11);  // 7 goes
        third.reset(11);  // the same handle again: kept, not closed
        EXPECT_EQ(Closed(), (std::vector<int>{9, 7}));
        EXPECT_EQ(third.release(), 11);
        EXPECT_FALSE(third);
    }
    EXPECT_EQ(Closed(), (std::vector<int>{9, 7})) << "released handles are the taker's";

    {
        Counted invalid(-1);
        EXPECT_FALSE(invalid);
        Counted empty;
        EXPECT_EQ(empty.get(), 0);
    }
    EXPECT_EQ(Closed(), (std::vector<int>{9, 7})) << "no handle, nothing to close";
}

// out() is where a call writes a new handle: what was held goes first.
TEST_F(UniqueHandleTest, OutGivesBackWhatWasHeldBeforeTheCallWrites)
{
    Counted owner(3);
    int* slot = owner.out();
    EXPECT_EQ(Closed(), std::vector<int>{3});
    EXPECT_EQ(*slot, 0);
    *slot = 5;
    EXPECT_EQ(owner.get(), 5);
    owner.reset();
    EXPECT_EQ(Closed(), (std::vector<int>{3, 5}));
}

// The system handle is really closed when its owner ends: the system no
// longer knows it afterwards.
TEST(SystemHandle, TheSystemsHandleIsClosedWhenTheOwnerEnds)
{
#ifdef _WIN32
    Utils::SystemHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    const HANDLE raw = event.get();
    DWORD flags = 0;
    EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    event.reset();
    EXPECT_FALSE(::GetHandleInformation(raw, &flags));
    EXPECT_FALSE(Utils::SystemHandle(INVALID_HANDLE_VALUE)) << "a failed CreateFile's answer is no handle";
#else
    Utils::SystemHandle file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file);
    const int raw = file.get();
    EXPECT_NE(::fcntl(raw, F_GETFD), -1);
    file.reset();
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_FALSE(Utils::SystemHandle(-1)) << "a failed open's answer is no handle";
#endif
}

// A file's close answers whether what it held reached the file.
TEST(UniqueFile, CloseFileWritesOutAndEmptiesTheOwner)
{
    QuillonTest::TempDir temp;
    const std::wstring path = temp / L"written.bin";
    Utils::UniqueFile file = Utils::OpenFile(path, L"wb");
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite("abc", 1, 3, file.get()), 3u);
    EXPECT_TRUE(Utils::CloseFile(file));
    EXPECT_FALSE(file);
    EXPECT_EQ(Utils::FileSize(path), 3);
    EXPECT_TRUE(Utils::CloseFile(file)) << "nothing held, nothing to fail";
}

}  // namespace
