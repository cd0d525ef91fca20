// The engine's bookkeeping at the size of a long leaderboard: N rows made from a template, one
// routine per row owned by the list's controller (the picture loads), every handle asked whether
// it still runs (as the list does while pictures load), a few frames, then the whole scene torn
// down. Each of these was once linear per row, so the whole was quadratic.

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/headless/headless_host.h"

namespace {

class RowItem : public platform::Component {};

class ListController : public platform::Component {
  public:
    // A picture load: done after `frames` frames (the rows in order, as their downloads end).
    static platform::Routine Load(std::uint64_t frames) {
        const std::uint64_t until = platform::Time::FrameCount() + frames;
        co_await platform::WaitUntil([until] { return platform::Time::FrameCount() >= until; });
    }
    std::vector<platform::RoutineHandle> loads;
    bool AnyRunning() const {
        for (platform::RoutineHandle handle : loads)
            if (IsRoutineRunning(handle)) return true;
        return false;
    }
};

void BM_RowsWithRoutinesMadeCheckedAndTornDown(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto host = std::make_unique<platform::HeadlessHost>();
        platform::GameObject* root = platform::GameObject::Create("Board");
        auto* controller = root->AddComponent<ListController>();
        platform::GameObject* content = platform::GameObject::Create("Content", root);
        platform::GameObject* row = platform::GameObject::Create("Row", content);
        row->AddComponent<RowItem>();
        // A row of the list: its item, rank, name, medals and picture.
        for (const char* part : {"Rank", "Name", "Medals", "Picture"})
            platform::GameObject::Create(part, row)->AddComponent<RowItem>();
        for (int i = 1; i < rows; ++i) platform::GameObject::Instantiate(*row, content);
        for (int i = 0; i < rows; ++i)
            controller->loads.push_back(
                controller->StartRoutine(ListController::Load(1 + 10ull * i / rows)));
        // The list's view waits frame by frame until no picture is loading.
        for (int frame = 0; frame < 12; ++frame) {
            host->RunFrames(1);
            benchmark::DoNotOptimize(controller->AnyRunning());
        }
        host.reset();  // every object and routine goes
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RowsWithRoutinesMadeCheckedAndTornDown)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
