// The word round: one headless frame of a running Khmer round, cutting words into tile pieces,
// and a whole stage played by the bot (frames per second of wall time).
//
// Uses the shipped resources (the Khmer stage 1 and the first English stage) and a temporary
// data folder, so no player's progress is touched.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bot/round_player.h"
#include "core/game_system.h"
#include "platform/engine/debug.h"
#include "platform/engine/random.h"
#include "platform/headless/headless_host.h"
#include "platform/net/reachability.h"
#include "platform/store/data_folder.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"
#include "round/game_controller.h"
#include "round/tile_cutting.h"

namespace {

// Redirects the process-wide data path for the lifetime of one benchmark. Declare it before any
// RunningRound: locals are destroyed in reverse order, so the host then goes away while its folder
// still exists.
class QuietDataFolder {
  public:
    QuietDataFolder() {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        path_ = std::filesystem::temp_directory_path() /
                ("velunor-round-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        platform::SetPersistentDataPath(path_.string());
        platform::Debug::SetEcho(false);
        platform::Debug::SetCapacity(1000);
        platform::Network::SetOverride(true);
    }
    ~QuietDataFolder() {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, which would end
        // the program if it left a destructor.
        std::filesystem::remove_all(path_, ec);
    }

  private:
    std::filesystem::path path_;
};

// A Khmer stage opened and started, ready to run frames.
struct RunningRound {
    // Declared before the player, which is built on this host, so that the player is destroyed
    // first.
    std::unique_ptr<platform::HeadlessHost> host;
    std::unique_ptr<Velunor::RoundPlayer> player;
    // Not owned: it belongs to the scene inside the host and must be read again after each Open.
    Velunor::VLNGameController* controller = nullptr;

    // Can be called again on the same object to replace a finished round. It gives false when the
    // stage does not open, the start button cannot be tapped or the scene has no controller.
    bool Open(bool khmer, int level) {
        // The old player goes before the host it refers to. The old host is then freed explicitly,
        // because assigning from make_unique alone would build the new host while the old one
        // still existed.
        player.reset();
        host.reset();
        host = std::make_unique<platform::HeadlessHost>();
        // The same seed before each opening starts every round from the same random state, which
        // keeps runs comparable.
        platform::Random::InitState(7);
        std::string error;
        if (!Velunor::OpenStage(*host, khmer, level, &error)) return false;
        player = std::make_unique<Velunor::RoundPlayer>(*host);
        // TapStart first runs one frame if none has run since the player was made, because the
        // round only starts in its first frame.
        if (!player->TapStart()) return false;
        controller = player->controller();
        return controller != nullptr;
    }
};

// One iteration is one frame, so the reported time is the cost of a single frame with no input.
void BM_KhmerRoundFrame(benchmark::State& state) {
    QuietDataFolder folder;
    RunningRound round;
    if (!round.Open(true, 1)) {
        state.SkipWithError("the shipped Khmer stage 1 cannot be opened");
        return;
    }
    // Nobody plays: each round runs until its countdown ends, then a new one is opened untimed.
    std::int64_t rounds = 1;
    for (auto _ : state) {
        if (round.controller->isGameOver) {
            // Opening a stage costs far more than a frame and must stay out of the measurement.
            // Open also replaces the controller, so the loop reads it from the round each time
            // instead of keeping a copy.
            state.PauseTiming();
            round.Open(true, 1);
            ++rounds;
            state.ResumeTiming();
        }
        round.host->RunFrames(1);
    }
    state.SetItemsProcessed(state.iterations());
    // The last round counts as a whole one even if it was cut short: 7000 iterations over 3 opened
    // rounds give about 2333, which can be less than the length of a full round.
    state.counters["frames_per_round"] =
        static_cast<double>(state.iterations()) / static_cast<double>(rounds);
}
BENCHMARK(BM_KhmerRoundFrame)->Unit(benchmark::kMicrosecond);

// Flattens the words of all levels into one list, with whitespace removed. The parse error is
// dropped, because a missing or unreadable resource just leaves the list empty.
std::vector<std::string> ShippedKhmerWords() {
    std::vector<std::string> words;
    auto text = platform::Resources::LoadText("level-data");
    std::string error;
    if (text)
        if (auto levels = KRO_LevelDataRef::Parse(*text, &error))
            for (const auto& level : levels->levels)
                for (const auto& w : level.words) words.push_back(GameSystem::RemoveWhitespace(w));
    // These ten words keep the benchmark running without the resource, but its figures then
    // describe another word list.
    if (words.empty())
        words = {"eRkam",  "RbeTs", "Exµr", "éf¶",   "esovePA",
                 "cMeBaH", "kSRt",  ")an",  "bBa¢I", "km<úCa"};
    return words;
}

// Takes one letter from each line of the resource, or seven fixed ones when it cannot be loaded.
std::vector<std::string> ShippedBaseLetters() {
    auto text = platform::Resources::LoadText("characters");
    return text ? platform::text::SplitLines(*text)
                : std::vector<std::string>{"k", "m", "n", "s", "v", "P", "f"};
}

// The cutter is built before the loop, so the cost of preparing its table is not timed. Compare
// with BM_CutWordsEachCall, which cuts the same words with the same letters.
void BM_CutWordsPrepared(benchmark::State& state) {
    const std::vector<std::string> words = ShippedKhmerWords();
    const Velunor::PieceCutter cutter(ShippedBaseLetters());
    for (auto _ : state)
        for (const std::string& w : words) benchmark::DoNotOptimize(cutter.Cut(w, true));
    // One iteration cuts the whole list, so 500 iterations over 10 words count as 5000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
    state.SetLabel("words/s with the table prepared once");
}
BENCHMARK(BM_CutWordsPrepared);

void BM_CutWordsEachCall(benchmark::State& state) {
    const std::vector<std::string> words = ShippedKhmerWords();
    const std::vector<std::string> base = ShippedBaseLetters();
    for (auto _ : state)
        for (const std::string& w : words)
            benchmark::DoNotOptimize(Velunor::CutWord(w, true, base));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
    state.SetLabel("words/s as the round cuts them (table read each call)");
}
BENCHMARK(BM_CutWordsEachCall);

// Each iteration opens a fresh round and plays it to the end, and the opening is timed too. The
// frame total holds only what PlayToEnd ran, including its wait for the end screen.
void AutoplayStage(benchmark::State& state, bool khmer) {
    QuietDataFolder folder;
    std::int64_t frames = 0;
    int victories = 0;
    for (auto _ : state) {
        RunningRound round;
        if (!round.Open(khmer, 1)) {
            state.SkipWithError("the shipped stage 1 cannot be opened");
            return;
        }
        Velunor::RoundOutcome outcome = round.player->PlayToEnd();
        frames += static_cast<std::int64_t>(outcome.frames);
        victories += outcome.victory;
    }
    // A rate counter is divided by the measured time: 12000 frames in 4 seconds show as 3000 per
    // second.
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // This is a plain total, equal to the number of iterations when the bot wins every round.
    state.counters["victories"] = victories;
}

void BM_AutoplayKhmerStage(benchmark::State& state) {
    AutoplayStage(state, true);
}
BENCHMARK(BM_AutoplayKhmerStage)->Unit(benchmark::kMillisecond);

void BM_AutoplayEnglishStage(benchmark::State& state) {
    AutoplayStage(state, false);
}
BENCHMARK(BM_AutoplayEnglishStage)->Unit(benchmark::kMillisecond);

}  // namespace
