#pragma once

#include "toolkit/markup/skin_context_win32.h"
#include "toolkit/window/window_base_win32.h"

namespace QuillonTest {

// The process's skin context for one test (or, held by a suite, for one
// suite): set when the scope starts, the one it found put back however the
// test ends.
class SkinContextScope {
public:
    explicit SkinContextScope(const UiSkinContext& context) : m_Previous(UiSkinContext::Current())
    {
        UiSkinContext::Set(context);
    }
    ~SkinContextScope() { UiSkinContext::Set(m_Previous); }
    SkinContextScope(const SkinContextScope&) = delete;
    SkinContextScope& operator=(const SkinContextScope&) = delete;

private:
    UiSkinContext m_Previous;
};

// The windows' skin failure handler for one test; the default one (the
// message box that ends the process) again however the test ends.
class SkinFailureHandlerScope {
public:
    explicit SkinFailureHandlerScope(WindowImplBase::SkinFailureHandler handler)
    {
        WindowImplBase::SetSkinFailureHandler(handler);
    }
    ~SkinFailureHandlerScope() { WindowImplBase::SetSkinFailureHandler(nullptr); }
    SkinFailureHandlerScope(const SkinFailureHandlerScope&) = delete;
    SkinFailureHandlerScope& operator=(const SkinFailureHandlerScope&) = delete;
};

}  // namespace QuillonTest
