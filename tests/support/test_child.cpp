// A child program for process tests. Arguments are commands run in order:
//   print=<text>     writes the text and a line break to standard output
//   args             writes each of its arguments on its own line ("[arg]")
//   echo-stdin       copies standard input to standard output
//   sleep=<ms>       waits
//   bytes=<n>        writes n bytes of 'x'
//   exit=<code>      exits with the code
// When a file "<program>.started" lies beside it (its own path with
// ".started" added), it first appends its working directory to that file as
// a line: a test that can pass no arguments sees that it started, and where.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

void MarkStart()
{
    char program[4096] = {};
    char directory[4096] = {};
#ifdef _WIN32
    const DWORD length = ::GetModuleFileNameA(nullptr, program, sizeof program);
    if (length == 0 || length >= sizeof program || ::GetCurrentDirectoryA(sizeof directory, directory) == 0) {
        return;
    }
#else
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0 || ::getcwd(directory, sizeof directory) == nullptr) {
        return;
    }
#endif
    const std::string mark = std::string(program) + ".started";
    using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
    if (File(std::fopen(mark.c_str(), "rb"), &std::fclose)) {
        if (const File file{std::fopen(mark.c_str(), "ab"), &std::fclose}) {
            std::fprintf(file.get(), "%s\n", directory);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    MarkStart();
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        const size_t equals = command.find('=');
        const std::string name = command.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : command.substr(equals + 1);
        if (name == "print") {
            std::printf("%s\n", value.c_str());
        } else if (name == "args") {
            for (int k = 0; k < argc; ++k) {
                std::printf("[%s]\n", k == 0 ? "program" : argv[k]);
            }
        } else if (name == "echo-stdin") {
            int c = 0;
            while ((c = std::getchar()) != EOF) {
                std::putchar(c);
            }
        } else if (name == "sleep") {
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        } else if (name == "bytes") {
            const long count = std::atol(value.c_str());
            for (long k = 0; k < count; ++k) {
                std::putchar('x');
            }
        } else if (name == "exit") {
            std::fflush(stdout);
            return std::atoi(value.c_str());
        }
    }
    return 0;
}
