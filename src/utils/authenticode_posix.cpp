/*
 * Reports Unsupported for every file: a default-constructed result carries that status.
 */
#include "utils/authenticode.h"

namespace Utils {

AuthenticodeSignature CheckAuthenticode(const HeldFile&)
{
    return {};
}

}  // namespace Utils
