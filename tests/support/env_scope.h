#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "utils/platform.h"
#include "utils/strings.h"

namespace QuillonTest {

// Sets an environment variable for this process and the children it starts,
// restoring the earlier value when the scope ends.
class EnvScope {
public:
    EnvScope(std::wstring name, const std::optional<std::wstring>& value) : m_Name(std::move(name))
    {
        m_Saved = Utils::GetEnv(m_Name);
        Set(value);
    }
    ~EnvScope() { Set(m_Saved); }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    void Set(const std::optional<std::wstring>& value)
    {
#ifdef _WIN32
        // Both the C run-time's copy and the system's, which children inherit.
        _wputenv_s(m_Name.c_str(), value ? value->c_str() : L"");
        ::SetEnvironmentVariableW(m_Name.c_str(), value ? value->c_str() : nullptr);
#else
        const std::string name = Utils::WideToUtf8(m_Name);
        if (value) {
            ::setenv(name.c_str(), Utils::WideToUtf8(*value).c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
#endif
    }

    std::wstring m_Name;
    std::optional<std::wstring> m_Saved;
};

}  // namespace QuillonTest
