// The progress store's save-and-load round trip: through the disk (written to a temporary file,
// flushed and renamed, as the game does) and the same table encoded and decoded in memory.

#include <filesystem>

#include <benchmark/benchmark.h>

#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/headless/headless_host.h"
#include "platform/store/data_folder.h"
#include "platform/store/nrbf.h"
#include "progress/shared_game_data.h"
#include "scenes/game_services.h"

namespace {

void BM_SaveDataThenInitLocalData(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    auto dir = std::filesystem::temp_directory_path() / "velunor-bench-progress";
    // The path is set before the host and services exist, so that everything they load or save
    // uses the temporary folder.
    platform::SetPersistentDataPath(dir.string());
    {
        // The host lives in an inner block so that it is destroyed before the folder is removed.
        platform::HeadlessHost host;
        platform::GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        KRO_Locale::Set(Locale::KM);
        InstallGameServices();
        GameSystem::Instance();
        KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
        progress->highScore = 1200;
        progress->totalMedal = 12;
        for (auto _ : state) {
            // The index grows by one on each pass, so no two saves in a run hold the same table.
            progress->levelUnlockIndex += 1;
            progress->SaveData();
            progress->InitLocalData();
            benchmark::DoNotOptimize(progress->levelUnlockIndex);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveDataThenInitLocalData)->Unit(benchmark::kMicrosecond);

// The table is filled once outside the loop, so only encoding and decoding are timed. The literals
// choose the stored types: two floats and a 32-bit integer.
void BM_ProgressTableInMemory(benchmark::State& state) {
    platform::nrbf::Table table;
    table.Set("high_score", 1200.0f);
    table.Set("total_medal", 12.0f);
    table.Set("level_unlock_index", std::int32_t{13});
    for (auto _ : state) {
        auto bytes = platform::nrbf::WriteTable(table);
        auto read = platform::nrbf::ReadTable(bytes);
        benchmark::DoNotOptimize(read.Ok());
    }
}
BENCHMARK(BM_ProgressTableInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
