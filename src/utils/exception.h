#pragma once

#include <exception>
#include <string>

namespace Utils {

// The one exception type of the installer's own code: thrown by the child
// process runner and caught by its callers, which report a start failure.
class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(const std::wstring& message);

    const char* what() const noexcept override;

private:
    std::string m_Message;  // ANSI code page
};

}  // namespace Utils
