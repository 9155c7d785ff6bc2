#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/installer_settings.h"
#include "utils/sha256.h"
#include "utils/strings.h"
#include "utils/ui_language.h"

namespace {

// Whether a value the parser kept is one its option's kind takes. Numbers
// are left to the readers below, which must not fail on what was kept.
bool KeptValueFits(CommandLineOption::Kind kind, const std::wstring& value)
{
    using Kind = CommandLineOption::Kind;
    switch (kind) {
    case Kind::Flag:
        return value == L"true" || value == L"false";
    case Kind::Sha256:
        return Utils::IsSha256Hex(value);
    case Kind::Thumbprints:
        return InstallerSettings::IsThumbprintList(value);
    case Kind::Language:
        return Utils::ParseUiLanguage(value).has_value();
    case Kind::Text:
    case Kind::Integer:
    case Kind::Number:
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring line = Utils::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(Utils::SplitCommandLineArguments(line));
    // Every value kept is valid for its option, and every issue says why.
    for (const auto& [name, value] : args.Values()) {
        bool known = false;
        for (const CommandLineOption& option : CommandLineArgs::KnownOptions()) {
            if (name != option.name) {
                continue;
            }
            known = true;
            if (!KeptValueFits(option.kind, value)) {
                std::abort();
            }
        }
        if (!known) {
            std::abort();
        }
    }
    for (const CommandLineIssue& issue : args.Issues()) {
        if (issue.message.empty() || issue.option.empty() != (issue.kind == CommandLineIssue::Kind::Unknown)) {
            std::abort();
        }
    }
    args.GetInt(L"downloadtype");
    args.GetDouble(L"downloadscale", 0.7);
    InstallerSettings settings(L"/nonexistent/dir/SorvaneSetup.exe");
    settings.ApplyCommandLine(line);
    return 0;
}
