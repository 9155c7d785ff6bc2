#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "utils/ui_language.h"

// The texts of the installer's windows in one language: one file per
// language in the skin archive ("lang/zh.txt", "lang/en.txt"), UTF-8, one
// "key = value" a line. The skin files name their texts as "%{key}"; the code
// asks for the others by key.
//
//   # a comment
//   main.install_now = Install now
//   box.running = Sorvane is running.\r\nClose it, then install again.
//
// Spaces around the key and around the value are dropped; "\r", "\n", "\t"
// and "\\" in a value stand for a carriage return, a line feed, a tab and a
// backslash, "\s" for a space (a value that begins or ends with one). A key
// is ASCII letters, digits, '.', '_' and '-'.
//
// The file is part of the skin, but a hand-edited one may be wrong: a line
// without "=", with a bad key, an unknown escape or text that is not UTF-8,
// and a key given again, are dropped with a problem naming the line; the rest
// is kept. A byte-order mark is skipped.
class CStringTable {
public:
    struct Problem {
        size_t line;  // from 1
        std::wstring message;
    };

    // Files above this size are refused as a whole.
    static constexpr size_t kMaxFileSize = 256 * 1024;

    CStringTable() = default;

    // Parses a table file's bytes. problems receives every line that was
    // dropped (may be null).
    static CStringTable Parse(std::string_view utf8, std::vector<Problem>* problems = nullptr);

    // The archive's file of a language: "lang\zh.txt", "lang\en.txt".
    static std::wstring FileName(Utils::UiLanguage language);

    // Reads and parses the language's file from the skin source (the
    // embedded archive). False, with error set, when the file cannot be read
    // or holds no text; problems of single lines are logged and skipped.
    static bool Load(Utils::UiLanguage language, CStringTable& table, std::wstring& error);

    // The text of key, or nothing.
    const std::wstring* Find(const std::wstring& key) const;
    const std::map<std::wstring, std::wstring>& Entries() const { return m_Entries; }
    bool Empty() const { return m_Entries.empty(); }

    // Makes this table the one the windows show: the toolkit's string table
    // (which replaces "%{key}" in texts and tooltips) is emptied and filled.
    void Install() const;

private:
    std::map<std::wstring, std::wstring> m_Entries;
};

// The text of key in the installed table; the key itself in braces when the
// table has none, so a missing text shows as what it is instead of nothing.
std::wstring UiText(const std::wstring& key);

// Loads the language's table from the skin source and installs it. A table
// that cannot be loaded leaves the Chinese one (the skin's first language) in
// its place, and a Chinese one that cannot be loaded leaves the keys showing;
// either is logged. False when the language asked for was not installed.
bool UseUiLanguage(Utils::UiLanguage language);
