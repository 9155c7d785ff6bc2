#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "support/wait_until.h"
#include "utils/background_set_up.h"
#include "utils/platform.h"
#include "utils/thread.h"

namespace {

TEST(Thread, RunsOnlyAfterResumeWithItsArgument)
{
    std::atomic<int> runs{0};
    std::atomic<uint32_t> ranOn{0};
    int payload = 7;
    void* seen = nullptr;
    Utils::Thread thread(&payload, L"ABDEF", [&](void* argument) {
        seen = argument;
        ranOn = Utils::CurrentThreadId();
        ++runs;
    });
    ASSERT_TRUE(thread.IsValid());
    const uint32_t id = thread.Id();
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, Utils::CurrentThreadId());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(runs.load(), 0) << "created suspended";
    EXPECT_TRUE(thread.Resume());
    EXPECT_FALSE(thread.Resume()) << "only once";
    thread.Join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(ranOn.load(), id);
    EXPECT_EQ(thread.Id(), static_cast<uint32_t>(-1));
}

TEST(Thread, DestroyingAnUnresumedThreadNeverRunsTheWork)
{
    std::atomic<int> runs{0};
    {
        Utils::Thread thread(nullptr, L"", [&](void*) { ++runs; });
        ASSERT_TRUE(thread.IsValid());
    }
    EXPECT_EQ(runs.load(), 0);
}

TEST(Thread, DestructionWaitsForRunningWork)
{
    std::atomic<bool> finished{false};
    {
        Utils::Thread thread(nullptr, L"UnInstaller", [&](void*) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        thread.Resume();
    }
    EXPECT_TRUE(finished.load());
}

TEST(Thread, WorkMayEndItsOwnThreadObject)
{
    // A handler that tears down its owner joins from inside the thread.
    std::atomic<bool> done{false};
    auto owner = std::make_shared<std::unique_ptr<Utils::Thread>>();
    *owner = std::make_unique<Utils::Thread>(nullptr, L"ABDEF", [owner, &done](void*) {
        owner->reset();
        done = true;
    });
    Utils::Thread* raw = owner->get();
    raw->Resume();
    EXPECT_TRUE(QuillonTest::WaitUntil([&] { return done.load(); }, std::chrono::seconds(2)));
    // Let the detached thread finish its last log line.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    owner.reset();
}

TEST(Thread, DebugNames)
{
    EXPECT_EQ(Utils::Thread::DebugName(L"", 1234), L"t1234");
    EXPECT_EQ(Utils::Thread::DebugName(L"UnInstaller", 1234), L"UnInstaller");
}

}  // namespace

