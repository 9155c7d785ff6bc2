// Starting the installed product, and opening its pages, as the signed-in
// user with that user's ordinary rights, whatever rights the installer holds:
// an installer elevated past the consent prompt, or run as LocalSystem by a
// deployment tool, must not hand its token to the product. Utils::ShellOpenAsUser
// (platform.h) is the call; the rules it follows are here, as plain functions.
#pragma once

#include <string>

#include "utils/platform.h"

namespace Utils {

// What the running process is, as far as the way to start matters.
struct UserStartFacts {
    bool system = false;        // the token's user is LocalSystem (S-1-5-18)
    bool elevated = false;      // the token is elevated
    bool shellRunning = false;  // the desktop has a shell window (explorer)
    bool userSignedIn = false;  // a user is signed in at the console (asked only as LocalSystem)
};

enum class UserStartWay {
    // As the running account: it is the signed-in user with ordinary rights
    // already, or, elevated with no shell to take rights from, the only way.
    Plain,
    // With a primary copy of the shell's token: the same desktop's user with
    // the rights the shell has (unelevated).
    ShellToken,
    // As LocalSystem: with the token of the user signed in at the console, in
    // that user's session and environment.
    ConsoleUserToken,
    // As LocalSystem with nobody signed in: nothing is started.
    NotStarted,
};

UserStartWay ChooseUserStartWay(const UserStartFacts& facts);

// Whether target is a program started by itself (an ".exe" file, in any
// case); anything else (an address, a document, a folder) is handed to the
// shell.
bool StartsDirectly(const std::wstring& target);

// The command line that starts target with another account's token: the
// program itself, quoted, or "<windowsFolder>\explorer.exe" "<target>". The
// second explorer passes the target to the user's running shell, which opens
// it as a double-click would (the user's browser and file types), in the
// user's own rights. Empty when target is empty or holds a '"', which no
// quoted argument can carry.
std::wstring UserStartCommandLine(const std::wstring& target, const std::wstring& windowsFolder);

#ifdef _WIN32
// Starts or opens target the given way (NotStarted gives NoUserSignedIn),
// without looking at the running process: ShellOpenAsUser after its choice,
// and tests of each way.
UserOpenResult ShellOpenWithWay(UserStartWay way, const std::wstring& target, bool showMaximized,
                                const std::wstring& directory);
#endif

}  // namespace Utils
