/*
 * Runs the program from its command line: checks the options, applies the process-wide settings,
 * then hands over to the leaderboard view, the word list, a person's window or the bot.
 * RunVelunorCommand is the way in for a command line; RunAutoplay is the bot's run, either one
 * stage opened directly or several through the menus. The bot plays on the caller's host when one
 * is given and on a headless host of its own otherwise. Settings have to be applied before the
 * resource folder is looked up and the log is opened, because both depend on them.
 */
#include "app/autoplay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "ads/ad_setup.h"
#include "app/leaderboard_view.h"
#include "app/window_run.h"
#include "bot/round_player.h"
#include "core/game_system.h"
#include "core/locale.h"
#include "core/words.h"
#include "online/facebook_service.h"
#include "online/online_settings.h"
#include "online/player_sync.h"
#include "online/server_parsing_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/headless/headless_host.h"
#include "platform/net/reachability.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/save_status.h"
#include "platform/text/legacy_khmer.h"
#include "platform/text/utf8.h"
#include "scenes/game_services.h"

namespace {

// These values are the process's exit codes and are spelled out in Usage(), so a change here has
// to be made there too.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_GAME_OVER = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_STUCK = 3;
// A bot slower than this would only sit out every countdown.
constexpr int MAX_THINK_SECONDS = 60;
// Takes the place of EXIT_DONE or EXIT_GAME_OVER only; a run that got stuck keeps its own code.
constexpr int EXIT_NOT_SAVED = 4;

// Puts the bar between pieces as soon as there is text before it: "ca" and "t" give "ca|t".
std::string Joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& piece : pieces) {
        if (!out.empty()) out += "|";
        out += piece;
    }
    return out;
}

// Writes each swap as its two numbers: (0,2) and (1,3) give "0<->2 1<->3".
std::string SwapsText(const std::vector<std::pair<int, int>>& swaps) {
    if (swaps.empty()) return "none";
    std::string out;
    for (auto [a, b] : swaps) {
        if (!out.empty()) out += " ";
        out += std::to_string(a) + "<->" + std::to_string(b);
    }
    return out;
}

// Drops the decimals of a whole value: 120 prints as "120", while 2.5 takes std::to_string's six
// decimals, "2.500000". The value has to fit a long long, since the cast is undefined beyond its
// range.
std::string Number(float value) {
    if (value == static_cast<float>(static_cast<long long>(value)))
        return std::to_string(static_cast<long long>(value));
    return std::to_string(value);
}

const char* LanguageName(bool khmer) {
    return khmer ? "Khmer" : "English";
}

// Prints each word as the bot finishes with it, numbered from 1 in each stage.
std::function<void(const Velunor::WordReport&)> WordPrinter(std::FILE* out) {
    // The counter lives inside the closure, hence mutable. Each stage gets a new WordPrinter,
    // which is what starts the numbering again at 1.
    return [out, number = 0](const Velunor::WordReport& word) mutable {
        // Khmer words are kept in the legacy font code; the reading in Unicode follows them.
        std::string reading;
        if (KRO_Locale::IsKm())
            reading = " (" + platform::text::LegacyKhmerToUnicode(word.word) + ")";
        std::fprintf(out, "word %d: %s%s  pieces %s  swaps %zu: %s%s\n", ++number,
                     word.word.c_str(), reading.c_str(), Joined(word.pieces).c_str(),
                     word.swaps.size(), SwapsText(word.swaps).c_str(),
                     word.solved ? "" : "  (not solved)");
    };
}

