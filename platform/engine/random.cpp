#include "platform/engine/random.h"

#include <random>

namespace platform {
namespace {

std::mt19937_64& Generator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}

}  // namespace

void Random::InitState(std::uint64_t seed) {
    Generator().seed(seed);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    std::uniform_int_distribution<int> dist(min, maxExclusive - 1);
    return dist(Generator());
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Draw on a closed interval: a 24-bit fraction scaled so both ends can come out.
    constexpr std::uint32_t STEPS = (1u << 24);
    std::uniform_int_distribution<std::uint32_t> dist(0, STEPS);
    float f = static_cast<float>(dist(Generator())) / static_cast<float>(STEPS);
    return min + (max - min) * f;
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

}  // namespace platform
