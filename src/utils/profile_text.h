#pragma once

#include <optional>
#include <string>

// The profile-file rules on an in-memory text, for platforms without the
// system's profile functions (and for tests of those rules).

namespace Utils::ProfileText {

// The raw value of key in section, trimmed and without one pair of enclosing
// quotes; empty optional when the section or key is missing.
std::optional<std::wstring> Find(const std::wstring& text, const std::wstring& section, const std::wstring& key);

// The text with key set to value (section and key created when missing).
std::wstring Set(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value);

// The text without key; unchanged when missing.
std::wstring Remove(const std::wstring& text, const std::wstring& section, const std::wstring& key);

// Leading decimal digits with an optional sign; 0 when there are none.
int32_t ToInt(const std::wstring& value);

}  // namespace Utils::ProfileText
