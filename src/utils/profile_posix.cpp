/*
 * Gives the profile functions on POSIX by reading the whole file as UTF-8 into a wide string,
 * letting ProfileText find or change the value, and writing the whole text back. Each call reads
 * the file again and nothing is cached, so the next read sees a write.
 */
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "utils/file_system.h"
#include "utils/posix_path.h"
#include "utils/profile.h"
#include "utils/profile_text.h"
#include "utils/strings.h"

namespace Utils {

namespace {

std::optional<std::wstring> ReadText(const std::wstring& file)
{
    // NativePath turns backslashes into slashes, so Windows-style paths open here.
    std::ifstream in(NativePath(file), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    return Utf8ToWide(content.str());
}

bool WriteText(const std::wstring& file, const std::wstring& text)
{
    // Through a temporary file, so a reader never sees half a file.
    const std::string path = NativePath(file);
    // The pid suffix keeps two processes writing the same file from sharing one temporary.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        const std::string bytes = WideToUtf8(text);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    // rename replaces the target in one step, so readers see the old file or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::wstring ReadProfileString(const std::wstring& file, const ProfileKey& at, const std::wstring& defaultValue,
                               size_t bufferSize)
{
    // A zero-size buffer cannot hold even the terminator, so the result is empty whatever the file
    // holds.
    if (bufferSize == 0) {
        return {};
    }
    std::wstring value = defaultValue;
    if (const auto text = ReadText(file)) {
        if (const auto found = ProfileText::Find(*text, at.section, at.key)) {
            value = *found;
        }
    }
    // The default is cut too: with the 260 default, at most 259 characters come back.
    if (value.size() > bufferSize - 1) {
        value.resize(bufferSize - 1);
    }
    return value;
}

int32_t ReadProfileInt(const std::wstring& file, const ProfileKey& at, int32_t defaultValue)
{
    const auto text = ReadText(file);
    // A missing or unreadable file gives the default.
    if (!text) {
        return defaultValue;
    }
    const auto found = ProfileText::Find(*text, at.section, at.key);
    // A key whose value has no digits gives 0 from ToInt, not the default: "abc" reads as 0.
    return found ? ProfileText::ToInt(*found) : defaultValue;
}

bool WriteProfileValue(const std::wstring& file, const ProfileKey& at, const std::wstring& value)
{
    // A missing file counts as empty text, so the first write creates it with the section and key.
    const std::wstring text = ReadText(file).value_or(std::wstring());
    return WriteText(file, ProfileText::Set(text, at.section, at.key, value));
}

}  // namespace Utils