void PrintOutcome(std::FILE* out, const Velunor::RoundOutcome& outcome) {
    // Past the last stage there is no level left to unlock: the language is finished.
    const int lastLevel = GameSystem::instance ? GameSystem::instance->maxLevel : 0;
    // With a maxLevel of 30, an unlockedLevel of 31 prints "all levels done" and 30 prints
    // "unlocked level 30". A lastLevel of 0, as when there is no GameSystem, switches the test
    // off.
    const std::string unlocked = lastLevel > 0 && outcome.unlockedLevel > lastLevel
                                     ? std::string("all levels done")
                                     : "unlocked level " + std::to_string(outcome.unlockedLevel);
    std::fprintf(out, "%s: score %s, medals %s, %s (%zu frames, %.1f s of game time)\n",
                 outcome.victory ? "victory" : "game over", Number(outcome.score).c_str(),
                 Number(outcome.medals).c_str(), unlocked.c_str(),
                 static_cast<std::size_t>(outcome.frames), outcome.gameSeconds);
}

// A stage without words cannot be played: the round would only end at once in a game over.
bool ReportEmptyStage(std::FILE* out, bool khmer) {
    GameSystem* context = GameSystem::Instance();
    // The stage must be loaded before this is asked. False means there are words to play; callers
    // give up with EXIT_STUCK on true.
    if (!context->wordsWithHints.empty()) return false;
    std::fprintf(out, "autoplay: %s stage %d has no words\n", LanguageName(khmer),
                 context->currentLevel);
    return true;
}

// Opens the stage without going through the menus and plays one round. The result of the round
// becomes the exit code, unlike in PlayThroughMenus, where a lost stage does not change it.
int PlayOneStage(const AutoplayOptions& options, std::FILE* out) {
    // Only "en" selects English; any other text means Khmer. Parse lets nothing but km and en
    // through, but a direct caller of RunAutoplay is not checked.
    const bool khmer = options.lang != "en";
    const int level = options.level.value_or(1);
    std::optional<platform::HeadlessHost> own;
    // A host is built only when the caller gave none. `own` is declared before the player that
    // works on the host, so it is destroyed after it; a caller's host is left to the caller.
    platform::HeadlessHost& host = options.host ? *options.host : own.emplace();
    // Seeded before the stage is opened, so whatever opening and playing it draw from this
    // generator follows the seed.
    if (options.seed) platform::Random::InitState(*options.seed);

    std::string error;
    if (!Velunor::OpenStage(host, khmer, level, &error)) {
        std::fprintf(out, "autoplay: %s\n", error.c_str());
        return EXIT_STUCK;
    }
    std::fprintf(out, "%s stage %d: %zu words\n", LanguageName(khmer), level,
                 GameSystem::Instance()->wordsWithHints.size());

    Velunor::RoundPlayer player(host);
    player.SetThinkSeconds(options.think);
    // A missing start panel is reported but does not stop the run; the round is still played to
    // its end.
    if (!player.TapStart()) std::fprintf(out, "autoplay: no start panel to tap\n");
    Velunor::RoundOutcome outcome = player.PlayToEnd(WordPrinter(out));
    PrintOutcome(out, outcome);
    return outcome.victory ? EXIT_DONE : EXIT_GAME_OVER;
}

// Real seconds the bot gives the game server to take the last stage's progress.
constexpr float SERVER_SECONDS = 10;

// Runs frames at about the host's rate until the player's progress is on the server (or there
// is nothing to send), and says how it ended.
void WaitForGameServer(platform::HeadlessHost& host, float maxSeconds, std::FILE* out) {
    GameSystem* context = GameSystem::Instance();
    // PlayerSync is looked up on the parsing service's own game object. Without the service or the
    // component there is nothing to wait for, and nothing is printed.
    auto* sync = context->parsingService
                     ? context->parsingService->gameObject()->GetComponent<PlayerSync>()
                     : nullptr;
    if (!sync) return;
    // The limit is in real time, as a server's answer does not follow game time. The steady clock
    // keeps a change of the system's time from stretching or cutting the wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<float>(maxSeconds);
    while (!sync->Settled() && std::chrono::steady_clock::now() < deadline) {
        host.RunFrames(1);
        // Without this pause the loop would race through frames and run game time far ahead of the
        // real seconds the server needs.
        std::this_thread::sleep_for(std::chrono::duration<float>(host.frameSeconds()));
    }
    // Refused is asked first, so that a refusal is never printed as progress taken, even if it
    // also counts as settled.
    if (sync->stage() == PlayerSync::Stage::Refused)
        std::fprintf(out, "the game server refused this player\n");
    else if (sync->Settled())
        std::fprintf(out, "progress on the game server: %s\n", sync->serverRecord().c_str());
    else
        std::fprintf(out, "the game server did not take the progress within %d s\n",
                     static_cast<int>(maxSeconds));
}

