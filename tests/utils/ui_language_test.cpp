#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/env_scope.h"
#include "utils/platform.h"
#include "utils/strings.h"
#include "utils/ui_language.h"

namespace {

using Utils::UiLanguage;

// What is configured wins when it names a language; otherwise the display
// language's primary language decides (LANG_CHINESE is 0x04 in the low ten
// bits, whatever the sublanguage in the bits above).
TEST(UiLanguage, TheChoiceFollowsTheConfigurationThenTheDisplayLanguage)
{
    const struct {
        const wchar_t* configured;
        uint16_t displayLanguage;
        UiLanguage chosen;
    } cases[] = {
        {L"", 0x0804, UiLanguage::Chinese},    // zh-CN
        {L"", 0x0404, UiLanguage::Chinese},    // zh-TW
        {L"", 0x0C04, UiLanguage::Chinese},    // zh-HK
        {L"", 0x1004, UiLanguage::Chinese},    // zh-SG
        {L"", 0x1404, UiLanguage::Chinese},    // zh-MO
        {L"", 0x7C04, UiLanguage::Chinese},    // zh-Hant
        {L"", 0x0004, UiLanguage::Chinese},    // Chinese, no sublanguage
        {L"", 0x0409, UiLanguage::English},    // en-US
        {L"", 0x0809, UiLanguage::English},    // en-GB
        {L"", 0x0411, UiLanguage::English},    // ja-JP: not Chinese
        {L"", 0x0412, UiLanguage::English},    // ko-KR
        {L"", 0x0407, UiLanguage::English},    // de-DE
        {L"", 0x0000, UiLanguage::English},    // neutral
        {L"", 0x0405, UiLanguage::English},    // cs-CZ: 0x04 in the sublanguage bits is no Chinese
        {L"", 0x0844, UiLanguage::English},    // 0x44 holds 0x04 but is another language
        {L"en", 0x0804, UiLanguage::English},  // the configuration wins
        {L"EN", 0x0804, UiLanguage::English},  {L"zh", 0x0409, UiLanguage::Chinese},
        {L"Zh", 0x0409, UiLanguage::Chinese},  {L"fr", 0x0804, UiLanguage::Chinese},  // an unknown name is no choice
        {L"fr", 0x0409, UiLanguage::English},  {L"zh-CN", 0x0409, UiLanguage::English},
        {L" en", 0x0804, UiLanguage::Chinese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToNarrow(c.configured, 65001) + " / " + std::to_string(c.displayLanguage));
        EXPECT_EQ(Utils::ChooseUiLanguage(c.configured, c.displayLanguage), c.chosen);
    }
}

TEST(UiLanguage, NamesAreZhAndEnInAnyCase)
{
    EXPECT_EQ(Utils::ParseUiLanguage(L"zh"), UiLanguage::Chinese);
    EXPECT_EQ(Utils::ParseUiLanguage(L"ZH"), UiLanguage::Chinese);
    EXPECT_EQ(Utils::ParseUiLanguage(L"en"), UiLanguage::English);
    EXPECT_EQ(Utils::ParseUiLanguage(L"eN"), UiLanguage::English);
    for (const wchar_t* other : {L"", L"z", L"zh-CN", L"chinese", L"english", L"en ", L"fr"}) {
        EXPECT_FALSE(Utils::ParseUiLanguage(other).has_value()) << Utils::ToNarrow(other, 65001);
    }
    EXPECT_EQ(std::wstring(Utils::UiLanguageCode(UiLanguage::Chinese)), L"zh");
    EXPECT_EQ(std::wstring(Utils::UiLanguageCode(UiLanguage::English)), L"en");
}

#ifndef _WIN32
// Without Windows the locale variables stand for the display language, the
// first one set deciding.
TEST(UiLanguage, TheLocaleVariablesStandForTheDisplayLanguageElsewhere)
{
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        uint16_t id;
    } cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", 0x0804},
        {nullptr, nullptr, "en_US.UTF-8", 0x0409},
        {nullptr, "zh_TW.UTF-8", "en_US.UTF-8", 0x0804},
        {"C.UTF-8", "zh_TW.UTF-8", "zh_CN.UTF-8", 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
    };
    auto value = [](const char* text) {
        return text ? std::optional<std::wstring>(Utils::Utf8ToWide(text)) : std::nullopt;
    };
    for (const auto& c : cases) {
        const QuillonTest::EnvScope all(L"LC_ALL", value(c.all));
        const QuillonTest::EnvScope messages(L"LC_MESSAGES", value(c.messages));
        const QuillonTest::EnvScope lang(L"LANG", value(c.lang));
        EXPECT_EQ(Utils::UserUiLanguageId(), c.id) << (c.lang ? c.lang : "(none)");
    }
}

// The locale's names: the language before the underscore, the country after
// it, without the encoding or the modifier; the first variable set decides.
TEST(UserLocaleNames, LanguageAndCountryFromTheFirstLocaleVariableSet)
{
    const struct {
        const char* all;
        const char* lang;
        const char* language;  // nullptr: no names
        const char* country;
    } cases[] = {
        {nullptr, "zh_CN.UTF-8", "zh", "CN"}, {nullptr, "en_US@euro", "en", "US"},
        {"pt_BR", "zh_CN.UTF-8", "pt", "BR"}, {nullptr, "C.UTF-8", nullptr, nullptr},
        {nullptr, "_US", nullptr, nullptr},   {nullptr, "de_", nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr},
    };
    auto value = [](const char* text) {
        return text ? std::optional<std::wstring>(Utils::Utf8ToWide(text)) : std::nullopt;
    };
    for (const auto& c : cases) {
        const std::string what = c.all ? c.all : (c.lang ? c.lang : "(none)");
        const QuillonTest::EnvScope all(L"LC_ALL", value(c.all));
        const QuillonTest::EnvScope messages(L"LC_MESSAGES", std::nullopt);
        const QuillonTest::EnvScope lang(L"LANG", value(c.lang));
        const std::optional<Utils::LocaleNames> names = Utils::GetUserLocaleNames();
        ASSERT_EQ(names.has_value(), c.language != nullptr) << what;
        if (names) {
            EXPECT_EQ(names->language, c.language) << what;
            EXPECT_EQ(names->country, c.country) << what;
        }
    }
}
#endif

}  // namespace
