#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Whether `holds` comes true within `timeout`, looked at every millisecond without running the
// event loop, so that nothing posted to it is delivered meanwhile.
inline bool comesTrue(const std::function<bool()> &holds, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!holds() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return holds();
}
