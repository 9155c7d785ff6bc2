// sha256-bench: hashes one large file with the installer's SHA-256
// (Utils::FileSha256: the SHA extensions where the processor has them, the
// portable code with QUILLON_SHA256_PORTABLE=1) and with sha256sum, each the
// best of several runs after a warm-up that brings the file into the page
// cache, and prints the throughput of each and their ratio (ours /
// sha256sum: above 1 means faster). The digests must agree.
//
//   sha256-bench [SIZE_MIB [REPEAT]]      default 256 MiB, 3 runs each
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "utils/sha256.h"
#include "utils/strings.h"

namespace {

struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-sha256-bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }
};

bool WriteRandomFile(const std::filesystem::path& path, size_t mib)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(20261213);
    std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
    for (size_t i = 0; i < mib && out; ++i) {
        for (uint64_t& word : block) {
            word = random();
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
    return static_cast<bool>(out.flush());
}

std::string RunSha256sum(const std::filesystem::path& path)
{
    const std::string command = "sha256sum '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    char line[256] = {};
    const bool got = std::fgets(line, sizeof(line), pipe) != nullptr;
    const int status = pclose(pipe);
    if (!got || status != 0) {
        return {};
    }
    return std::string(line).substr(0, 64);
}

template <typename Hash>
double BestSeconds(int repeat, Hash hash, std::string& digest)
{
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const auto started = std::chrono::steady_clock::now();
        digest = hash();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        best = seconds < best ? seconds : best;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 3;
    if (mib == 0 || repeat <= 0) {
        std::fprintf(stderr, "usage: %s [SIZE_MIB [REPEAT]]\n", argv[0]);
        return 2;
    }
    TempFolder folder;
    const std::filesystem::path file = folder.path / "package.bin";
    if (folder.path.empty() || !WriteRandomFile(file, mib)) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return 1;
    }
    const std::wstring widePath = Utils::ToWide(file.string(), Utils::kCodePageUtf8);
    std::string ours;
    std::string theirs;
    // Warm-up: both read the file once from the page cache from here on.
    ours = Utils::FileSha256(widePath);
    theirs = RunSha256sum(file);
    const double oursSeconds = BestSeconds(
        repeat, [&] { return Utils::FileSha256(widePath); }, ours);
    const double theirsSeconds = BestSeconds(
        repeat, [&] { return RunSha256sum(file); }, theirs);
    if (ours.empty() || ours != theirs) {
        std::fprintf(stderr, "digests differ: ours %s, sha256sum %s\n", ours.c_str(), theirs.c_str());
        return 1;
    }
    const double oursRate = static_cast<double>(mib) / oursSeconds;
    const double theirsRate = static_cast<double>(mib) / theirsSeconds;
    std::printf("file=%zu MiB best of %d, sha256=%s\n", mib, repeat, ours.c_str());
    std::printf("ours      %8.1f MiB/s (%.3f s)\n", oursRate, oursSeconds);
    std::printf("sha256sum %8.1f MiB/s (%.3f s)\n", theirsRate, theirsSeconds);
    std::printf("ratio ours/sha256sum = %.2f\n", oursRate / theirsRate);
    return 0;
}
