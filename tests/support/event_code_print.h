// Lets test failures print an event code as its number.
#pragma once

#include <ostream>

#include "download/install_event.h"

inline void PrintTo(EventCode code, std::ostream* out)
{
    *out << CodeNumber(code);
}

inline std::ostream& operator<<(std::ostream& out, EventCode code)
{
    return out << CodeNumber(code);
}
