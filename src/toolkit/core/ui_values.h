#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/core/ui_geometry.h"

// Readers for the values written in skin attributes. They behave the same on
// every platform (no reliance on the width of long), saturate to 32 bits, read
// malformed numbers as 0 and missing list elements as 0.
namespace UiValue {

// Decimal: leading white space and a sign, digits up to the first non-digit.
// consumed (optional) receives the number of characters read (0 when no digit).
int32_t ReadInt(std::wstring_view text, size_t* consumed = nullptr);

// Hexadecimal with an optional 0x prefix, saturating at 0xFFFFFFFF.
uint32_t ReadHex(std::wstring_view text, size_t* consumed = nullptr);

// A colour: leading white space and one "#" skipped, then hexadecimal ARGB.
uint32_t ReadColor(std::wstring_view text);

// Numbers one after the other, skipping exactly one separator after each (never
// past the end); count numbers are written to out, missing ones as 0.
void ReadIntList(std::wstring_view text, int32_t* out, int count);
UiRect ReadRect(std::wstring_view text);
UiSize ReadSize(std::wstring_view text);
UiPoint ReadPoint(std::wstring_view text);

// Fractions the same way; values that are not finite read as 0.
void ReadDoubleList(std::wstring_view text, double* out, int count);

// True only for the exact text "true".
inline bool ReadBool(std::wstring_view text)
{
    return text == L"true";
}

}  // namespace UiValue

// The process-wide string table for %{N} and %{name} tokens in texts and
// tooltips: a skin names its texts, and whoever loads a language fills the
// table. A name is ASCII letters, digits, '.', '_' and '-'; a number is the
// same entry whatever its leading zeros ("%{07}" is "%{7}").
namespace UiStrings {

void Set(int id, const std::wstring& value);
// A key that is not a valid name is ignored.
void Set(const std::wstring& key, const std::wstring& value);
void Clear();
// The text of key, or nothing when the table has none.
std::optional<std::wstring> Find(const std::wstring& key);
// Replaces every %{N} and %{name} that is in the table; other tokens stay as
// written.
std::wstring ReplaceTokens(const std::wstring& text);

}  // namespace UiStrings
