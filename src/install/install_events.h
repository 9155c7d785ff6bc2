#pragma once

// Event codes raised by the uninstall and package runners (the download codes
// live with the downloader interface). Every event travels as (code, value,
// text) through an InstallEventCallback.

enum UninstallCode {
    UNIST_CODE_START = 5001,     // reserved: the runner reports its start as 5002
    UNIST_CODE_PROGRESS = 5002,  // the progress the uninstaller reported; 0.0 at its start
    UNIST_CODE_SUCCESS = 5003,   // 0.0 for a "State=Success" line, 1.0 for an exit without one
    UNIST_CODE_FAIL = 5004,      // 1.0 uninstaller missing, 2.0 could not start
    UNIST_CODE_ERROR = 5005,     // the uninstaller reported a failure (text)
};

enum InstallCode {
    IST_CODE_START = 2001,
    IST_CODE_PROGRESS = 2002,  // fraction done
    INSTALL_SUCCESS = 2003,    // 0.0 for a "State=Success" line, 1.0 for an exit without one
    IST_CODE_FAIL = 2004,      // 2.0 could not start, 1000.0 "Error=" line, 0.0 "State=Fail"
};

enum InstallInfoCode {
    IST_INFO_INST_PATH = 3000,
    IST_INFO_EXE = 3001,
    IST_INFO_UNINST_EXE = 3002,
    IST_INFO_UNINST_EP = 3003,
    IST_INFO_START_URL = 3004,
    IST_INFO_STARTUP_STYLE = 3005,
    IST_INFO_TOP_SHOW_DETENTION = 3007,
    IST_INFO_FINISH_CLOSE_DETENTION = 3008,
    IST_INFO_MESSAGE = 3009,
};

// Parse results of a block of status lines.
inline constexpr int kParseNone = 0;
inline constexpr int kParseSuccess = 1;
inline constexpr int kParseError = 1000;