namespace {

// The caller holds a lock the work needs, as a crash inside a locked section
// does: the wait ends at the budget instead of for ever, and the work still
// finishes on its own once the lock is free.
TEST(RunWithin, GivesUpAtTheBudgetWhenTheWorkWaitsOnTheCaller)
{
    auto held = std::make_shared<std::mutex>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    held->lock();
    EXPECT_FALSE(Utils::RunWithin(std::chrono::milliseconds(100), [held, ran] {
        std::lock_guard lock(*held);
        *ran = true;
    }));
    EXPECT_FALSE(*ran);
    held->unlock();
    EXPECT_TRUE(QuillonTest::WaitUntil([&] { return ran->load(); }, std::chrono::seconds(10)));
}

TEST(RunWithin, WorkThatEndsInTimeIsReported)
{
    auto value = std::make_shared<std::atomic<int>>(0);
    EXPECT_TRUE(Utils::RunWithin(std::chrono::seconds(30), [value] { *value = 7; }));
    EXPECT_EQ(*value, 7);
}

// The set-up runs on a thread of its own; whoever waits sees its outcome only
// once it has ended, whichever outcome it has.
TEST(BackgroundSetUp, WaitersSeeTheOutcomeOnlyOnceTheSetUpHasEnded)
{
    for (const bool outcome : {true, false}) {
        SCOPED_TRACE(outcome);
        std::mutex gate;
        std::unique_lock hold(gate);  // the set-up cannot end before this is released
        std::atomic<uint32_t> ranOn{0};
        Utils::BackgroundSetUp setUp;
        setUp.Start([&] {
            ranOn = Utils::CurrentThreadId();
            std::lock_guard wait(gate);
            return outcome;
        });
        std::atomic<int> answers{0};
        std::atomic<bool> answer{!outcome};
        std::thread waiter([&] {
            answer = setUp.Wait();
            ++answers;
        });
        ASSERT_TRUE(QuillonTest::WaitUntil([&] { return ranOn != 0; }, std::chrono::seconds(5)));
        EXPECT_NE(ranOn.load(), Utils::CurrentThreadId());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(answers.load(), 0) << "answered while the set-up was still running";
        hold.unlock();
        waiter.join();
        EXPECT_EQ(answers.load(), 1);
        EXPECT_EQ(answer.load(), outcome);
        EXPECT_EQ(setUp.Wait(), outcome);
    }
}

TEST(BackgroundSetUp, OnlyTheFirstStartRunsAndNothingStartedIsReady)
{
    Utils::BackgroundSetUp setUp;
    EXPECT_TRUE(setUp.Wait()) << "a program that set itself up is not held back";
    std::atomic<int> runs{0};
    setUp.Start([&] {
        ++runs;
        return false;
    });
    setUp.Start([&] {
        ++runs;
        return true;
    });
    EXPECT_FALSE(setUp.Wait());
    EXPECT_EQ(runs.load(), 1);
}

// A prepared set-up runs once: when it is begun, or when somebody needs it
// first, whichever comes first; never on the caller's thread.
TEST(BackgroundSetUp, APreparedSetUpRunsOnceWhenBegunOrFirstWaitedFor)
{
    for (const bool begin : {true, false}) {
        SCOPED_TRACE(begin ? "begun" : "waited for");
        std::atomic<int> runs{0};
        std::atomic<uint32_t> ranOn{0};
        Utils::BackgroundSetUp setUp;
        setUp.Prepare([&] {
            ++runs;
            ranOn = Utils::CurrentThreadId();
            return true;
        });
        EXPECT_EQ(runs.load(), 0) << "ran before anybody began or needed it";
        if (begin) {
            setUp.Begin();
        }
        EXPECT_TRUE(setUp.Wait());
        setUp.Begin();
        EXPECT_TRUE(setUp.Wait());
        EXPECT_EQ(runs.load(), 1);
        EXPECT_NE(ranOn.load(), Utils::CurrentThreadId());
        int tornDown = 0;
        setUp.Stop([&] { ++tornDown; });
        EXPECT_EQ(tornDown, 1);
    }
}

// A set-up nobody needed before the end is not begun by the end: nothing runs,
// nothing is torn down, and whoever asks afterwards learns it is not there.
TEST(BackgroundSetUp, StopBeforeAnyNeedSetsNothingUp)
{
    std::atomic<int> runs{0};
    Utils::BackgroundSetUp setUp;
    setUp.Prepare([&] {
        ++runs;
        return true;
    });
    int tornDown = 0;
    setUp.Stop([&] { ++tornDown; });
    setUp.Begin();
    EXPECT_FALSE(setUp.Wait());
    setUp.Stop([&] { ++tornDown; });
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(tornDown, 0);
}

// What a successful set-up made is torn down once; a failed one has nothing
// to tear down.
TEST(BackgroundSetUp, StopTearsDownOnceAndOnlyWhatWasSetUp)
{
    for (const bool outcome : {true, false}) {
        SCOPED_TRACE(outcome);
        Utils::BackgroundSetUp setUp;
        setUp.Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return outcome;
        });
        int tornDown = 0;
        setUp.Stop([&] { ++tornDown; });
        setUp.Stop([&] { ++tornDown; });
        EXPECT_EQ(tornDown, outcome ? 1 : 0);
    }
}

}  // namespace
