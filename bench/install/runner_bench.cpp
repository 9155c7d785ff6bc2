// runner_bench [lines] [rounds]: runs the demo package through the package
// runner with "burst=<lines>" progress lines (20,000 by default) and prints
// the time from start to outcome, best and median of the rounds, beside a
// run of the same package without the burst.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "install/install_events.h"
#include "install/package_installer.h"
#include "utils/file_system.h"
#include "utils/strings.h"

namespace {

// Runs the demo package once, with options handed to it through QUILLON_DEMO_PACKAGE, and returns
// the seconds from Start through Join; it stores the number of InstallProgress events in
// progressEvents.
double RunOnce(const std::string& options, int& progressEvents)
{
    ::setenv("QUILLON_DEMO_PACKAGE", options.c_str(), 1);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillon-runner-bench";
    // The folder is emptied first because copy_file without overwrite options fails when an
    // earlier round left the package behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Reading /proc/self/exe needs Linux, and demo-package must sit next to this benchmark binary.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::wstring package = (folder / "__Package_Quillon.exe").wstring();
    std::filesystem::copy_file(self.parent_path() / "demo-package", package);
    Utils::MarkExecutable(package);
    std::atomic<int> progress{0};
    // The clock starts after the copying, so only the runner's work is timed.
    const auto begin = std::chrono::steady_clock::now();
    {
        CPackageInstaller runner(
            [&](EventCode code, double, const wchar_t*) {
                if (code == EventCode::InstallProgress) {
                    ++progress;
                }
            },
            CPackageInstaller::Options{.packagePath = package,
                                       .installDir = (folder / "install").wstring(),
                                       .desktopShortcut = true,
                                       .secondShortcut = true,
                                       .adminAccount = true,
                                       .processAdmin = true});
        runner.Start();
        // Join blocks until the outcome, and the closing brace destroys the runner before the
        // clock is read, so its teardown is timed too.
        runner.Join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    progressEvents = progress;
    std::filesystem::remove_all(folder);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi returns 0 for text that is not a number, which gives a burst of zero lines.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // The first pass, with empty options, is the plain package; the second adds the burst.
    for (const std::string& options : {std::string(), "burst=" + std::to_string(lines)}) {
        std::vector<double> times;
        // Each round overwrites events, so the printed count is the last round's.
        int events = 0;
        for (int i = 0; i < rounds; ++i) {
            times.push_back(RunOnce(options, events));
        }
        // With the times sorted, front is the best, and size/2 is the median: index 2 of 5 rounds,
        // or the upper middle of an even count.
        std::sort(times.begin(), times.end());
        std::printf("%-14s best %.3f s  median %.3f s  (%d progress events)\n",
                    options.empty() ? "plain package" : options.c_str(), times.front(), times[times.size() / 2],
                    events);
    }
    return 0;
}
