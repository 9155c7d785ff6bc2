#pragma once

#include <cstdint>
#include <string>

// Profile updates for the preset user-profile keys; each call queues exactly
// one profile record or raises KrException.

namespace korun::usage {

class NativeUserTracker {
public:
    enum class KeyOperation { Unknown, SetOnce, Increment, Set, Append };
    static KeyOperation operationOf(const std::string& key);

    static void ProfileUserPropertyString(const std::string& key, const std::string& value);
    static void ProfileUserPropertyNumber(const std::string& key, int value);
    static void ProfileUserPropertyNumber(const std::string& key, double value);
    static void ProfileUserPropertyDateTime(const std::string& key, int64_t stamp);
};

}  // namespace korun::usage
