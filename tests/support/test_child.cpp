// A child program for process tests. Arguments are commands run in order:
//   print=<text>     writes the text and a line break to standard output
//   args             writes each of its arguments on its own line ("[arg]")
//   echo-stdin       copies standard input to standard output
//   sleep=<ms>       waits
//   bytes=<n>        writes n bytes of 'x'
//   exit=<code>      exits with the code
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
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
