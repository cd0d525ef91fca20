// The level generator's draw on a large word list: with the pool indexed by measured length
// once, and in the plain form that scans the pool from the front and erases for every pick.

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/string_service.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"
#include "tools/gen_level.h"

namespace {

constexpr std::size_t POOL_SIZE = 100000;

std::vector<std::string> Lines(const char* resource, std::vector<std::string> fallback) {
    auto text = platform::Resources::LoadText(resource);
    return text ? platform::text::SplitLines(*text) : fallback;
}

const KRO_StringService& Measure() {
    static const KRO_StringService measure = [] {
        KRO_StringService m;
        m.SetReferences(Lines("special_char", {"a", "e", "u", "I", "R", "þ"}));
        return m;
    }();
    return measure;
}

// A shuffled pool of Limon-like words with the length mix of the Khmer word list (a third of two
// letters, a few in a thousand of eight or nine, and some too long for any level).
const std::vector<std::string>& Pool() {
    static const std::vector<std::string> pool = [] {
        std::vector<std::string> letters, marks;
        for (const std::string& c : Lines("characters", {"k", "x", "K", "g", "c"}))
            if (!c.empty()) letters.push_back(c);
        for (const std::string& c : Lines("special_char", {"a", "e", "u", "I", "R", "þ"}))
            if (!c.empty()) marks.push_back(c);
        // Per mille of the words of each measured length 2…10.
        const int mix[] = {330, 263, 231, 114, 45, 11, 4, 1, 1};
        std::discrete_distribution<int> length(std::begin(mix), std::end(mix));
        std::mt19937 random(42);
        std::vector<std::string> words;
        words.reserve(POOL_SIZE);
        for (std::size_t i = 0; i < POOL_SIZE; ++i) {
            const int n = length(random) + 2;
            std::string word;
            for (int k = 0; k < n; ++k) {
                word += letters[random() % letters.size()];
                if (random() % 2) word += marks[random() % marks.size()];
            }
            words.push_back(std::move(word));
        }
        return words;
    }();
    return pool;
}

template <auto Draw>
void BM_Draw60Levels(benchmark::State& state) {
    const KRO_StringService& measure = Measure();
    std::size_t drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> pool = Pool();
        state.ResumeTiming();
        auto levels = Draw(pool, measure);
        drawn = 0;
        for (const auto& level : levels) drawn += level.size();
        benchmark::DoNotOptimize(levels);
    }
    state.counters["words"] = static_cast<double>(drawn);
}

void BM_DrawWithLengthIndex(benchmark::State& state) {
    BM_Draw60Levels<Velunor::Tools::DrawLevels>(state);
}
void BM_DrawByFrontRescan(benchmark::State& state) {
    BM_Draw60Levels<Velunor::Tools::DrawLevelsByRescan>(state);
}

BENCHMARK(BM_DrawWithLengthIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawByFrontRescan)->Unit(benchmark::kMillisecond);

}  // namespace
