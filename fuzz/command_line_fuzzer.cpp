#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/installer_settings.h"
#include "utils/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring line = Utils::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(Utils::SplitCommandLineArguments(line));
    args.GetInt(L"-downloadtype");
    args.GetDouble(L"-downloadscale", 0.7);
    InstallerSettings settings(L"/nonexistent/dir/SorvaneSetup.exe");
    settings.ApplyCommandLine(line);
    return 0;
}
