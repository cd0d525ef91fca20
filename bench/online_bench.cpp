// The leaderboard's client side: a player list of N players parsed, sorted and laid out (the
// rows made and placed by the grid; pictures are left out, the crop is measured on its own),
// and the circle crop against a plain copy of the same pixels.

#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/game_system.h"
#include "core/locale.h"
#include "online/facebook_service.h"
#include "online/leaderboard.h"
#include "online/online_settings.h"
#include "online/server_parsing_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/headless/headless_host.h"
#include "scenes/game_services.h"
#include "scenes/leaderboard_panel.h"

namespace {

std::string ListReply(int players) {
    std::string reply = "[";
    for (int i = 0; i < players; ++i) {
        if (i) reply += ",";
        reply += "{\"social_id\":\"" + std::to_string(100000 + i) + "\",\"name\":\"Player " +
                 std::to_string(i) + "\",\"data\":\"" + std::to_string(i * 7 % 5000) + "|" +
                 std::to_string(i * 13 % 61) + "|" + std::to_string(i % 60 + 1) + "\"}";
    }
    return reply + "]";
}

void BM_PlayerListParseSortLayOut(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    platform::Debug::SetCapacity(1000);
    const int n = static_cast<int>(state.range(0));
    const std::string reply = ListReply(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<platform::HeadlessHost>();
        platform::GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        KRO_Locale::Set(Locale::EN);
        InstallGameServices();
        GameSystem::Instance()->facebookService.reset();  // no pictures: measured apart
        platform::GameObject* canvas = platform::GameObject::Create("CanvasMenu");
        platform::GameObject* panel =
            Leaderboard(canvas, nullptr, {"LEADERBOARD", "BACK", "LOG IN"}, platform::FontRole::Ui);
        auto* board = panel->GetComponent<KRO_LeaderboartController>();
        host->RunFrames(1);
        state.ResumeTiming();

        // A board as long as the list: the cost per row, not the cap, is measured here.
        auto players = DUXServerParsingService::ParsePlayers(reply, static_cast<std::size_t>(n));
        board->Fill(std::move(players));
        panel->SetActive(true);
        host->RunFrames(1);  // the grid lays the rows out

        state.PauseTiming();
        benchmark::DoNotOptimize(board->content->ChildCount());
        host.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlayerListParseSortLayOut)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The reply read alone, for comparison.
void BM_PlayerListParse(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    platform::Debug::SetCapacity(1000);
    const std::string reply = ListReply(static_cast<int>(state.range(0)));
    const auto rows = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DUXServerParsingService::ParsePlayers(reply, rows));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlayerListParse)->Arg(100000)->Unit(benchmark::kMillisecond);

// A hostile list of N empty objects: each would be a nameless row. With the row cap the
// client reads only the first rows and never the rest of the reply.
void BM_EmptyObjectList(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    platform::Debug::SetCapacity(1000);
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::string reply = "[";
    for (std::size_t i = 0; i < n; ++i) reply += i ? ",{}" : "{}";
    reply += "]";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DUXServerParsingService::ParsePlayers(reply, OnlineSettings::MaxRows()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_EmptyObjectList)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond);

platform::Picture Opaque(int side) {
    platform::Picture p;
    p.width = p.height = side;
    p.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0x7F);
    return p;
}

void BM_CircleCrop(benchmark::State& state) {
    const platform::Picture source = Opaque(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::Picture round = DUXFacebookService::CropImageInCircle(source);
        benchmark::DoNotOptimize(round.rgba.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.rgba.size()));
}
BENCHMARK(BM_CircleCrop)->Arg(200)->Arg(1024);

// The same pixels into a new picture of the same size, with nothing decided per pixel.
void BM_CopyPixels(benchmark::State& state) {
    const platform::Picture source = Opaque(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::Picture copy;
        copy.width = source.width;
        copy.height = source.height;
        copy.rgba.resize(source.rgba.size());
        std::memcpy(copy.rgba.data(), source.rgba.data(), source.rgba.size());
        benchmark::DoNotOptimize(copy.rgba.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.rgba.size()));
}
BENCHMARK(BM_CopyPixels)->Arg(200)->Arg(1024);

}  // namespace
