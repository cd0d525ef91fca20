// Between the replay and a target: the target's own entry point is compiled under another name
// in the replay build, and this one counts the inputs that really reached it, so a replay that
// skips the target cannot pass by replaying nothing.

#include <cstddef>
#include <cstdint>

extern "C" int VelunorFuzzTarget(const std::uint8_t* data, std::size_t size);

std::size_t velunorFuzzTargetCalls = 0;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ++velunorFuzzTargetCalls;
    return VelunorFuzzTarget(data, size);
}
