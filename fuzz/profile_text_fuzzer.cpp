/*
 * Fuzzes the profile-text helpers on arbitrary bytes decoded from UTF-8: it looks up DownloadUrl
 * under Install, sets it, reads it back and removes it. A trap fires when the read-back value
 * differs from what Set wrote.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "utils/profile_text.h"
#include "utils/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = Utils::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto value = Utils::ProfileText::Find(text, L"Install", L"DownloadUrl");
    if (value) {
        // The result is discarded; the call only makes ToInt meet arbitrary found values.
        Utils::ProfileText::ToInt(*value);
    }
    // A value set is read back as written.
    const std::wstring updated = Utils::ProfileText::Set(text, L"Install", L"DownloadUrl", L"http://127.0.0.1/x");
    const auto back = Utils::ProfileText::Find(updated, L"Install", L"DownloadUrl");
    if (!back || *back != L"http://127.0.0.1/x") {
        __builtin_trap();
    }
    Utils::ProfileText::Remove(updated, L"Install", L"DownloadUrl");
    return 0;
}
