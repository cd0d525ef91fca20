// Progress-file codec speed: the everyday round trip, and the reader on large damaged files,
// which must fail in time linear in their size. And memory: what files that would expand far
// beyond their size make the reader (and velunor-progress show) take at their peak, counted
// by this program's own allocation functions ("peak_MB", and "peak_per_byte" per byte of file).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>

#include "platform/store/file_io.h"
#include "platform/store/nrbf.h"
#include "progress/progress_file_tool.h"

// Heap in use and its peak, kept by the replaced global allocation functions below.
namespace {
std::size_t g_inUse = 0;
std::size_t g_peak = 0;
}  // namespace

// GCC cannot see that these two pair malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_inUse += malloc_usable_size(p);
    if (g_inUse > g_peak) g_peak = g_inUse;
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_inUse -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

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

// Files that would expand far beyond their size, each about `size` bytes.
nrbf::Bytes NullRuns(std::size_t size) {  // runs of 255 nulls, two bytes each
    nrbf::Bytes b = ArrayStart();
    b.resize(b.size() - 4);
    std::size_t runs = (size - b.size() - 5) / 2;
    Put32(b, static_cast<std::int32_t>(runs * 255));
    for (std::size_t i = 0; i < runs; ++i) b.insert(b.end(), {13, 255});
    b.push_back(11);
    return b;
}

nrbf::Bytes SingleNulls(std::size_t size) {  // one byte each
    nrbf::Bytes b = ArrayStart();
    b.resize(b.size() - 4);
    std::size_t count = size - b.size() - 5;
    Put32(b, static_cast<std::int32_t>(count));
    b.insert(b.end(), count, 10);
    b.push_back(11);
    return b;
}

nrbf::Bytes EmptyStrings(std::size_t size) {  // six bytes each
    nrbf::Bytes b = ArrayStart();
    b.resize(b.size() - 4);
    std::size_t count = (size - b.size() - 5) / 6;
    Put32(b, static_cast<std::int32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        b.push_back(6);
        Put32(b, static_cast<std::int32_t>(2 + i));
        b.push_back(0);
    }
    b.push_back(11);
    return b;
}

void Report(benchmark::State& state, std::size_t fileSize, std::size_t before) {
    double peak = static_cast<double>(g_peak - before);
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["peak_per_byte"] = peak / static_cast<double>(fileSize);
}

template <nrbf::Bytes (*Make)(std::size_t)>
void BM_ReadExpanding(benchmark::State& state) {
    const nrbf::Bytes file = Make(static_cast<std::size_t>(state.range(0)));
    std::size_t before = g_inUse;
    g_peak = g_inUse;
    for (auto _ : state) {
        auto result = nrbf::Read(file);
        benchmark::DoNotOptimize(result);
    }
    Report(state, file.size(), before);
}
BENCHMARK_TEMPLATE(BM_ReadExpanding, NullRuns)->Arg(10 << 20)->Iterations(3);
BENCHMARK_TEMPLATE(BM_ReadExpanding, SingleNulls)->Arg(10 << 20)->Iterations(3);
BENCHMARK_TEMPLATE(BM_ReadExpanding, EmptyStrings)->Arg(10 << 20)->Iterations(3);

// velunor-progress show of a 1 MB file of null runs, printing into nothing.
void BM_ShowExpanding(benchmark::State& state) {
    const nrbf::Bytes file = NullRuns(static_cast<std::size_t>(state.range(0)));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("velunor-bench-show-" + std::to_string(::getpid()) + ".gd"))
                                 .string();
    platform::WriteFileAtomic(path, std::string(file.begin(), file.end()));
    struct Discard : std::streambuf {
        int overflow(int c) override { return c; }
    } discard;
    std::ostream nowhere(&discard);
    std::size_t before = g_inUse;
    g_peak = g_inUse;
    for (auto _ : state)
        benchmark::DoNotOptimize(ProgressFileTool::Run({"show", path}, nowhere, nowhere));
    Report(state, file.size(), before);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ShowExpanding)->Arg(1 << 20)->Iterations(3);

}  // namespace
