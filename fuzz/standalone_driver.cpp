// Replays a fuzz target's corpus, then a fixed series of mutations of it
// (bit flips, cuts, splices, repeats), so a target is exercised without
// libFuzzer. Deterministic: the same corpus gives the same inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target that is linked with this driver.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                files.push_back(entry.path());
            }
        } else {
            files.push_back(path);
        }
        // Sorting makes the order of a directory's files independent of the file system's listing
        // order.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // An empty input is always added, so corpus is never empty and every modulo by corpus.size()
    // below has a nonzero divisor.
    corpus.emplace_back();
    for (const auto& input : corpus) {
        Run(input);
    }
    // A fixed seed makes every run produce the same series of mutations.
    std::mt19937 random(20261212);
    constexpr int kMutations = 4000;
    for (int n = 0; n < kMutations; ++n) {
        std::string input = corpus[random() % corpus.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // at is 0 for an empty input, which avoids a modulo by zero; otherwise it is always a
            // valid index.
            const size_t at = input.empty() ? 0 : random() % input.size();
            switch (random() % 6) {
            case 0:
                if (!input.empty()) {
                    input[at] = static_cast<char>(input[at] ^ (1 << (random() % 8)));
                }
                break;
            case 1:
                // Cuts the input down to its first at bytes.
                input.resize(at);
                break;
            case 2:
                input.insert(at, 1, static_cast<char>(random()));
                break;
            case 3: {
                const std::string& other = corpus[random() % corpus.size()];
                if (!other.empty()) {
                    const size_t from = random() % other.size();
                    // Splices from other a run starting at from, of length 0 up to what remains;
                    // e.g. a 10-byte other with from 7 gives 0 to 3 bytes.
                    input.insert(at, other, from, random() % (other.size() - from + 1));
                }
                break;
            }
            case 4:
                if (!input.empty()) {
                    // erase clamps the count to what remains, so removing up to 16 bytes near the
                    // end stays in range.
                    input.erase(at, 1 + random() % 16);
                }
                break;
            default: {
                // Repeats up to 32 bytes starting at at; substr clamps the length at the end of
                // the input.
                const std::string piece = input.substr(at, 1 + random() % 32);
                input.insert(at, piece);
                break;
            }
            }
        }
        Run(input);
    }
    std::printf("%zu corpus inputs and %d mutations ran\n", corpus.size(), kMutations);
    return 0;
}
