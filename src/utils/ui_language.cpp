/*
 * Parses and chooses the interface language. A configured "zh" or "en", compared in ASCII case
 * only, wins; otherwise the primary language bits of the Windows language id decide.
 */
#include "utils/ui_language.h"

namespace Utils {

namespace {

// The low ten bits of a language id are its primary language.
constexpr uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr uint16_t kLangChinese = 0x04;

std::wstring AsciiLower(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            // Only ASCII letters are lowered, so the result does not depend on the locale.
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

}  // namespace

std::optional<UiLanguage> ParseUiLanguage(const std::wstring& name)
{
    const std::wstring lower = AsciiLower(name);
    if (lower == L"zh") {
        return UiLanguage::Chinese;
    }
    if (lower == L"en") {
        return UiLanguage::English;
    }
    return std::nullopt;
}

const wchar_t* UiLanguageCode(UiLanguage language)
{
    // Any value other than Chinese gives "en".
    return language == UiLanguage::Chinese ? L"zh" : L"en";
}

UiLanguage ChooseUiLanguage(const std::wstring& configured, uint16_t userUiLanguageId)
{
    if (const std::optional<UiLanguage> named = ParseUiLanguage(configured)) {
        return *named;
    }
    // 0x0804 and 0x0404 both have primary language 0x04 and give Chinese; 0x0409 has 0x09 and
    // gives English.
    return (userUiLanguageId & kPrimaryLanguageMask) == kLangChinese ? UiLanguage::Chinese : UiLanguage::English;
}

}  // namespace Utils
