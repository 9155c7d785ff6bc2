#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The language of the installer's windows: Simplified Chinese or English.
// Whoever configured the installer may name one ("-lang=zh|en", the file key
// "Language"); otherwise the user's Windows display language decides: any
// Chinese shows Chinese, anything else English.

namespace Utils {

enum class UiLanguage { Chinese, English };

// "zh" or "en" in any case; nothing for any other text.
std::optional<UiLanguage> ParseUiLanguage(const std::wstring& name);

// "zh" or "en".
const wchar_t* UiLanguageCode(UiLanguage language);

// The configured language when it names one; otherwise Chinese for a display
// language whose primary language is Chinese (LANG_CHINESE, the low ten bits
// 0x04: zh-CN, zh-TW, zh-HK, zh-SG, zh-MO alike) and English for every other.
UiLanguage ChooseUiLanguage(const std::wstring& configured, uint16_t userUiLanguageId);

// The user's display language as a Windows language identifier
// (GetUserDefaultUILanguage). Elsewhere it comes from the locale variables
// (LC_ALL, LC_MESSAGES, LANG): "zh..." is Chinese (0x0804), anything else
// English (0x0409).
uint16_t UserUiLanguageId();

}  // namespace Utils
