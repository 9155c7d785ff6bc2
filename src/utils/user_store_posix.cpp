/*
 * Keeps the user's values in one profile file under the AppData special folder, with each key path
 * as a section and each value name as a key. Reads and deletes load the whole file as UTF-8 and
 * work on its text through ProfileText, and a delete writes the whole text back. Writes go through
 * WriteProfileValue.
 */
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/profile_text.h"
#include "utils/user_store.h"

#include <fstream>
#include <sstream>

#include "utils/posix_path.h"

namespace Utils {

namespace {

// One profile file per user; each registry key path is a section.
std::wstring StoreFile()
{
    const std::wstring config = GetSpecialFolder(SpecialFolder::AppData);
    if (config.empty()) {
        return {};
    }
    const std::wstring folder = config + L"/quillon";
    // The folder is created on every call, reads included, before the file is opened.
    CreateDirectories(folder);
    return folder + L"/user-store.ini";
}

}  // namespace

std::optional<std::wstring> ReadUserValue(const std::wstring& keyPath, const std::wstring& name)
{
    const std::wstring file = StoreFile();
    std::ifstream in(NativePath(file), std::ios::binary);
    // A missing or unopenable file reads as a missing value, the same as an absent key.
    if (file.empty() || !in) {
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    return ProfileText::Find(Utf8ToWide(content.str()), keyPath, name);
}

bool WriteUserValue(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value)
{
    const std::wstring file = StoreFile();
    return !file.empty() && WriteProfileValue(file, {.section = keyPath, .key = name}, value);
}

bool DeleteUserValue(const std::wstring& keyPath, const std::wstring& name)
{
    const std::wstring file = StoreFile();
    std::ifstream in(NativePath(file), std::ios::binary);
    if (file.empty() || !in) {
        return false;
    }
    std::stringstream content;
    content << in.rdbuf();
    in.close();
    const std::wstring text = Utf8ToWide(content.str());
    const std::wstring updated = ProfileText::Remove(text, keyPath, name);
    // Unchanged text means there was no such value: the result is false and the file is left as it
    // was.
    if (updated == text) {
        return false;
    }
    // Truncates the file and rewrites it whole; success is the state of the stream after the
    // flush.
    std::ofstream out(NativePath(file), std::ios::binary | std::ios::trunc);
    const std::string bytes = WideToUtf8(updated);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace Utils
