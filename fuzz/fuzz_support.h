#pragma once
// What every fuzz target shares: the libFuzzer entry point, a quiet log and the input as text.
//
//   VELUNOR_FUZZ_TARGET(data) {
//       ParseSomething(data);   // data: std::string_view over the input bytes
//   }
//
// A target returns normally for every input it handles; a broken promise of the code under
// test is reported through FUZZ_CHECK, which aborts so that libFuzzer (and the replay program)
// keep the input as a crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/engine/debug.h"

namespace fuzz {

// Turns the developer log off once: targets log a line for most bad inputs.
inline void QuietLog() {
    static const bool done = [] {
        platform::Debug::SetEcho(false);
        platform::Debug::SetCapacity(0);
        return true;
    }();
    (void)done;
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::fuzz::Fail(#condition, __FILE__, __LINE__))

#define VELUNOR_FUZZ_TARGET(text)                                                       \
    static void FuzzOne(std::string_view text);                                         \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        ::fuzz::QuietLog();                                                             \
        FuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));           \
        return 0;                                                                       \
    }                                                                                   \
    static void FuzzOne(std::string_view text)
