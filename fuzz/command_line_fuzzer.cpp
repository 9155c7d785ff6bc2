#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/installer_settings.h"
#include "utils/strings.h"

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
            if (option.kind == CommandLineOption::Kind::Flag && value != L"true" && value != L"false") {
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