// Takes one flow object through the app in a player's order: start, language, login if a name is
// given, the stages, then out by the back key. A step that returns false ends the run through
// stopped().
int PlayThroughMenus(const AutoplayOptions& options, std::FILE* out) {
    const bool khmer = options.lang != "en";
    std::optional<platform::HeadlessHost> own;
    platform::HeadlessHost& host = options.host ? *options.host : own.emplace();
    if (options.seed) platform::Random::InitState(*options.seed);
    Velunor::GameFlowPlayer flow(host, khmer);
    flow.SetThinkSeconds(options.think);

    // A run the app itself ends (the back key twice) ends here too, cleanly.
    auto stopped = [&] {
        // Asked before the error, so an app that was closed counts as a normal end (0) and not as
        // a stuck run (3).
        if (flow.quit()) {
            std::fprintf(out, "the app was closed\n");
            return EXIT_DONE;
        }
        std::fprintf(out, "autoplay: %s\n", flow.error().c_str());
        return EXIT_STUCK;
    };

    // The order matters: the language is chosen only if the app started, as || stops at the first
    // failed step.
    if (!flow.StartApp() || !flow.ChooseLanguage()) return stopped();
    if (options.name) {
        if (!flow.LogIn(*options.name)) return stopped();
        // The name is read back from the service, so the line shows what the game took and not
        // what the option said.
        std::fprintf(out, "logged in as %s\n",
                     GameSystem::Instance()->facebookService->UserName().c_str());
    }
    if (!flow.OpenUnlockedStage()) return stopped();
    for (int i = 1; i <= options.stages; ++i) {
        // Asked anew for each stage, because the words belong to the stage that is open. Returning
        // here skips the wait for the server and the walk back to the menu.
        if (ReportEmptyStage(out, khmer)) return EXIT_STUCK;
        GameSystem* context = GameSystem::Instance();
        std::fprintf(out, "%s stage %d (%d of %d): %zu words\n", LanguageName(khmer),
                     context->currentLevel, i, options.stages, context->wordsWithHints.size());
        Velunor::RoundOutcome outcome = flow.PlayStage(WordPrinter(out));
        // PlayStage returns an outcome even when it was cut short, so the error and the closed app
        // are checked before the outcome is printed.
        if (!flow.error().empty() || flow.quit()) return stopped();
        // A game over is printed like a victory and the run carries on; the exit code stays
        // EXIT_DONE.
        PrintOutcome(out, outcome);
        // With three stages GoOn() runs after the first and the second. After the last one the
        // flow stays where it is, for Quit() to leave from.
        if (i < options.stages && !flow.GoOn()) return stopped();
    }
    // Has to come before Quit(): the wait runs frames of the game, which must still be open.
    // Without a name no login was made, so nothing is waited for.
    if (options.name) WaitForGameServer(host, SERVER_SECONDS, out);
    if (!flow.Quit()) return stopped();
    std::fprintf(out, "back to the start menu; the back key twice closed the app\n");
    return EXIT_DONE;
}

