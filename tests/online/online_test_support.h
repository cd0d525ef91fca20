#pragma once
// Shared by the online tests: frames that run in real time while replies travel.

#include <chrono>
#include <functional>
#include <thread>

#include "platform/headless/headless_host.h"

// Runs frames (sleeping a little between them, as a real frame would) until `condition` holds
// or `seconds` of wall time pass. Returns whether it held; `frames` counts the frames run.
inline bool RunUntilReal(platform::HeadlessHost& host, const std::function<bool()>& condition,
                         double seconds, int* frames = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int count = 0;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (frames) *frames = count;
            return false;
        }
        host.RunFrames(1);
        ++count;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (frames) *frames = count;
    return true;
}
