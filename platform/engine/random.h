#pragma once
// The engine's random source: one seedable generator for the whole run.

#include <cstdint>

namespace platform {

class Random {
  public:
    static void InitState(std::uint64_t seed);
    // Uniform integer with min <= n < maxExclusive; min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Uniform float with min <= x <= max.
    static float Range(float min, float max);
    // Uniform float in 0…1, both ends included.
    static float Value();
};

}  // namespace platform
