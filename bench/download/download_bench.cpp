// download-bench: runs one downloader end to end (probe, transfer, digest
// check) or the file digest alone and prints the wall time and peak memory.
//
//   download-bench single|segmented|moniker URL DESTINATION
//   download-bench md5 FILE
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "download/downloader.h"
#include "download/file_digest.h"
#include "utils/strings.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

long PeakKib()
{
#ifndef _WIN32
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#else
    return -1;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    // Fewer than three arguments cannot name a mode and its first operand, and exit code 2 marks a
    // usage error, apart from 1 for a run that failed.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s single|segmented|moniker URL DESTINATION | md5 FILE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const auto started = std::chrono::steady_clock::now();
    // The clock starts before the mode is read, so each printed time also covers converting the
    // paths and, for downloads, creating and tearing down the downloader.
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    if (mode == "md5") {
        const std::string digest = GetFileMd5(Utils::ToWide(argv[2], Utils::kCodePageAnsi));
        std::printf("seconds=%.3f md5=%s peak_kib=%ld\n", seconds(), digest.c_str(), PeakKib());
        // An empty digest counts as a failed read and gives exit code 1.
        return digest.empty() ? 1 : 0;
    }
    // Download modes also need a DESTINATION, and leave with 2 without printing usage.
    if (argc < 4) {
        return 2;
    }
    curl_global_init(CURL_GLOBAL_ALL);
    // Any mode other than moniker or segmented, including a misspelled one, runs as type 1.
    const int type = mode == "moniker" ? 2 : mode == "segmented" ? 3 : 1;
    std::mutex mutex;
    std::condition_variable ended;
    int last = 0;  // the final event's code
    double value = 0.0;
    {
        DownloadOptions options;
        options.type = type;
        auto downloader = CreateDownloader(
            options,
            [&](EventCode code, double v, const wchar_t*) {
                // Only these three end events wake main; DownloadRetry also ends the wait, so the
                // bench reports a retry as its outcome rather than following it.
                if (code == EventCode::DownloadSuccess || code == EventCode::DownloadFail ||
                    code == EventCode::DownloadRetry) {
                    std::lock_guard lock(mutex);
                    last = CodeNumber(code);
                    value = v;
                    ended.notify_all();
                }
            },
            Utils::ToWide(argv[2], Utils::kCodePageUtf8), Utils::ToWide(argv[3], Utils::kCodePageAnsi));
        downloader->Start();
        std::unique_lock lock(mutex);
        // The predicate relies on CodeNumber giving a nonzero code for each end event; when the
        // block ends, the lock is released first and then the downloader is destroyed.
        ended.wait(lock, [&] { return last != 0; });
    }
    std::printf("seconds=%.3f result=%d value=%g peak_kib=%ld\n", seconds(), last, value, PeakKib());
    curl_global_cleanup();
    // Exit code 0 only on DownloadSuccess, so a retry or a failure gives 1.
    return last == CodeNumber(EventCode::DownloadSuccess) ? 0 : 1;
}
