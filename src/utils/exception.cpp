/*
 * Keeps the message in the ANSI code page; an empty one reads as a fixed text.
 */
#include "utils/exception.h"

#include "utils/strings.h"

namespace Utils {

Exception::Exception(const std::wstring& message) : m_Message(ToNarrow(message, kCodePageAnsi)) {}

const char* Exception::what() const noexcept
{
    return m_Message.empty() ? "Unknown exception" : m_Message.c_str();
}

}  // namespace Utils
