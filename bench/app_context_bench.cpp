// The text measure, level loading, an idle engine frame and an arrow press on the busiest menu.
//
// GetLength is measured twice on the same text: through the service's lookup table, and in the
// literal form that compares every character with every entry of the list.

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/game_system.h"
#include "core/locale.h"
#include "core/string_service.h"
#include "core/words.h"
#include "platform/engine/debug.h"
#include "platform/headless/headless_host.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"
#include "platform/ui/event_system.h"
#include "scenes/all_scenes.h"
#include "scenes/game_services.h"
#include "scenes/menu_scenes.h"

namespace {

// A missing resource gives an empty list, and then LiteralGetLength counts each unit of the text.
std::vector<std::string> ShippedSpecialChars() {
    auto text = platform::Resources::LoadText("special_char");
    return text ? platform::text::SplitLines(*text) : std::vector<std::string>{};
}

// A mixed legacy-Khmer text: words of the shipped levels (or a fixed sample) repeated.
std::string MixedText() {
    std::string sample = "eRkam RbeTs Exµr éf¶ esovePA cMeBaH kSRt )an bBa¢I km<úCa PñMeBj XøaMg ";
    // The limit is in bytes, not characters. Whole samples are appended, so the text ends at 64
    // KiB or less than one sample beyond it, never inside a character.
    std::string text;
    while (text.size() < 64 * 1024) text += sample;
    return text;
}

// Counts the UTF-16 units of word that are not in references: with the list {"a"}, "aba" gives 1.
// Each unit is turned back into UTF-8 because the entries are UTF-8 strings, and an entry longer
// than one character matches nothing. The cost grows with text length times list length.
int LiteralGetLength(const std::vector<std::string>& references, const std::string& word) {
    int count = 0;
    for (char16_t unit : platform::text::ToUtf16(word)) {
        std::string one;
        platform::text::AppendUtf8(one, unit);
        bool listed = false;
        for (const std::string& entry : references)
            if (entry == one) {
                listed = true;
                break;
            }
        if (!listed) ++count;
    }
    return count;
}

void BM_GetLengthTable(benchmark::State& state) {
    KRO_StringService measure;
    // The references are set before the timed loop, so only the measuring is timed, not the
    // preparation of the list.
    measure.SetReferences(ShippedSpecialChars());
    std::string text = MixedText();
    std::size_t units = platform::text::Utf16Length(text);
    for (auto _ : state) benchmark::DoNotOptimize(measure.GetLength(text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * units));
}
BENCHMARK(BM_GetLengthTable);

void BM_GetLengthListScan(benchmark::State& state) {
    auto references = ShippedSpecialChars();
    std::string text = MixedText();
    std::size_t units = platform::text::Utf16Length(text);
    for (auto _ : state) benchmark::DoNotOptimize(LiteralGetLength(references, text));
    // Items are UTF-16 units, as in the table benchmark, so the two rates can be compared
    // directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * units));
}
BENCHMARK(BM_GetLengthListScan);

// A resource folder with a dictionary of `entries` words and `levels` Khmer levels.
std::string MakeResources(int entries, int levels) {
    // Both counts are part of the folder name, so the two loading benchmarks write to separate
    // folders: velunor-bench-res-10000-1 and velunor-bench-res-10-60.
    std::string dir =
        (std::filesystem::temp_directory_path() /
         ("velunor-bench-res-" + std::to_string(entries) + "-" + std::to_string(levels)))
            .string();
    std::string dict = "{";
    // The comma goes before each entry but the first, so no trailing one is left: two entries give
    // the keys "eg0" and "eg1" with one comma between them.
    for (int i = 0; i < entries; ++i)
        dict += (i ? ",\"eg" : "\"eg") + std::to_string(i) +
                "\":{\"def\":\"a short definition of word " + std::to_string(i) +
                "\",\"word\":\"word" + std::to_string(i) + "\"}";
    platform::WriteFileAtomic(dir + "/DataEn/WordList.json", dict + "}");
    std::string data = "{\"levels\":[";
    // Levels count from 1, and each holds the same ten words, eRkam0 to eRkam9, so the size of the
    // file grows evenly with the number of levels.
    for (int l = 1; l <= levels; ++l) {
        data += (l > 1 ? ",{\"level\":" : "{\"level\":") + std::to_string(l) + ",\"words\":[";
        for (int w = 0; w < 10; ++w)
            data += (w ? ",\"" : "\"") + std::string("eRkam") + std::to_string(w) + "\"";
        data += "]}";
    }
    platform::WriteFileAtomic(dir + "/level-data.json", data + "]}");
    // This reads the shipped list, so callers must run MakeResources before they point the data
    // path at the new folder. If it cannot be loaded, a one-line list stands in.
    auto special = platform::Resources::LoadText("special_char");
    platform::WriteFileAtomic(dir + "/special_char.txt", special ? *special : "a\n");
    platform::WriteFileAtomic(dir + "/characters.txt", "k\n");
    return dir;
}

void BM_LoadDictionaryAndEnglishLevel(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    std::string dir = MakeResources(10000, 1);
    // Kept so that the path can be put back after the loop; otherwise the benchmarks that run
    // later would read the generated folder.
    std::string shipped = platform::DataPath();
    platform::SetDataPath(dir);
    for (auto _ : state) {
        // The host, the locale and the services are made anew in each iteration, so their set-up
        // and the host's teardown are part of the measured time.
        platform::HeadlessHost host;
        platform::GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        InstallGameServices();
        GameSystem* context = GameSystem::Instance();
        context->LoadAndGenerateWord(37);
        benchmark::DoNotOptimize(context->wordsWithHints.data());
    }
    platform::SetDataPath(shipped);
}
BENCHMARK(BM_LoadDictionaryAndEnglishLevel)->Unit(benchmark::kMillisecond);

void BM_LoadLevelDataAndKhmerLevel(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    // Sixty levels against only ten dictionary entries, so that the level data carries the weight
    // here. The level asked for below, 42, lies within the sixty.
    std::string dir = MakeResources(10, 60);
    std::string shipped = platform::DataPath();
    platform::SetDataPath(dir);
    for (auto _ : state) {
        platform::HeadlessHost host;
        platform::GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        // The language is set after its component exists and before the services are installed and
        // the level is loaded. The level goes in as a string here, while the English benchmark
        // passes an integer.
        KRO_Locale::Set(Locale::KM);
        platform::GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
        InstallGameServices();
        GameSystem* context = GameSystem::Instance();
        context->LoadAndGenerateWord("42");
        benchmark::DoNotOptimize(context->wordsWithHints.data());
    }
    platform::SetDataPath(shipped);
}
BENCHMARK(BM_LoadLevelDataAndKhmerLevel)->Unit(benchmark::kMicrosecond);

// Does next to nothing per frame, so the measured time is the engine's own cost of visiting the
// objects.
class Idle : public platform::Component {
  public:
    int frames = 0;
    void Update() override { ++frames; }
};

void BM_IdleFrameThousandObjects(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    platform::HeadlessHost host;
    for (int i = 0; i < 1000; ++i)
        platform::GameObject::Create(std::to_string(i))->AddComponent<Idle>();
    // One frame runs untimed, so that first-frame work of the thousand new components stays out of
    // the measurement.
    host.RunFrames(1);
    for (auto _ : state) host.engine().Step(1.0f / 60.0f);
    // An item is one frame, not one object, so the rate reads as frames per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IdleFrameThousandObjects)->Unit(benchmark::kMicrosecond);

// An arrow press on the Khmer level map (two frames: press and release). The keyboard looks for
// the next button among those a tap could press, so every candidate costs a hit test.
void BM_ArrowPressOnTheLevelMap(benchmark::State& state) {
    platform::Debug::SetEcho(false);
    platform::Debug::SetCapacity(1000);
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "velunor-bench-arrows";
    std::filesystem::create_directories(folder);
    // What the game saves during the run goes to a temporary folder, which is deleted at the end.
    platform::SetPersistentDataPath(folder.string());
    {
        platform::HeadlessHost host;
        RegisterAllScenes(host.engine());
        host.engine().LoadSceneNow(LOADING_SCENE);
        // Walks the menus as a player would: choose Khmer, press play, wait for the map. Each tap
        // comes only after its button has been found, and the first step that fails ends the chain
        // and leaves ready false.
        bool ready =
            host.RunUntil([] { return platform::GameObject::Find("LanguagePanel/KhmerButton"); },
                          5) &&
            host.Tap("LanguagePanel/KhmerButton") &&
            host.RunUntil([] { return platform::GameObject::Find("PlayButton"); }, 2) &&
            host.Tap("PlayButton") &&
            host.RunUntil([] { return platform::GameObject::Find("Level1"); }, 3);
        if (!ready) {
            state.SkipWithError("the Khmer level map did not open");
        } else {
            // Gives the newly opened map a second to settle before presses are timed.
            host.RunSeconds(1);
            // Odd presses go right and even ones left, so the selection moves back and forth
            // between neighbours instead of running to the end of the map, and the presses stay
            // comparable.
            int presses = 0;
            for (auto _ : state)
                host.PressKey(++presses % 2 ? platform::Key::Right : platform::Key::Left);
            state.counters["objects"] = static_cast<double>(host.engine().AllObjects().size());
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
        }
    }
    // The host's block has closed by now, so the game is gone before its folder is removed. With
    // the error code, a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ArrowPressOnTheLevelMap)->Unit(benchmark::kMicrosecond);

}  // namespace
