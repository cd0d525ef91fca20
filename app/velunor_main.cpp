// velunor: the game.
//
//   velunor --headless --lang km|en --level N   prints the level's words in play order with
//                                                their measured lengths
//   velunor --headless --lang km|en --level N --autoplay
//                                                plays the stage with a player-like bot and
//                                                prints each word and the outcome
// Options: --data-dir DIR (progress and preferences), --resources DIR (shipped resources),
//          --seed S (random source).

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "core/game_system.h"
#include "core/locale.h"
#include "core/words.h"
#include "platform/engine/debug.h"
#include "platform/engine/random.h"
#include "platform/headless/headless_host.h"
#include "platform/store/data_folder.h"
#include "platform/text/utf8.h"

namespace {

struct Options {
    bool headless = false;
    bool autoplay = false;
    std::optional<std::uint64_t> seed;
    std::string lang = "km";
    int level = 1;
    bool help = false;
    std::string error;
};

bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                o.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--lang") {
            if (!value(v)) break;
            if (v != "km" && v != "en") {
                o.error = "--lang takes km or en";
                break;
            }
            o.lang = v;
        } else if (a == "--level") {
            if (!value(v)) break;
            if (!ParseInt(v, o.level)) {
                o.error = "--level takes a whole number";
                break;
            }
        } else if (a == "--data-dir") {
            if (!value(v)) break;
            platform::SetPersistentDataPath(v);
        } else if (a == "--resources") {
            if (!value(v)) break;
            platform::SetDataPath(v);
        } else if (a == "--seed") {
            if (!value(v)) break;
            int seed = 0;
            if (!ParseInt(v, seed)) {
                o.error = "--seed takes a whole number";
                break;
            }
            platform::Random::InitState(static_cast<std::uint64_t>(seed));
            o.seed = static_cast<std::uint64_t>(seed);
        } else {
            o.error = "unknown option " + a;
            break;
        }
    }
    return o;
}

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: velunor --headless [--lang km|en] [--level N] [--autoplay] [--data-dir DIR] [--resources DIR]\n"
                 "               [--seed S]\n"
                 "  Prints the words of a level in play order with their measured lengths; with --autoplay,\n"
                 "  plays the stage by tapping tiles and prints each word, its swaps and the outcome\n"
                 "  (exit code 0 victory, 1 game over, 3 the stage has no words).\n");
}

int PrintLevelWords(const Options& o) {
    platform::HeadlessHost host;
    platform::Debug::SetEcho(true);
    platform::GameObject::Create("KRO_Locale")->AddComponent<KRO_Locale>();
    KRO_Locale::Set(o.lang == "km" ? Locale::KM : Locale::EN);
    if (KRO_Locale::IsKm()) platform::GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    GameSystem* context = GameSystem::Instance();
    if (KRO_Locale::IsKm()) context->LoadAndGenerateWord(std::to_string(o.level));
    else context->LoadAndGenerateWord(o.level);
    context->currentLevel = o.level;

    std::printf("%s level %d of %d: %zu words\n", o.lang == "km" ? "Khmer" : "English", o.level,
                context->maxLevel, context->wordsWithHints.size());
    int n = 0;
    for (const auto& w : context->wordsWithHints) {
        int length = KRO_Locale::IsKm() ? context->kroStringService->GetLength(w.word)
                                        : static_cast<int>(platform::text::Utf16Length(w.word));
        std::printf("%2d  %-16s length %d", ++n, w.word.c_str(), length);
        if (!w.textHint.empty()) std::printf("  hint: %s", w.textHint.c_str());
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    if (!o.error.empty()) {
        std::fprintf(stderr, "velunor: %s\n", o.error.c_str());
        Usage(stderr);
        return 2;
    }
    if (o.help) {
        Usage(stdout);
        return 0;
    }
    if (!o.headless) {
        std::fprintf(stderr, "velunor: the window is not built yet; running headless\n");
    }
    if (o.autoplay) {
        AutoplayOptions play;
        play.lang = o.lang;
        play.level = o.level;
        play.seed = o.seed;
        return RunAutoplay(play);
    }
    return PrintLevelWords(o);
}
