// What the installer does with its command line before anything else: help,
// its version, or the refusal of an unattended run whose options it cannot
// take. Plain functions, so the rules are tested on every target; start-up
// only shows their text.
#pragma once

#include <string>

#include "settings/installer_settings.h"

struct StartDecision {
    enum class Action {
        Run,            // the window or the unattended run
        Help,           // show text (the usage), exit 0
        Version,        // show text (the version number), exit 0
        RefuseOptions,  // an unattended run with an unknown or malformed option: exit kExitBadOption
    };
    Action action = Action::Run;
    // "-silent" (or "/S"...), or a silent flag with a value it does not take:
    // whoever typed "-silent=yes" wants no window, so that run is refused
    // rather than shown.
    bool unattended = false;
    // Help: the usage; Version: the number; RefuseOptions: the first issue's
    // message for the outcome line.
    std::wstring text;
};

// Help before version before everything else; an unattended run refuses any
// issue of args, a window run goes on (its caller logs the issues).
StartDecision DecideStart(const CommandLineArgs& args);

// Every option, its spellings and every exit code, for "-help" and "/?"; lines
// end with "\n".
std::wstring UsageText();
