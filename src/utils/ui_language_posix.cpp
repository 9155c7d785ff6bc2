#include <cstdlib>
#include <string_view>

#include "utils/ui_language.h"

namespace Utils {

uint16_t UserUiLanguageId()
{
    // The first variable that is set decides, as for the C library's messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return std::string_view(value).substr(0, 2) == "zh" ? 0x0804 : 0x0409;
        }
    }
    return 0x0409;
}

}  // namespace Utils
