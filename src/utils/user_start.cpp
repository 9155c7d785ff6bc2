/*
 * Decides how the installer starts a program or opens a page as the signed-in user, and builds the
 * command line that the token-based ways run. ChooseUserStartWay turns the process facts into a
 * way. StartsDirectly tells a program apart from anything that is handed to the shell.
 * UserStartCommandLine then quotes either the program alone, or explorer.exe followed by the
 * target.
 */
#include "utils/user_start.h"

#include <cwctype>

namespace Utils {

UserStartWay ChooseUserStartWay(const UserStartFacts& facts)
{
    // LocalSystem is checked first, so elevation and the shell never matter for it: system with
    // nobody signed in gives NotStarted.
    if (facts.system) {
        return facts.userSignedIn ? UserStartWay::ConsoleUserToken : UserStartWay::NotStarted;
    }
    if (facts.elevated && facts.shellRunning) {
        return UserStartWay::ShellToken;
    }
    return UserStartWay::Plain;
}

bool StartsDirectly(const std::wstring& target)
{
    constexpr std::wstring_view kExe = L".exe";
    if (target.size() <= kExe.size() || target.find(L"://") != std::wstring::npos) {
        return false;
    }
    // Compares the last four characters case-insensitively, so "SETUP.EXE" counts as a program.
    for (size_t i = 0; i < kExe.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(target[target.size() - kExe.size() + i])) !=
            static_cast<wint_t>(kExe[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// One quoted argument by the Windows rules: backslashes before the closing
// quote are doubled ("C:\Apps\" would otherwise quote on).
std::wstring Quoted(const std::wstring& text)
{
    std::wstring quoted = L"\"" + text;
    size_t trailing = 0;
    // "C:\Apps\" ends in one backslash, so one more is added before the closing quote.
    while (trailing < text.size() && text[text.size() - 1 - trailing] == L'\\') {
        ++trailing;
    }
    quoted.append(trailing, L'\\');
    return quoted + L"\"";
}

}  // namespace

std::wstring UserStartCommandLine(const std::wstring& target, const std::wstring& windowsFolder)
{
    if (target.empty() || target.find(L'"') != std::wstring::npos) {
        return {};
    }
    if (StartsDirectly(target)) {
        return Quoted(target);
    }
    std::wstring explorer = windowsFolder;
    // "C:\Windows" becomes "C:\Windows\"; an empty folder leaves plain "explorer.exe".
    if (!explorer.empty() && explorer.back() != L'\\') {
        explorer += L'\\';
    }
    return Quoted(explorer + L"explorer.exe") + L" " + Quoted(target);
}

}  // namespace Utils