// Loads one level's words without playing it. Only the locale, the level data for Khmer and the
// game services are set up, and the language is set before the services are installed and the
// words loaded.
int PrintLevelWords(const AutoplayOptions& options, std::FILE* out) {
    const bool khmer = options.lang != "en";
    const int level = options.level.value_or(1);
    platform::HeadlessHost host;
    platform::GameObject::Create("KRO_Locale")->AddComponent<KRO_Locale>();
    KRO_Locale::Set(khmer ? Locale::KM : Locale::EN);
    if (khmer) platform::GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    InstallGameServices();
    GameSystem* context = GameSystem::Instance();
    // The two languages use different overloads: Khmer takes the level as text, English as a
    // number.
    if (khmer)
        context->LoadAndGenerateWord(std::to_string(level));
    else
        context->LoadAndGenerateWord(level);
    // Set by hand, because ReportEmptyStage prints the context's currentLevel and not the level
    // asked for here.
    context->currentLevel = level;

    std::fprintf(out, "%s level %d of %d: %zu words\n", LanguageName(khmer), level,
                 context->maxLevel, context->wordsWithHints.size());
    int n = 0;
    for (const auto& w : context->wordsWithHints) {
        // Khmer words are kept in the legacy font code, so their length comes from the string
        // service; English words are counted in UTF-16 units.
        int length = khmer ? context->kroStringService->GetLength(w.word)
                           : static_cast<int>(platform::text::Utf16Length(w.word));
        std::fprintf(out, "%2d  %-16s length %d", ++n, w.word.c_str(), length);
        if (!w.textHint.empty()) std::fprintf(out, "  hint: %s", w.textHint.c_str());
        std::fprintf(out, "\n");
    }
    // The heading with its 0 words is already out by now; this adds the reason and the exit code.
    if (ReportEmptyStage(out, khmer)) return EXIT_STUCK;
    return EXIT_DONE;
}

// ---- the command line ---------------------------------------------------------------------------

struct CommandLine {
    // Parse fills in only what the options say. The output stream is added in RunVelunorCommand
    // and the window's host in PlayTheGame.
    AutoplayOptions play;
    // Set only when a count follows --autoplay, whereas autoplayGiven needs just the option. So
    // "--level 4 --autoplay" is accepted and "--level 4 --autoplay 2" is refused.
    bool stagesGiven = false;
    bool autoplayGiven = false;
    bool words = false;
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool leaderboard = false;
    // Left empty, this and the other optional settings keep whatever value is already in force.
    std::optional<std::string> server;
    std::optional<std::string> pictures;
    bool headless = false;
    WindowOptions window;
    std::optional<std::string> dataDir;
    std::optional<std::string> resources;
    std::optional<std::string> ads;
    std::optional<std::optional<bool>> network;  // set: the override to apply (nullopt: auto)
    // The first problem found. Once it is set, the other fields may hold refused values and must
    // not be used.
    std::string error;
};

// Seconds as a plain decimal number from 0 up to a minute ("0.5", "3").
bool ParseSeconds(const std::string& text, float& out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The whole text has to be used up, so "3s" is refused. The empty text needs its own test,
    // because strtod leaves `end` on the terminator there too. A NaN would pass both range
    // comparisons, which is why isfinite is asked. `out` is not touched on refusal.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > MAX_THINK_SECONDS)
        return false;
    out = static_cast<float>(v);
    return true;
}

bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // The range also catches overflow: strtol then returns the largest or smallest long, which
    // lies outside it, and the cast to int below cannot lose anything. Negative numbers pass, so
    // callers that need 1 or more test for it themselves.
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Checks every option and opens or creates nothing: a refused command line leaves no data
// folder, log or preferences behind.
CommandLine Parse(const std::vector<std::string>& args) {
    CommandLine c;
    // Ends at the first error, so that is the one the user sees.
    for (std::size_t i = 0; i < args.size() && c.error.empty(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Takes the next argument whatever it looks like and moves the index past it: in "--lang
        // --words" the text "--words" becomes the language and is refused. On false the error is
        // already set, so callers just leave the loop.
        auto value = [&] {
            if (i + 1 >= args.size()) {
                c.error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        int n = 0;
        if (a == "--headless") {
            c.headless = true;
        } else if (a == "--window") {
            if (!value()) break;
            int w = 0, h = 0;
            char rest = 0;
            // The trailing %c has to find nothing: "540x960" fills two fields and passes,
            // "540x960px" fills three and is refused.
            if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 90 || h < 160 ||
                w > 16384 || h > 16384)
                c.error = "--window takes a size WIDTHxHEIGHT, e.g. 540x960";
            c.window.width = w;
            c.window.height = h;
        } else if (a == "--screenshots") {
            if (!value()) break;
            std::error_code ec;
            // A folder that does not exist yet is accepted; only an existing path that is no
            // folder is refused. The error_code overloads report trouble without throwing.
            if (std::filesystem::exists(v, ec) && !std::filesystem::is_directory(v, ec))
                c.error = "--screenshots takes a folder: " + v + " is a file";
            c.window.screenshotDir = v;
        } else if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--version") {
            c.version = true;
        } else if (a == "--words") {
            c.words = true;
        } else if (a == "--verbose") {
            c.verbose = true;
        } else if (a == "--leaderboard") {
            c.leaderboard = true;
        } else if (a == "--server" || a == "--pictures") {
            if (!value()) break;
            std::string why;
            if (!OnlineSettings::IsUsableAddress(v, &why))
                c.error = a + " takes a web address: " + why;
            (a == "--server" ? c.server : c.pictures) = v;
        } else if (a == "--name") {
            if (!value()) break;
            std::string why;
            if (!DUXFacebookService::IsUsableName(platform::text::Trim(v), &why))
                c.error = "--name takes the name shown on the leaderboard: " + why;
            c.play.name = v;
        } else if (a == "--lang") {
            if (!value()) break;
            if (v != "km" && v != "en") c.error = "--lang takes km or en";
            c.play.lang = v;
        } else if (a == "--autoplay") {
            c.autoplayGiven = true;
            // The count is optional: alone it keeps the default, and "--level N --autoplay"
            // plays that one stage.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                // Any next argument that does not start with two dashes is read as the count, so
                // "--autoplay -3" is refused here instead of being taken for an option.
                if (!ParseInt(args[++i], n) || n < 1)
                    c.error = "--autoplay takes a number of stages, 1 or more";
                c.play.stages = n;
                c.stagesGiven = true;
            }
        } else if (a == "--level") {
            if (!value()) break;
            if (!ParseInt(v, n) || n < 1) c.error = "--level takes a level number, 1 or more";
            c.play.level = n;
        } else if (a == "--think") {
            if (!value()) break;
            if (!ParseSeconds(v, c.play.think))
                c.error = "--think takes seconds from 0 to " + std::to_string(MAX_THINK_SECONDS);
        } else if (a == "--data-dir") {
            if (!value()) break;
            if (v.empty())
                c.error =
                    "--data-dir takes a folder; an empty name would put the files in the root "
                    "folder";
            c.dataDir = v;
        } else if (a == "--resources") {
            if (!value()) break;
            std::error_code ec;
            if (!std::filesystem::is_directory(v, ec))
                c.error = "--resources takes the folder of the game's resources: " + v +
                          " is not a folder";
            c.resources = v;
        } else if (a == "--seed") {
            if (!value()) break;
            if (!ParseInt(v, n)) c.error = "--seed takes a whole number";
            // A negative seed is allowed and wraps round: -1 becomes 2^64 - 1, still a seed of its
            // own.
            c.play.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--ads") {
            // Only kept here; ConfigureAdSimulation judges the text later, before the other
            // settings are applied.
            if (value()) c.ads = v;
        } else if (a == "--network") {
            if (!value()) break;
            // Three answers need two layers: "auto" stores an inner optional that is empty, so the
            // override is still applied but forces neither state. Without the option the outer one
            // stays empty and SetOverride is not called.
            if (v == "on")
                c.network = std::optional<bool>(true);
            else if (v == "off")
                c.network = std::optional<bool>(false);
            else if (v == "auto")
                c.network = std::optional<bool>();
            else
                c.error = "--network takes on, off or auto";
        } else {
            c.error = "unknown option " + a + " (velunor --help lists the options)";
        }
    }
    // Combinations are checked after the loop, so the order of the options does not matter. Each
    // check runs only while no error stands, which keeps the first message.
    if (c.error.empty() && c.stagesGiven && (c.play.level || c.words))
        c.error =
            "--autoplay N plays N stages through the menus; --level opens one stage directly: use "
            "one";
    if (c.error.empty() && c.leaderboard && (c.stagesGiven || c.play.level || c.words))
        c.error =
            "--leaderboard only shows the leaderboard: it takes no --autoplay, --level or --words";
    if (c.error.empty() && c.play.name && (c.play.level || c.words))
        c.error = "--name logs in through the start menu: it takes no --level or --words";
    if (c.error.empty() && c.headless && !c.window.screenshotDir.empty())
        c.error =
            "--screenshots pictures the window: leave out --headless (without a display, set "
            "SDL_VIDEODRIVER=dummy)";
    return c;
}

