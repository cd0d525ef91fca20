// Pictures from the network: a progressive JPEG of 20,000 empty scans (200 KB) decoded on the
// frame with and without the scan limit, the longest frame while the worker decodes it, and a
// legal 4096 × 4096 avatar decoded whole against the reduced scale a 200-pixel row needs.

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "online/facebook_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/headless/headless_host.h"
#include "platform/image/decode_worker.h"
#include "platform/image/image_codec.h"
#include "tests/platform/picture_samples.h"

namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const std::string& ScanBomb() {
    static const std::string bomb =
        picture_samples::WithEmptyScans(picture_samples::ProgressiveJpeg(512, 512), 20000);
    return bomb;
}

// On the calling thread, as every picture was decoded before: range(0) = 1 with the scan limit.
void BM_ScanBombDecodedInPlace(benchmark::State& state) {
    platform::DecodeLimits limits;
    if (!state.range(0)) limits.maxScans = INT_MAX;
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(platform::DecodeImage(Bytes(ScanBomb()), &error, limits));
    }
    state.SetLabel(state.range(0) ? "scan limit 100" : "no scan limit");
}
BENCHMARK(BM_ScanBombDecodedInPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::optional<platform::Picture> DecodeWithoutLimit(std::span<const std::uint8_t> bytes,
                                                    std::string* error) {
    platform::DecodeLimits limits;
    limits.maxScans = INT_MAX;  // the worst case: the worker grinds through every scan
    return platform::DecodeImage(bytes, error, limits);
}

class Waiter : public platform::Component {
  public:
    platform::Routine Wait(std::shared_ptr<platform::DecodeJob> job) {
        co_await platform::WaitUntil([job] { return job->Done(); });
    }
};

// The frames of a headless host while the worker decodes the bomb without a limit.
void BM_LongestFrameWhileTheWorkerDecodes(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    double longest = 0;
    int frames = 0;
    for (auto _ : state) {
        platform::HeadlessHost host;
        auto* waiter = platform::GameObject::Create("Waiter")->AddComponent<Waiter>();
        auto job = platform::DecodeInBackground(ScanBomb(), &DecodeWithoutLimit);
        auto handle = waiter->StartRoutine(waiter->Wait(job));
        while (waiter->IsRoutineRunning(handle)) {
            const auto start = std::chrono::steady_clock::now();
            host.RunFrames(1);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            longest = std::max(longest, ms);
            ++frames;
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LongestFrameWhileTheWorkerDecodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A legal 4096 × 4096 avatar as a row gets it: range(0) = 0 is the former path (decoded whole,
// the circle cut from it at full size), 1 the picture worker's (a reduced scale, shrunk to the
// 200 pixels shown, then the circle).
void BM_LargeAvatarForARow(benchmark::State& state) {
    static const std::string photo = picture_samples::ProgressiveJpeg(4096, 4096);
    std::size_t kept = 0;
    for (auto _ : state) {
        std::optional<platform::Picture> round;
        if (state.range(0)) {
            round = DUXFacebookService::DecodeRound(Bytes(photo), nullptr);
        } else if (auto whole = platform::DecodeImage(Bytes(photo))) {
            round = DUXFacebookService::CropImageInCircle(*whole);
        }
        kept = round ? round->rgba.size() : 0;
        benchmark::DoNotOptimize(round);
    }
    state.counters["kept_bytes_per_row"] = static_cast<double>(kept);
    state.SetLabel(state.range(0) ? "picture worker's path" : "former path");
}
BENCHMARK(BM_LargeAvatarForARow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
