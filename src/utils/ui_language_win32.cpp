/*
 * Reads the user's display language id from Windows for ChooseUiLanguage.
 */
#include <windows.h>

#include "utils/ui_language.h"

namespace Utils {

uint16_t UserUiLanguageId()
{
    // The LANGID is 16 bits, so it fits the return type unchanged.
    return ::GetUserDefaultUILanguage();
}

}  // namespace Utils
