#pragma once

#include <string>

// The one place where the installer's failure reasons leave for analytics:
// the event name ("下载失败原因" or "安装失败原因") and the formatted reason.
// The reason is also logged.
void SendFailureReport(const std::wstring& eventName, const std::wstring& reason);
