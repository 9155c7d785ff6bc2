#pragma once

#include <chrono>
#include <thread>

namespace QuillonTest {

// Polls done every poll until it holds or timeout has passed; true when it
// held (checked once more at the end, so a late change still counts).
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll = std::chrono::milliseconds(10))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return done();
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace QuillonTest
