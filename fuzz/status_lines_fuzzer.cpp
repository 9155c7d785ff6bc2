/*
 * Feeds arbitrary bytes through a StatusLineBuffer as two appended blocks, with the split point
 * taken from the first byte. It then pulls the lines back out, decodes each with the package
 * installer's code page and parses it with both the package installer's table and the
 * uninstaller's table. The event callback only counts, so the harness watches nothing but the
 * parsing itself.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "install/package_installer.h"
#include "install/status_lines.h"
#include "install/un_installer.h"

// Child output as it arrives: split into blocks at an arbitrary point, decoded
// with whatever "Encode=" announced, parsed by both runners' tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string output(reinterpret_cast<const char*>(data), size);
    // data[0] % (size + 1) gives a cut from 0 to size; e.g. size 5 and a first byte of 13 cut at
    // 1.
    const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    StatusLineBuffer buffer;
    buffer.Append(output.data(), cut);
    buffer.Append(output.data() + cut, size - cut);

    size_t events = 0;
    auto count = [&events](EventCode, double, const wchar_t*) { ++events; };
    CPackageInstaller package(count, CPackageInstaller::Options{.packagePath = L"package.exe",
                                                                .installDir = L"C:\\Quillon",
                                                                .desktopShortcut = true,
                                                                .secondShortcut = true,
                                                                .adminAccount = true,
                                                                .processAdmin = true});
    CUnInstaller uninstaller(count, L"uninst.exe", L"C:\\Quillon");
    std::string line;
    // When no complete line remains, TakeRest hands over what is left, so an unterminated last
    // line is also parsed.
    while (buffer.NextLine(line) || buffer.TakeRest(line)) {
        const std::wstring decoded = DecodeStatusLine(line, package.CodePage());
        package.ParseOutput(decoded + L"\n");
        uninstaller.ParseOutput(decoded + L"\n");
    }
    return 0;
}
