// The engine's random source. The generator (mt19937_64) is the same on every standard library,
// but the step from its numbers to a range is each library's own: the web toolchain's libc++
// steps differently from libstdc++, so the same seed would deal other tiles in the browser. The
// draw here is written out (libstdc++'s: Lemire's nearly divisionless method on a 128-bit
// product), so a seed plays the same game on every host and with every compiler.

#include <random>

#include "platform/engine/random.h"

namespace platform {
namespace {

std::mt19937_64& Generator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}

// Uniform in 0 … count-1 (count >= 1).
std::uint64_t Below(std::uint64_t count) {
    __extension__ typedef unsigned __int128 Wide;
    Wide product = Wide(Generator()()) * count;
    auto low = static_cast<std::uint64_t>(product);
    if (low < count) {
        const std::uint64_t threshold = -count % count;
        while (low < threshold) {
            product = Wide(Generator()()) * count;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

// Uniform in min … max, both included (min <= max).
template <class Int>
Int Between(Int min, Int max) {
    const std::uint64_t span = std::uint64_t(max) - std::uint64_t(min);
    return static_cast<Int>(Below(span + 1) + std::uint64_t(min));
}

}  // namespace

void Random::InitState(std::uint64_t seed) {
    Generator().seed(seed);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return Between<int>(min, maxExclusive - 1);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Draw on a closed interval: a 24-bit fraction scaled so both ends can come out.
    constexpr std::uint32_t STEPS = (1u << 24);
    float f = static_cast<float>(Between<std::uint32_t>(0, STEPS)) / static_cast<float>(STEPS);
    return min + (max - min) * f;
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

}  // namespace platform
