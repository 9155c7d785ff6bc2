#include "utils/os_version.h"

namespace Utils {

// No Windows release here: the native build stands in for a current Windows
// (10.0), so that routes and profiles take their modern form.
OSVersionNumbers GetOSVersionNumbers()
{
    return {10, 0, 0};
}
bool IsServerR2()
{
    return false;
}
bool IsWow64()
{
    return false;
}

}  // namespace Utils
