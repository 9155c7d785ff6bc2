#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace Utils {
class Process;
}

// Child output arrives in blocks that need not end at a line break. The buffer
// keeps an incomplete last line until the next block completes it, so a status
// line split across two reads is still seen whole.
class StatusLineBuffer {
public:
    // The longest line kept: a key and the longest value with room to spare.
    // Beyond it the rest of the line is dropped.
    static constexpr size_t kMaxPendingLine = 4096;

    // Appends one block as read; only the bytes before its first NUL count.
    void Append(const char* data, size_t size);
    // Takes the next complete line (without its line feed); false when none.
    bool NextLine(std::string& line);
    // At the end of the output: the unterminated rest, if there is any.
    bool TakeRest(std::string& line);

private:
    std::string m_Pending;
    size_t m_Begin = 0;
    bool m_Dropping = false;  // inside a line beyond the limit
};

// Key and value of one status line: the value is everything after the key up
// to the end of the line, without the carriage return of a "\r\n" ending, cut
// to the longest value a line may carry.
inline constexpr size_t kStatusValueLimit = 771;
bool MatchStatusKey(const std::wstring& line, const wchar_t* key, std::wstring& value);

// Decodes one line with the announced code page; a code page the system
// cannot decode with falls back to the ANSI code page, so a terminal line is
// never lost to an unusable "Encode=" value.
std::wstring DecodeStatusLine(const std::string& line, unsigned codePage);

// Reads the child's standard output and hands each line, decoded with the code
// page current when the line is reached, to onLine. Whatever the pipe holds is
// read at once; the pause applies only when it is empty. Once the child has
// exited, what is left in the pipe is read and reading ends, even when a
// process the child left behind still holds the pipe open. Reading also ends
// at the deadline: false then (the child may still run), true otherwise.
bool ReadStatusLines(Utils::Process& process, const unsigned& codePage, std::chrono::milliseconds pause,
                     std::chrono::steady_clock::time_point deadline,
                     const std::function<void(const std::wstring&)>& onLine);

// Splits a decoded block into lines at line feeds; a trailing empty piece
// after the last line feed is no line.
void ForEachLine(const std::wstring& block, const std::function<bool(const std::wstring&)>& onLine);
