#pragma once

#include <string>

// One event of a runner before it is raised.
struct StatusEvent {
    int code = 0;
    double value = 0.0;
    std::wstring text;
};