// The text is also fprintf's format string, so a percent sign added to it would have to be
// doubled. Defaults, limits and exit codes are written out by hand and have to follow the code.
void Usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: velunor [--headless | --window WxH] [--screenshots DIR] [--lang km|en]\n"
        "               [--autoplay [N] | --level N [--autoplay] [--words]] [--think SECONDS]\n"
        "               [--data-dir DIR] [--resources DIR] [--seed S] [--ads TEXT]\n"
        "               [--network on|off|auto] [--verbose]\n"
        "               [--name NAME]\n"
        "       velunor --leaderboard [--lang km|en] [--server URL] [--pictures URL]\n"
        "               [--name NAME]\n"
        "  With a display the game opens its window and you play it (mouse, touch or keys);\n"
        "  with --autoplay or --level the bot plays in the window. --window sets its size,\n"
        "  --screenshots writes a PNG of every screen the run passes. --headless, or no\n"
        "  display, runs without a window: the game is played by a bot that taps what a\n"
        "  player taps. It starts at the loading screen, picks the language on its panel and\n"
        "  plays N stages (default 3) one after another through the menus, printing each word\n"
        "  and each stage's outcome, then goes back to the start menu and closes the app with\n"
        "  the back key twice (exit code 0; 3 when a screen it waits for does not come or a\n"
        "  stage has no words; 4 when progress or preferences could not be saved; 2 for an\n"
        "  option that cannot be used).\n"
        "  --level N opens that one stage directly instead (exit code 0 victory, 1 game over,\n"
        "  3 the stage has no words); with --words it only prints the level's words with their\n"
        "  measured lengths, shortest first (a Khmer stage plays them shuffled).\n"
        "  --think sets the bot's pace: the seconds of game time it waits before every tap\n"
        "  (default 0).\n"
        "  --ads steers the simulated ad networks, e.g. admob=empty,chartboost=fill,viewer=early\n"
        "  (keys admob, chartboost, viewer, load, length); --network overrides whether the\n"
        "  device seems to be online.\n"
        "  The developer log (the simulated SDKs and the like) goes to velunor.log in the data\n"
        "  folder; --verbose writes it to standard error as well.\n"
        "  --leaderboard opens the start menu's leaderboard without a window, waits for the\n"
        "  player list and the pictures and prints one tab-separated line per row: rank, name,\n"
        "  medals and the picture's size (or none); exit code 1 when no list came. --server\n"
        "  and --pictures override the game server's and the picture service's base addresses.\n"
        "  --name logs the bot in with that name first (the login button, the name typed into\n"
        "  its entry): the device account of the data folder, kept from run to run; its\n"
        "  progress goes to the game server, and --leaderboard then ends with a line\n"
        "  \"you\", the player's own rank and name.\n"
        "  --help prints this text, --version the game's version.\n");
}

