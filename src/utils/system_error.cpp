/*
 * Builds the log text for a failed system call from its name, its numeric code and the platform's
 * message for that code, with trailing line ends and spaces trimmed.
 */
#include "utils/system_error.h"

namespace Utils {

std::wstring SystemError::Reason() const
{
    std::wstring reason = SystemErrorText(m_Code, m_Source);
    // System messages end in line breaks or spaces. They are stripped so the reason fits inside
    // the parentheses Describe adds.
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ')) {
        reason.pop_back();
    }
    return reason;
}

std::wstring SystemError::Describe() const
{
    if (!Failed()) {
        return {};
    }
    std::wstring text = m_Call + L" failed: error " + std::to_wstring(m_Code);
    const std::wstring reason = Reason();
    if (!reason.empty()) {
        text += L" (" + reason + L")";
    }
    return text;
}

}  // namespace Utils
