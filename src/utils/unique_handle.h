// The one owner of the system's and libraries' handles: whatever a handle
// kind needs to be given back (CloseHandle, RegCloseKey, curl_easy_cleanup,
// fclose, close, ...) is called from the owner's end and nowhere else.
#pragma once

#include <utility>

namespace Utils {

// Owns one handle of the kind Traits describes and gives it back when the
// owner ends or holds another. Move only. Traits provides:
//   using Handle = ...;                       the handle type
//   static Handle Empty() noexcept;           the value an owner holds when it owns nothing
//   static bool IsValid(Handle) noexcept;     false for every "no handle" value of the kind
//   static void Close(Handle) noexcept;       gives a valid handle back
template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : m_Handle(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_Handle(std::exchange(other.m_Handle, Traits::Empty())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.m_Handle, Traits::Empty()));
        }
        return *this;
    }
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return m_Handle; }
    explicit operator bool() const noexcept { return Traits::IsValid(m_Handle); }

    // Gives back the handle held (if any) and holds handle instead.
    void reset(Handle handle = Traits::Empty()) noexcept
    {
        const Handle previous = std::exchange(m_Handle, handle);
        if (Traits::IsValid(previous) && previous != handle) {
            Traits::Close(previous);
        }
    }
    // Hands the handle over to whoever takes it next; the owner holds nothing.
    Handle release() noexcept { return std::exchange(m_Handle, Traits::Empty()); }
    // Where a call that makes a handle writes it (an out parameter); what was
    // held before is given back first.
    Handle* out() noexcept
    {
        reset();
        return &m_Handle;
    }

private:
    Handle m_Handle = Traits::Empty();
};

// Traits of a pointer handle given back by one function taking it.
template <typename Pointer, auto CloseFunction>
struct PointerHandleTraits {
    using Handle = Pointer;
    static Handle Empty() noexcept { return nullptr; }
    static bool IsValid(Handle handle) noexcept { return handle != nullptr; }
    static void Close(Handle handle) noexcept { CloseFunction(handle); }
};

}  // namespace Utils
