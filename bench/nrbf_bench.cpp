// Progress-file codec speed: the everyday round trip, and the reader on large damaged files,
// which must fail in time linear in their size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/store/nrbf.h"

namespace nrbf = platform::nrbf;

namespace {

void Put32(nrbf::Bytes& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// The stream header and the start of an object[] that claims far more items than follow.
nrbf::Bytes ArrayStart() {
    nrbf::Bytes b = {0};
    Put32(b, 1);
    Put32(b, -1);
    Put32(b, 1);
    Put32(b, 0);
    b.push_back(16);  // ArraySingleObject
    Put32(b, 1);
    Put32(b, 0x7fffffff);
    return b;
}

// Item strings, one after another, cut off in the middle of the last one.
nrbf::Bytes DamagedStrings(std::size_t size) {
    nrbf::Bytes b = ArrayStart();
    for (std::int32_t id = 2; b.size() < size; ++id) {
        b.push_back(6);  // BinaryObjectString
        Put32(b, id);
        b.push_back(10);
        for (char c : std::string("level_word")) b.push_back(static_cast<std::uint8_t>(c));
    }
    b.resize(size);
    return b;
}

// A complete array of references to objects the file never defines: the damage shows only
// once everything has been parsed.
nrbf::Bytes DanglingReferences(std::size_t size) {
    nrbf::Bytes b = ArrayStart();
    std::size_t count = (size - b.size() - 1) / 5;
    b.resize(b.size() - 4);
    Put32(b, static_cast<std::int32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        b.push_back(9);  // MemberReference
        Put32(b, static_cast<std::int32_t>(1000000 + i));
    }
    b.push_back(11);
    return b;
}

// A valid header followed by noise.
nrbf::Bytes Garbage(std::size_t size) {
    nrbf::Bytes b = ArrayStart();
    b.resize(17);
    std::mt19937 rng(7);
    while (b.size() < size) b.push_back(static_cast<std::uint8_t>(rng()));
    return b;
}

void BM_ProgressRoundTrip(benchmark::State& state) {
    nrbf::Table progress{{"high_score", 340.0f}, {"total_medal", 12.0f}, {"level_unlock_index", 5}};
    for (auto _ : state) {
        nrbf::Bytes bytes = nrbf::WriteTable(progress);
        auto back = nrbf::ReadTable(bytes);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_ProgressRoundTrip);

template <nrbf::Bytes (*Make)(std::size_t)>
void BM_ReadDamaged(benchmark::State& state) {
    const nrbf::Bytes file = Make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = nrbf::Read(file);
        if (result) state.SkipWithError("damaged file was accepted");
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK_TEMPLATE(BM_ReadDamaged, DamagedStrings)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 1 << 20)
    ->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_ReadDamaged, DanglingReferences)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 1 << 20)
    ->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_ReadDamaged, Garbage)->Arg(1 << 20);

}  // namespace
