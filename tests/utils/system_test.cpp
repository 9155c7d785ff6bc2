/*
 * Checks system queries: free space on a volume, the packing of network status words, the network
 * check from threads in each COM apartment state on Windows, administrator tests, and a named
 * single-instance lock. It also checks facts about the running process, such as its path, command
 * line, local time and whether a program of a given name is running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/single_instance.h"
#include "utils/system_info.h"

#ifdef _WIN32
#include <objbase.h>
#include <windows.h>

#include <thread>
#else
#include <unistd.h>
#endif

namespace {

TEST(SystemInfo, FreeSpaceOfAnExistingVolume)
{
    QuillonTest::TempDir temp;
    Utils::HardDiskManager disk;
    // The temporary directory lies on a real volume, so the query must succeed; both the caller's
    // free bytes and the total free bytes are bounded by the volume size.
    ASSERT_TRUE(disk.CheckFreeSpace(temp.Path()));
    EXPECT_GT(disk.TotalNumberOfBytes(), 0u);
    EXPECT_LE(disk.FreeBytesAvailable(), disk.TotalNumberOfBytes());
    EXPECT_LE(disk.TotalNumberOfFreeBytes(), disk.TotalNumberOfBytes());
    EXPECT_GT(disk.FreeGigabytes(), 0.0);
}

TEST(SystemInfo, FreeSpaceOfAMissingVolumeFailsAndLeavesZeros)
{
    Utils::HardDiskManager disk;
#ifdef _WIN32
    // After a failed query every byte count reads 0.
    EXPECT_FALSE(disk.CheckFreeSpace(L"Q:\\no\\such\\volume"));
#else
    EXPECT_FALSE(disk.CheckFreeSpace(L"/no/such/volume/here"));
#endif
    EXPECT_EQ(disk.FreeBytesAvailable(), 0u);
    EXPECT_EQ(disk.TotalNumberOfBytes(), 0u);
    EXPECT_EQ(disk.TotalNumberOfFreeBytes(), 0u);
}

TEST(SystemInfo, NetworkStatusPacking)
{
    // The reason goes in the high 16 bits and the flags in the low 16, so reason
    // kNetworkNoInternet (2 here) with flags 0x42 packs to 0x00020042.
    const Utils::NetworkStatus status = Utils::MakeNetworkStatus(Utils::kNetworkNoInternet, 0x0042);
    EXPECT_EQ(status, 0x00020042u);
    EXPECT_EQ(Utils::NetworkReasonOf(status), 2u);
    EXPECT_EQ(Utils::NetworkFlagsOf(status), 0x42u);
}

#ifdef _WIN32
// The network check is called from worker threads that never touched COM, from
// threads in the multithreaded apartment and from window threads in a
// single-threaded one. Each must reach the service and get its answer, and
// leave the thread's COM as it found it.
TEST(SystemInfo, NetworkCheckAnswersAlikeOnEveryKindOfThread)
{
    enum class Apartment { None, Single, Multi };
    struct Outcome {
        Utils::NetworkStatus status = 0;
        HRESULT probe = E_UNEXPECTED;  // joining a single-threaded apartment afterwards
    };
    // Runs the check on a fresh thread set up in the requested apartment, then probes the
    // apartment afterwards; the probe and the thread's own initialisation are each undone only if
    // they succeeded, so the thread ends as it began.
    auto runOn = [](Apartment apartment) {
        Outcome outcome;
        std::thread([&outcome, apartment] {
            HRESULT own = E_FAIL;
            if (apartment != Apartment::None) {
                own = ::CoInitializeEx(
                    nullptr, apartment == Apartment::Single ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED);
            }
            outcome.status = Utils::CheckNetwork();
            outcome.probe = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            if (SUCCEEDED(outcome.probe)) {
                ::CoUninitialize();
            }
            // own stays E_FAIL on the thread without COM, so only a thread this lambda initialised
            // is uninitialised.
            if (SUCCEEDED(own)) {
                ::CoUninitialize();
            }
        }).join();
        return outcome;
    };
    const struct {
        const char* name;
        Apartment apartment;
        HRESULT probe;  // S_OK: no apartment left; S_FALSE: still single-threaded; changed mode: still multithreaded
    } cases[] = {
        {"thread without COM", Apartment::None, S_OK},
        {"single-threaded apartment", Apartment::Single, S_FALSE},
        {"multithreaded apartment", Apartment::Multi, RPC_E_CHANGED_MODE},
    };
    // The service answers a thread in the multithreaded apartment; it never
    // answers 0 (connected implies flags), which stands for "not asked".
    const Utils::NetworkStatus answer = runOn(Apartment::Multi).status;
    ASSERT_NE(answer, 0u) << "the service was not reached even from a thread with COM";
    const uint32_t reason = Utils::NetworkReasonOf(answer);
    EXPECT_LE(reason, Utils::kNetworkNoInternet) << std::hex << answer;
    // A no-connectivity reason must carry no flags and any other reason must carry some, which is
    // why 0 can stand for a service that was never asked.
    EXPECT_TRUE(reason == Utils::kNetworkNoConnectivity ? Utils::NetworkFlagsOf(answer) == 0
                                                        : Utils::NetworkFlagsOf(answer) != 0)
        << std::hex << answer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runOn(c.apartment);
        // Every kind of thread must get the same status as the multithreaded reference, so the
        // check must not depend on the caller's apartment.
        EXPECT_EQ(outcome.status, answer) << std::hex << outcome.status << " against " << answer;
        EXPECT_EQ(outcome.probe, c.probe) << "the thread's COM after the check";
    }
}
#endif

TEST(SystemInfo, AdministratorTestsAnswer)
{
    std::wstring user;
    const bool haveUser = Utils::GetConsoleUserName(user);
#ifdef _WIN32
    // Wine runs every program as an administrator.
    EXPECT_TRUE(Utils::IsProcessAdmin());
#else
    // Off Windows an administrator means an effective user id of 0, and the console user must be
    // known and non-empty; root counts as an administrator account only when the test itself runs
    // as root.
    EXPECT_EQ(Utils::IsProcessAdmin(), ::geteuid() == 0);
    ASSERT_TRUE(haveUser);
    EXPECT_FALSE(user.empty());
    if (::geteuid() == 0 && user == L"root") {
        EXPECT_TRUE(Utils::IsAdminAccount(user));
    }
#endif
    (void)haveUser;
    // An unknown account name is never an administrator.
    EXPECT_FALSE(Utils::IsAdminAccount(L"no-such-user-quillon-42"));
}

TEST(SingleInstance, SecondHolderOfTheNameIsRefused)
{
    // The process id in the name keeps concurrent test runs from sharing a lock.
    const std::wstring name = L"QuillonTest_" + std::to_wstring(Utils::CurrentProcessId());
    Utils::SingleInstance first(name);
    // FullName puts a fixed prefix and an underscore in front of the given name.
    EXPECT_EQ(first.FullName(), L"D1A547DB89C0BC61_" + name);
    first.Acquire();
    ASSERT_TRUE(first.IsAcquired());
    Utils::SingleInstance second(name);
    // A second object with the same name is refused while the first holds the lock, even inside
    // one process; once the first releases it, a third can acquire.
    second.Acquire();
    EXPECT_FALSE(second.IsAcquired());
    first.Release();
    EXPECT_FALSE(first.IsAcquired());
    Utils::SingleInstance third(name);
    third.Acquire();
    EXPECT_TRUE(third.IsAcquired());
}

TEST(Platform, ProcessFacts)
{
    const std::wstring module = Utils::GetModulePath();
    EXPECT_NE(module.find(L"quillon_utils_tests"), std::wstring::npos);
    EXPECT_TRUE(Utils::FileExists(module));
    // The module path must fit in 259 characters, one less than the 260-character MAX_PATH.
    EXPECT_LE(module.size(), 259u);
    EXPECT_NE(Utils::GetProcessCommandLine().find(L"quillon_utils_tests"), std::wstring::npos);
    EXPECT_FALSE(Utils::GetEnv(L"QUILLON_SURELY_NOT_SET_42"));
    // The clock's value is unknown, so only ranges are checked; the year floor rejects an unset
    // time.
    const Utils::LocalTime now = Utils::GetLocalTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.milliseconds >= 0 && now.milliseconds <= 999);
    EXPECT_TRUE(Utils::IsProcessRunning(Utils::FileNameOf(module)));
    EXPECT_FALSE(Utils::IsProcessRunning(L"no-such-program-quillon-42.exe"));
    // Exactly as written, or on Windows also in another case.
    std::wstring upper = Utils::FileNameOf(module);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    // With the second argument true the name must match in case, so the uppercased name is not
    // found; without it, Windows matches the name in any case.
    EXPECT_TRUE(Utils::IsProcessRunning(Utils::FileNameOf(module), true));
    EXPECT_FALSE(Utils::IsProcessRunning(upper, true));
#ifdef _WIN32
    EXPECT_TRUE(Utils::IsProcessRunning(upper));
#endif
    EXPECT_FALSE(Utils::GetSystemTempPath().empty());
}

}  // namespace
