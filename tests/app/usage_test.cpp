#include "app/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "app/silent_install.h"
#include "utils/strings.h"

namespace {

StartDecision Decide(const std::wstring& options)
{
    return DecideStart(CommandLineArgs::SplitCommandLine(L"SorvaneSetup.exe " + options));
}

TEST(StartDecision, WhatTheCommandLineEndsBeforeTheStart)
{
    using Action = StartDecision::Action;
    const struct {
        const wchar_t* options;
        Action action;
        bool unattended;
        const wchar_t* text;  // nullptr: not checked here
    } cases[] = {
        {L"", Action::Run, false, L""},
        {L"-isenableappanalytics=false", Action::Run, false, L""},
        // A window run goes on over what it cannot take.
        {L"-foo -instdir D:\\Apps", Action::Run, false, L""},
        {L"-silent=false -foo", Action::Run, false, L""},
        {L"/S -instdir=D:\\Apps", Action::Run, true, L""},
        {L"\"-instdir=D:\\Apps\\\" -silent", Action::Run, false, L""},  // the quote swallowed -silent
        // An unattended run refuses it, naming the first.
        {L"-silent -foo -bar", Action::RefuseOptions, true, L"unknown option -foo"},
        {L"/SILENT -instdir D:\\Apps", Action::RefuseOptions, true,
         L"malformed option -instdir (expected -instdir=VALUE)"},
        {L"-silent=yes", Action::RefuseOptions, true,
         L"malformed option -silent=yes (expected -silent alone, or =true, =false, =1 or =0)"},
        {L"/VERYSILENT plain", Action::RefuseOptions, true, L"unexpected argument \"plain\""},
        // Help and version win over everything.
        {L"-silent -foo -help", Action::Help, true, nullptr},
        {L"/?", Action::Help, false, nullptr},
        {L"-version -silent=yes", Action::Version, true, InstallerSettings::kVersion},
        {L"-VERSION /help=0", Action::Version, false, InstallerSettings::kVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToNarrow(c.options, 65001));
        const StartDecision decision = Decide(c.options);
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.unattended, c.unattended);
        if (c.text) {
            EXPECT_EQ(decision.text, c.text);
        } else {
            EXPECT_EQ(decision.text, UsageText());
        }
    }
}

TEST(Usage, NamesEveryOptionAndExitCode)
{
    const std::wstring text = UsageText();
    EXPECT_NE(text.find(std::wstring(L"Sorvane Setup ") + InstallerSettings::kVersion + L"\n"), std::wstring::npos);
    for (const CommandLineOption& option : CommandLineArgs::KnownOptions()) {
        const std::wstring spelled = L"  -" + std::wstring(option.name);
        const size_t at = text.find(spelled);
        ASSERT_NE(at, std::wstring::npos) << Utils::ToNarrow(spelled, 65001);
        const wchar_t after = text[at + spelled.size()];
        EXPECT_TRUE(after == (option.kind == CommandLineOption::Kind::Flag ? L' ' : L'=') || after == L',')
            << Utils::ToNarrow(spelled, 65001) << " shows its form";
    }
    for (const wchar_t* alias : {L"/S", L"/SILENT", L"/VERYSILENT", L"/?"}) {
        EXPECT_NE(text.find(alias), std::wstring::npos) << Utils::ToNarrow(alias, 65001);
    }
    for (const int code : {kExitInstalled, kExitPackageFailed, kExitDownloadFailed, kExitUninstallFailed,
                           kExitInvalidDirectory, kExitProductRunning, kExitBadOption, kExitAnotherInstaller}) {
        std::wstring number = std::to_wstring(code);
        number.insert(0, 3 - number.size(), L' ');
        EXPECT_NE(text.find(L"\n" + number + L"  "), std::wstring::npos) << code;
    }
}

}  // namespace
