#pragma once

#include <stdexcept>
#include <string>

namespace korun::usage {

// The tracker's one exception: bad input to a track operation, an unknown
// enumeration value, a failed init. Never leaves UsageTrackerWrapper.
class KrException : public std::exception {
public:
    KrException(std::string message, std::string file, std::string function, int line)
        : m_Message(std::move(message)), m_File(std::move(file)), m_Function(std::move(function)), m_Line(line)
    {
    }

    const char* what() const noexcept override { return m_Message.c_str(); }
    const std::string& file() const { return m_File; }
    const std::string& function() const { return m_Function; }
    int line() const { return m_Line; }

private:
    std::string m_Message;
    std::string m_File;
    std::string m_Function;
    int m_Line;
};

}  // namespace korun::usage

// Raises a KrException naming the operation that refused.
#define KR_THROW(function, message) throw ::korun::usage::KrException((message), __FILE__, (function), __LINE__)
