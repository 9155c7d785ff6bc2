/*
 * Turns the split command line into a start decision and builds the help text. DecideStart reads
 * only the flags of args and its issue list. It sets unattended first, then picks at most one
 * action, so start-up can end the process on help, the version or a refused unattended run before
 * anything else starts. UsageText joins a fixed description of the options with a table of exit
 * codes, each line ending in a newline, and DecideStart uses it for help.
 */
#include "app/usage.h"

#include <algorithm>
#include <string>

#include "app/silent_install.h"

StartDecision DecideStart(const CommandLineArgs& args)
{
    StartDecision decision;
    // This is set before the action is chosen and kept whatever the action. A malformed silent
    // flag such as -silent=yes still counts as unattended, so that run falls under the refusal
    // below whenever args reports issues.
    decision.unattended = args.GetBool(L"silent") || args.IsMalformed(L"silent");
    // The branches are tried in order and only the first match sets action, so help wins over the
    // version and both win over the refusal: -help -silent with an unknown option still shows help
    // and exits.
    if (args.GetBool(L"help")) {
        decision.action = StartDecision::Action::Help;
        decision.text = UsageText();
    } else if (args.GetBool(L"version")) {
        decision.action = StartDecision::Action::Version;
        decision.text = InstallerSettings::kVersion;
    } else if (decision.unattended && !args.Issues().empty()) {
        decision.action = StartDecision::Action::RefuseOptions;
        decision.text = args.Issues().front().message;
    }
    return decision;
}

std::wstring UsageText()
{
    // The version leads the text, so help and the version both show InstallerSettings::kVersion.
    // The option list is fixed text, so changing how an option is parsed needs a matching edit
    // here.
    std::wstring text = std::wstring(L"Sorvane Setup ") + InstallerSettings::kVersion +
                        L"\n"
                        L"\n"
                        L"SorvaneSetup.exe [options]\n"
                        L"\n"
                        L"Options are -name=value or /name=value, the name in any case. A flag alone\n"
                        L"means true and also takes =true, =false, =1 or =0.\n"
                        L"\n"
                        L"  -silent                 install with no window and no message box\n"
                        L"                          (also /S, /SILENT, /VERYSILENT)\n"
                        L"  -passive                the window's progress only, no question and no box;\n"
                        L"                          exit codes and lines as -silent\n"
                        L"  -instdir=DIR            install into DIR (the folder Quillon is appended)\n"
                        L"  -noshortcuts            no desktop or start-menu shortcuts\n"
                        L"  -launch                 start Sorvane once installed\n"
                        L"  -log=PATH               also append the diagnostic log to PATH (absolute)\n"
                        L"  -childtimelimit=MIN     minutes (fractions too) the package and the uninstaller\n"
                        L"                          may each run\n"
                        L"  -downloadurl=URL        package address\n"
                        L"  -downloadtype=N         1 one connection, 2 the system's download,\n"
                        L"                          3 two connections\n"
                        L"  -proxy=URL              proxy of download types 1 and 3; direct for none\n"
                        L"  -packagesha256=HEX      the package's SHA-256 (64 hexadecimal digits); every\n"
                        L"                          download type refuses a package that differs\n"
                        L"  -packagesigner=HEX,...  SHA-256 thumbprints of the publisher's certificates;\n"
                        L"                          a package none of them signed is refused\n"
                        L"  -downloadscale=X        share of the progress bar the download takes\n"
                        L"  -ischecknet             check the network before downloading\n"
                        L"  -isenableappanalytics   usage analytics\n"
                        L"  -dlappnamesuffix=TEXT   suffix of the analytics application name\n"
                        L"  -dlappversion=TEXT      version reported to analytics\n"
                        L"  -instcmd=ARGS           extra arguments for the package\n"
                        L"  -agreementurl=URL       the licence agreement the welcome page links to\n"
                        L"  -lang=zh|en             the windows' language (otherwise the user's display\n"
                        L"                          language: any Chinese is Chinese, the rest English)\n"
                        L"  -help, /?               this text\n"
                        L"  -version                the version\n"
                        L"\n"
                        L"Exit codes:\n";
    // Codes are listed in this order, not sorted by value. An exit code appears in help only once
    // it is added here.
    const struct {
        int code;
        const wchar_t* meaning;
    } exits[] = {
        {kExitInstalled, L"installed"},
        {kExitPackageFailed, L"the package reported failure"},
        {kExitDownloadFailed, L"the download failed, or no usable network"},
        {kExitUninstallFailed, L"removing the older version failed"},
        {kExitInvalidDirectory, L"invalid directory or log path, less than 1 GiB free, or nowhere to report"},
        {kExitProductRunning, L"Sorvane or its uninstaller is running"},
        {kExitBadOption, L"unknown or malformed option (unattended)"},
        {kExitTimedOut, L"the package or the uninstaller ran past its time limit"},
        {kExitStalled, L"nothing was reported for too long (stalled)"},
        {kExitCancelled, L"cancelled (Ctrl+C, the console closed, the window closed first)"},
        {kExitCrashed, L"the installer crashed"},
        {kExitSignature, L"the package is not signed by a publisher -packagesigner names"},
        {kExitAnotherInstaller, L"another installer is running"},
    };
    for (const auto& exit : exits) {
        const std::wstring number = std::to_wstring(exit.code);
        // Each code is right-aligned in three columns: 0 gets two spaces and 12 gets one. The min
        // keeps the subtraction from wrapping for a code of four or more characters, which then
        // gets no padding.
        text += std::wstring(3 - std::min<size_t>(number.size(), 3), L' ') + number + L"  " + exit.meaning + L"\n";
    }
    return text;
}
