#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Utils {

// A child process with piped standard input and output. The child's standard
// output is read through ReadOutput; its standard error goes to the null
// device (nobody reads it, and a full pipe would stop the child).
class Process {
public:
    // The command line buffer holds 1024 characters including the terminator.
    static constexpr size_t kCommandLineCapacity = 1024;

    Process();
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the command line (the first token names the program). Throws
    // Utils::Exception when a pipe or the child cannot be created, or when the
    // command line does not fit the buffer: a cut command line could run
    // something else.
    void Start(const std::wstring& commandLine);

    // Reads the child's standard output; 0 at its end (or on error). Blocks
    // until something arrives.
    size_t ReadOutput(char* buffer, size_t size);

    // What ReadOutput would get now without waiting: the number of bytes
    // ready, or kOutputEnded once every writer has closed the output and
    // nothing is left in it.
    static constexpr size_t kOutputEnded = static_cast<size_t>(-1);
    size_t AvailableOutput();

    // The child has ended (its exit code is kept for Wait). A process it
    // left behind may still hold the output open.
    bool HasExited();

    // Waits for the child to end; its exit code.
    uint32_t Wait();

    // Ends the child at once.
    void Terminate(uint32_t exitCode);

    // Closes every handle still open.
    void Close();

    uint32_t ProcessId() const;
    const std::wstring& CommandLine() const { return m_CommandLine; }

    struct Impl;

private:
    std::wstring m_CommandLine;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace Utils
