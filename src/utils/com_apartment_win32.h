// The calling thread's place in a COM apartment, owned for a scope.
#pragma once

#include <windows.h>
// clang-format off
#include <objbase.h>
// clang-format on

namespace Utils {

// Joins the calling thread to a COM apartment of the given kind for as long
// as the owner lives, and leaves it again when it ends: every successful
// CoInitializeEx (S_OK, or S_FALSE for a thread already in an apartment of
// that kind, which counts once more) is undone by one CoUninitialize. A
// thread already in an apartment of the other kind keeps it as it was
// (RPC_E_CHANGED_MODE) and nothing is undone. Bound to its thread: neither
// copied nor moved.
class ComApartment {
public:
    enum class Kind { SingleThreaded, MultiThreaded };

    explicit ComApartment(Kind kind)
        : m_Result(
              ::CoInitializeEx(nullptr, kind == Kind::SingleThreaded ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED))
    {
    }
    ~ComApartment()
    {
        if (SUCCEEDED(m_Result)) {
            ::CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // COM can be used on this thread: it joined the apartment, or it was
    // already in one of the other kind.
    bool Usable() const { return SUCCEEDED(m_Result) || m_Result == RPC_E_CHANGED_MODE; }
    // What CoInitializeEx answered.
    HRESULT Result() const { return m_Result; }

private:
    HRESULT m_Result;
};

}  // namespace Utils