#ifndef __EMSCRIPTEN__
// Whether the game server's address names this machine: then the loopback interface is all the
// network the game needs (a local server with no other interface up).
bool OnThisMachine(const std::string& base) {
    // Strips the scheme, then the path, then the port: "localhost:8080/x" becomes "localhost:8080"
    // and then "localhost". A part that is absent is no trouble, since substr up to npos keeps the
    // whole text.
    std::size_t scheme = base.find("://");
    std::string host = base.substr(scheme == std::string::npos ? 0 : scheme + 3);
    host = host.substr(0, host.find('/'));
    // An IPv6 host has colons of its own, so it is cut after its bracket: "[::1]:8080" gives
    // "[::1]", where a cut at the first colon would leave "[". If the closing bracket is missing,
    // npos + 1 wraps to 0, the host ends up empty and the answer is false.
    if (!host.empty() && host.front() == '[')
        host = host.substr(0, host.find(']') + 1);
    else
        host = host.substr(0, host.find(':'));
    // IPv4 loopback is the whole 127 block, not one address, hence the prefix test.
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}
#endif

// A person plays in the window; with --autoplay or --level the bot plays there, and without a
// window (--headless, no display, or one that did not open) the bot plays headless.
int PlayTheGame(const CommandLine& c, std::FILE* err) {
    if (c.headless) return RunAutoplay(c.play);
    std::string why;
    if (WindowAvailable(&why)) {
        // --level brings in the bot even without --autoplay; with neither option a person plays.
        const bool person = !c.autoplayGiven && !c.play.level;
        int code = person ? RunWindowGame(c.window)
                          : RunInWindow(c.window, [&](platform::HeadlessHost& host) {
                                // The host goes into a copy, so that c.play still has none if the
                                // window did not open and the headless run below has to build its
                                // own.
                                AutoplayOptions play = c.play;
                                play.host = &host;
                                return RunAutoplay(play);
                            });
        // Any other code is the result of a run that took place. Only a window that did not open
        // falls through, so no game is played twice.
        if (code != WINDOW_DID_NOT_OPEN) return code;
        why = "it did not open";
    }
    // Reached by a person's game too: without a window the bot takes over, and the message on err
    // says why.
    std::fprintf(err, "velunor: no window (%s): the bot plays headless%s\n", why.c_str(),
                 c.window.screenshotDir.empty()
                     ? ""
                     : ", without screenshots (SDL_VIDEODRIVER=dummy draws offscreen)");
    return RunAutoplay(c.play);
}

// The developer log of one run: into the data folder's log file (rolled over at its bound) and,
// only when asked for, onto `err`. Standard output stays the bot's account of the game.
class RunLog {
  public:
    // The log settings belong to the whole process, so the echo setting found here is kept and put
    // back by the destructor.
    RunLog(bool verbose, std::FILE* err) : echoBefore_(platform::Debug::Echo()) {
        platform::Debug::SetEchoStream(err);
        platform::Debug::SetEcho(verbose);
        std::string error;
        // A log file that cannot be set up costs only the log: the reason goes to err and the run
        // goes on.
        if (!platform::Debug::SetLogFile(platform::JoinPath(platform::StatePath(), LOG_FILE_NAME),
                                         LOG_FILE_BYTES, &error))
            std::fprintf(err, "velunor: the developer log is not kept: %s\n", error.c_str());
    }
    // The echo stream is let go because err belongs to the caller, who may close it after the run.
    ~RunLog() {
        platform::Debug::SetLogFile("", 0);
        platform::Debug::SetEcho(echoBefore_);
        platform::Debug::SetEchoStream(nullptr);
    }
    // A copy's destructor would reset the process-wide log while the first object is still in use.
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

  private:
    static constexpr const char* LOG_FILE_NAME = "velunor.log";
    static constexpr std::size_t LOG_FILE_BYTES = 1 << 20;  // and as much again in velunor.log.1
    bool echoBefore_;
};

}  // namespace

// A given level decides the way: that stage is opened directly, and the stage count and the name
// play no part.
int RunAutoplay(const AutoplayOptions& options) {
    std::FILE* out = options.out ? options.out : stdout;
    return options.level ? PlayOneStage(options, out) : PlayThroughMenus(options, out);
}

int RunVelunorCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // First every option is checked (the --ads text too, which steers nothing when refused);
    // only then is anything set, opened or created.
    CommandLine c = Parse(args);
    // Comes before --help and --version, so "--help" together with an unknown option prints the
    // error and returns 2.
    if (!c.error.empty()) {
        std::fprintf(err, "velunor: %s\n", c.error.c_str());
        return EXIT_USAGE;
    }
    if (c.help) {
        Usage(out);
        return EXIT_DONE;
    }
    if (c.version) {
        std::fprintf(out, "velunor %s\n", VELUNOR_VERSION);
        return EXIT_DONE;
    }
    if (c.ads) {
        // The function returns the reason for a refusal, or an empty text when it took the
        // settings.
        std::string refused = ConfigureAdSimulation(*c.ads);
        if (!refused.empty()) {
            std::fprintf(err, "velunor: %s\n", refused.c_str());
            return EXIT_USAGE;
        }
    }
    // From here on the settings take effect for the whole process. They have to be in place before
    // DataPath(), ServerBase() and StatePath() are read further down.
    if (c.network) platform::Network::SetOverride(*c.network);
    if (c.dataDir) platform::SetPersistentDataPath(*c.dataDir);
    if (c.resources) platform::SetDataPath(*c.resources);
    if (c.server) OnlineSettings::SetServerBase(*c.server);
    if (c.pictures) OnlineSettings::SetPicturesBase(*c.pictures);

    // Without its resources every stage would look empty: say what is missing instead.
    std::error_code ec;
    if (!std::filesystem::is_directory(platform::DataPath(), ec)) {
        std::string looked;
        for (const std::string& folder : platform::ResourceSearchPath())
            looked += (looked.empty() ? "" : ", ") + folder;
        // The folders searched are listed only when nobody named one; with --resources or
        // VELUNOR_RESOURCE_DIR set, the path itself says enough.
        std::fprintf(err, "velunor: resources not found: %s%s\n", platform::DataPath().c_str(),
                     c.resources || std::getenv("VELUNOR_RESOURCE_DIR")
                         ? ""
                         : (" (looked in " + looked + ")").c_str());
        return EXIT_STUCK;
    }
#ifndef __EMSCRIPTEN__  // a browser says itself whether it is online
    // Reads the server address after --server has been applied, so an override that names this
    // machine counts as well.
    platform::Network::SetLoopbackCounts(OnThisMachine(OnlineSettings::ServerBase()));
#endif
    // Done once the data folder is settled and before the log is opened. A file that could not be
    // moved is reported, and the run goes on.
    for (const std::string& failed : platform::MoveFilesToTheirFolders())
        std::fprintf(err, "velunor: %s\n", failed.c_str());

    c.play.out = out;
    // Lives until the function returns, so the views and the game below all write to this run's
    // log.
    RunLog log(c.verbose, err);
    platform::Debug::Log("resources in " + platform::DataPath());
    if (c.leaderboard) {
        LeaderboardViewOptions view;
        view.khmer = c.play.lang != "en";
        view.name = c.play.name;
        view.out = out;
        view.err = err;
        // Returns before the save check below: the leaderboard view's exit code is passed on as it
        // is.
        return RunLeaderboardView(view);
    }
    if (c.words) return PrintLevelWords(c.play, out);
    // Cleared just before play, so that AllSaved() speaks for this run and not for an earlier one
    // in the same process.
    platform::SaveStatus::Reset();
    int status = PlayTheGame(c, err);
    // Played, but what the run changed is not all on disk: a run of its own kind.
    if ((status == EXIT_DONE || status == EXIT_GAME_OVER) && !platform::SaveStatus::AllSaved()) {
        // Names each unsaved file on a line of its own before the exit code replaces the game's
        // result.
        for (const std::string& path : platform::SaveStatus::Unsaved())
            std::fprintf(err, "velunor: progress could not be saved to %s\n", path.c_str());
        return EXIT_NOT_SAVED;
    }
    return status;
}
