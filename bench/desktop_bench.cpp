// The window, offscreen with the software renderer (the slowest renderer the game meets):
// a frame of a running Khmer round at two window sizes, with the text cache's hits and the
// textures made once the screen has settled; start-up to the first drawn start-menu frame
// against reading and parsing the resources alone; and the peak memory of a three-stage run
// in the window.
//
// Targets: a 540 × 960 frame within 1.2 ms (7 % of the 16.7 ms budget); start-up at
// most three times the resource reading (the counter startup_over_resources: both on the CPU
// clock, the resource reading being the one inside the same start-ups).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/autoplay.h"
#include "app/game_window.h"
#include "bot/round_player.h"
#include "core/game_system.h"
#include "core/locale.h"
#include "core/words.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/sdl_canvas.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/net/reachability.h"
#include "platform/store/data_folder.h"
#include "progress/shared_game_data.h"
#include "round/game_controller.h"
#include "scenes/all_scenes.h"
#include "scenes/game_scene.h"
#include "scenes/game_services.h"
#include "scenes/menu_scenes.h"
#include "scenes/style.h"

namespace {

class Offscreen {
  public:
    Offscreen() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        path_ = std::filesystem::temp_directory_path() /
                ("velunor-desktop-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        platform::SetPersistentDataPath(path_.string());
        platform::Debug::SetEcho(false);
        platform::Debug::SetCapacity(1000);
        platform::Network::SetOverride(true);
    }
    ~Offscreen() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

platform::DesktopOptions Options(int width, int height) {
    platform::DesktopOptions o = GameWindowOptions(width, height, true);
    o.software = true;
    return o;
}

void KhmerRoundFrame(benchmark::State& state, int width, int height) {
    Offscreen offscreen;
    auto window = std::make_unique<platform::DesktopHost>(Options(width, height));
    if (!window->ok()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    platform::Random::InitState(7);
    std::string error;
    if (!Velunor::OpenStage(window->host(), true, 1, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Velunor::RoundPlayer player(window->host());
    player.TapStart();
    player.WaitForWord(10);
    window->host().RunFrames(60);  // settled: the spawn clips have played, the texts are cached
    auto* controller = player.controller();

    platform::TextCache& text = window->canvas().text();
    const std::uint64_t hits = text.hits(), misses = text.misses();
    const std::uint64_t textures = window->canvas().texturesCreated();
    const std::uint64_t drawn = window->framesDrawn();
    for (auto _ : state) {
        if (controller->isGameOver) {
            state.SkipWithError("the round ended during the measurement");
            break;
        }
        window->Frame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["text_hits_per_frame"] = static_cast<double>(text.hits() - hits) / frames;
    state.counters["text_misses_per_frame"] = static_cast<double>(text.misses() - misses) / frames;
    // The countdown's number changes once a second, so its new text is the only texture made.
    state.counters["textures_per_frame"] =
        static_cast<double>(window->canvas().texturesCreated() - textures) / frames;
    // The star turns and pulses: every frame of a round is drawn (none is skipped as unchanged).
    state.counters["drawn_per_frame"] = static_cast<double>(window->framesDrawn() - drawn) / frames;
    // Seconds per frame over the 1/60 s budget, in percent.
    state.counters["budget_percent"] = benchmark::Counter(
        frames / 6000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_KhmerRoundFrame540x960(benchmark::State& state) {
    KhmerRoundFrame(state, 540, 960);
}
BENCHMARK(BM_KhmerRoundFrame540x960)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_KhmerRoundFrame1080x1920(benchmark::State& state) {
    KhmerRoundFrame(state, 1080, 1920);
}
BENCHMARK(BM_KhmerRoundFrame1080x1920)->Unit(benchmark::kMillisecond)->Iterations(300);

// The English start menu once it has settled, where a person leaves the game open: a frame is
// the engine's step and a look at the calls, no drawing (drawn_per_frame stays 0). Target: the
// idle window under 2 % of a core (at 60 frames a second, a frame under 0.33 ms).
void BM_IdleStartMenuFrame(benchmark::State& state) {
    Offscreen offscreen;
    auto window = std::make_unique<platform::DesktopHost>(Options(540, 960));
    if (!window->ok()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    Velunor::GameFlowPlayer flow(window->host(), false);
    if (!flow.StartApp() || !flow.ChooseLanguage()) {
        state.SkipWithError("no start menu");
        return;
    }
    window->host().RunFrames(120);
    const std::uint64_t drawn = window->framesDrawn();
    for (auto _ : state) window->Frame();
    state.counters["drawn_per_frame"] = static_cast<double>(window->framesDrawn() - drawn) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleStartMenuFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

// What the language choice does before the menu: the app context with the Khmer tables, the
// level data and the progress, the first level's words.
void ReadAndParseResources() {
    platform::GameObject::Create("Locale")->AddComponent<KRO_Locale>();
    KRO_Locale::Set(Locale::KM);
    platform::GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    InstallGameServices();
    GameSystem* context = GameSystem::Instance();
    if (KRO_SharedGameData::sharedGameData) KRO_SharedGameData::sharedGameData->InitLocalData();
    context->LoadAndGenerateWord("1");
    benchmark::DoNotOptimize(context->wordsWithHints.data());
}

void BM_ReadAndParseResources(benchmark::State& state) {
    Offscreen offscreen;
    for (auto _ : state) {
        platform::HeadlessHost host;
        ReadAndParseResources();
    }
}
BENCHMARK(BM_ReadAndParseResources)->Unit(benchmark::kMillisecond);

// The process's CPU time in milliseconds: the clock the benchmark's CPU column reads, so that
// start-up and the resource reading within it are compared on the same clock (the machine is
// shared: wall time also counts waiting for a core, and a file flushed to disk).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Each phase on both clocks.
struct Phase {
    double wall = 0, cpu = 0;
};

void BM_StartupToFirstStartMenuFrame(benchmark::State& state) {
    Offscreen offscreen;
    using Clock = std::chrono::steady_clock;
    Phase window, resources, scene, draw;
    auto add = [](Phase& phase, Clock::time_point t0, Clock::time_point t1, double c0, double c1) {
        phase.wall += std::chrono::duration<double, std::milli>(t1 - t0).count();
        phase.cpu += c1 - c0;
    };
    for (auto _ : state) {
        double c0 = CpuMs();
        auto t0 = Clock::now();
        auto host = std::make_unique<platform::DesktopHost>(Options(540, 960));
        if (!host->ok()) {
            state.SkipWithError("no offscreen window");
            break;
        }
        RegisterAllScenes(host->engine());
        auto t1 = Clock::now();
        double c1 = CpuMs();
        ReadAndParseResources();
        auto t2 = Clock::now();
        double c2 = CpuMs();
        host->engine().LoadSceneNow(START_MENU_SCENE_KM);
        host->engine().Step(1.0f / 60.0f);  // the scene wakes and starts (its first frame, undrawn)
        auto t3 = Clock::now();
        double c3 = CpuMs();
        host->Frame();  // drawn: fonts open, shapes and texts are made
        auto t4 = Clock::now();
        double c4 = CpuMs();
        add(window, t0, t1, c0, c1);
        add(resources, t1, t2, c1, c2);
        add(scene, t2, t3, c2, c3);
        add(draw, t3, t4, c3, c4);
        // Closing the window (the sound device's thread winds down) is no part of start-up.
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    // Wall time of each phase.
    state.counters["window_ms"] = window.wall / n;
    state.counters["resources_ms"] = resources.wall / n;
    state.counters["scene_first_step_ms"] = scene.wall / n;
    state.counters["first_drawn_frame_ms"] = draw.wall / n;
    // CPU time of each phase, and the target's ratio: the whole start-up over the resource
    // reading it contains, both in CPU time of the same iterations (target: at most 3).
    state.counters["cpu_window_ms"] = window.cpu / n;
    state.counters["cpu_resources_ms"] = resources.cpu / n;
    state.counters["cpu_scene_first_step_ms"] = scene.cpu / n;
    state.counters["cpu_first_drawn_frame_ms"] = draw.cpu / n;
    const double total = window.cpu + resources.cpu + scene.cpu + draw.cpu;
    state.counters["startup_over_resources"] = resources.cpu > 0 ? total / resources.cpu : 0;
}
BENCHMARK(BM_StartupToFirstStartMenuFrame)->Unit(benchmark::kMillisecond);

void BM_ThreeStageWindowedRunPeakMemory(benchmark::State& state) {
    // In a child process of its own, so that what the other benchmarks of this program held
    // does not count.
    Offscreen offscreen;
    long peakKb = 0;
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            std::FILE* out = std::tmpfile();
            int code = RunVelunorCommand(
                {"--autoplay", "3", "--data-dir", offscreen.path(), "--seed", "5"}, out, out);
            _exit(code);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the three-stage run did not finish");
            break;
        }
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        peakKb = usage.ru_maxrss;
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_ThreeStageWindowedRunPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
