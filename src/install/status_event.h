#pragma once

#include <string>

// One event of a runner before it is raised.
struct StatusEvent {
    EventCode code = EventCode::DownloadStart;
    double value = 0.0;
    std::wstring text;
};
