/*
 * Reads one language's "key = value" text file from the skin source, parses it line by line into a
 * sorted wide-string map, and copies that map into the toolkit's process-wide string table. Parse
 * only turns bytes into a table: it drops each bad line, reports it through an optional problem
 * list, and keeps the first of any repeated key. Load adds the file read and logs the problems. It
 * also refuses a table that ends up empty. UseUiLanguage chains Load and Install with a Chinese
 * fallback, and UiText reads back whatever the last Install put in place.
 */
#include "ui/string_table.h"

#include <algorithm>
#include <optional>

#include "toolkit/core/ui_values.h"
#include "toolkit/markup/skin_source.h"
#include "utils/log.h"
#include "utils/strings.h"

namespace {

// ASCII only. A byte of a multi-byte UTF-8 character falls outside every range here, so such a key
// is refused.
bool IsKeyCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Only spaces and tabs count as blank. An all-blank text gives an empty view, which the caller
// treats as a blank line, an empty key or an empty value.
std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The value with its escapes replaced; nothing when one is unknown.
std::optional<std::string> Unescape(std::string_view value, std::string& bad)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // A backslash as the value's last character has nothing to escape, so a value such as
        // "abc\" is refused instead of keeping the backslash.
        if (i + 1 == value.size()) {
            bad = "\\ at the end";
            return std::nullopt;
        }
        // For example "a\sb" becomes "a b", while "a\qb" sets bad to "\q" and refuses the whole
        // value.
        switch (value[++i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 's':
            out += ' ';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            bad = std::string("\\") + value[i];
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

CStringTable CStringTable::Parse(std::string_view utf8, std::vector<Problem>* problems)
{
    CStringTable table;
    // Messages are widened only when a list was given, so a null problems pointer skips the
    // conversion.
    auto problem = [problems](size_t line, const std::string& message) {
        if (problems) {
            problems->push_back({line, Utils::Utf8ToWide(message)});
        }
    };
    if (utf8.size() > kMaxFileSize) {
        problem(0, "the file is larger than " + std::to_string(kMaxFileSize) + " bytes");
        return table;
    }
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.remove_prefix(3);
    }
    // Blank and comment lines are counted too, so a problem's number matches the file's line
    // counted from 1.
    size_t number = 0;
    while (!utf8.empty()) {
        ++number;
        const size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        // Without a final newline the last piece is taken whole and utf8 becomes empty. A file
        // ending in "\n" therefore produces no extra empty line.
        utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
        // Only a CR directly before the LF is dropped, so CRLF files parse like LF files. Any
        // other CR stays in the line.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = Trim(line);
        // '#' starts a comment only as the first non-blank character. After a key it is part of
        // the value.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first '=' splits the line and later ones belong to the value, so "a = b=c" maps a to
        // "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem(number, "no \"=\"");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty() || !std::all_of(key.begin(), key.end(), IsKeyCharacter)) {
            problem(number, "the key \"" + std::string(key) + "\" is not letters, digits, '.', '_' or '-'");
            continue;
        }
        std::string bad;
        // The trim runs before the escapes are replaced, so the space that "\s" becomes at either
        // end survives.
        const std::optional<std::string> value = Unescape(Trim(line.substr(equals + 1)), bad);
        if (!value) {
            problem(number, "unknown escape " + bad + " in the value of " + std::string(key));
            continue;
        }
        const std::wstring wide = Utils::Utf8ToWide(*value);
        // The value is widened and narrowed again, and it is refused when the round trip does not
        // give back the same bytes.
        if (Utils::WideToUtf8(wide) != *value) {
            problem(number, "the value of " + std::string(key) + " is not UTF-8");
            continue;
        }
        // emplace leaves an existing entry untouched. The first line with a key wins; a later one
        // is reported and changes nothing.
        if (!table.m_Entries.emplace(Utils::Utf8ToWide(key), wide).second) {
            problem(number, std::string(key) + " given again (the first one is kept)");
        }
    }
    return table;
}

std::wstring CStringTable::FileName(Utils::UiLanguage language)
{
    return std::wstring(L"lang\\") + Utils::UiLanguageCode(language) + L".txt";
}

bool CStringTable::Load(Utils::UiLanguage language, CStringTable& table, std::wstring& error)
{
    const std::wstring file = FileName(language);
    std::vector<uint8_t> bytes;
    // The read uses the same limit that Parse enforces. On failure the file name is put in front
    // of the reader's error.
    if (!CSkinSource::ReadFile(file, bytes, error, kMaxFileSize)) {
        error = file + L": " + error;
        return false;
    }
    std::vector<Problem> problems;
    table = Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &problems);
    for (const Problem& problem : problems) {
        QLOG(L"%s line %d: %s\r\n", file, static_cast<int>(problem.line), problem.message);
    }
    // A file whose every line was dropped counts as a failure, so UseUiLanguage falls back as it
    // does for an unreadable file.
    if (table.Empty()) {
        error = file + L": no texts";
        return false;
    }
    return true;
}

const std::wstring* CStringTable::Find(const std::wstring& key) const
{
    const auto found = m_Entries.find(key);
    // The pointer points into m_Entries and stays valid only while this table lives unchanged.
    return found == m_Entries.end() ? nullptr : &found->second;
}

void CStringTable::Install() const
{
    // Clearing first means keys missing from this table do not keep an earlier language's texts.
    UiStrings::Clear();
    for (const auto& [key, value] : m_Entries) {
        UiStrings::Set(key, value);
    }
}

std::wstring UiText(const std::wstring& key)
{
    if (std::optional<std::wstring> text = UiStrings::Find(key)) {
        return *text;
    }
    // For example a missing "main.install_now" is shown as "{main.install_now}".
    return L"{" + key + L"}";
}

bool UseUiLanguage(Utils::UiLanguage language)
{
    CStringTable table;
    std::wstring error;
    if (CStringTable::Load(language, table, error)) {
        table.Install();
        return true;
    }
    QLOG(L"the texts could not be loaded: %s\r\n", error);
    // This returns false even when the Chinese fallback installs. When Chinese itself fails,
    // nothing is installed, so the previously installed table stays.
    if (language != Utils::UiLanguage::Chinese && CStringTable::Load(Utils::UiLanguage::Chinese, table, error)) {
        table.Install();
    } else if (language != Utils::UiLanguage::Chinese) {
        // Reached when Chinese also failed; error now holds the Chinese file's error.
        QLOG(L"the texts could not be loaded: %s\r\n", error);
    }
    return false;
}
