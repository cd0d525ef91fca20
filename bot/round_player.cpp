#include "bot/round_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/game_system.h"
#include "core/locale.h"
#include "core/words.h"
#include "online/facebook_service.h"
#include "platform/engine/game_object.h"
#include "platform/headless/headless_host.h"
#include "platform/services/admob_sdk.h"
#include "platform/services/chartboost_sdk.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"
#include "round/game_controller.h"
#include "round/letter.h"
#include "round/tile_cutting.h"
#include "scenes/all_scenes.h"
#include "scenes/game_scene.h"
#include "scenes/game_services.h"
#include "scenes/menu_scenes.h"
#include "screens/level_map.h"
#include "screens/scroll_view_control.h"

namespace Velunor {

using platform::GameObject;

namespace {

// A player does not keep tapping a board that does not answer; these bound every wait.
constexpr float WORD_SECONDS_LIMIT = 600;
constexpr float END_SCREEN_SECONDS = 5;
// Screens that follow a tap come within a second or two; this leaves room to spare.
constexpr float SCREEN_SECONDS = 10;
// The language panel comes after a full row of loading dots.
constexpr float LANGUAGE_PANEL_SECONDS = 30;
// The longest ad the simulated networks run is 600 s.
constexpr float AD_SECONDS = 700;
// The canvas is centred on the origin.
constexpr float CANVAS_HALF_WIDTH = platform::CANVAS_WIDTH / 2;
constexpr float CANVAS_HALF_HEIGHT = platform::CANVAS_HEIGHT / 2;
// One swipe drags the level map this far; the strip then snaps to the neighbouring page.
constexpr float SWIPE_DISTANCE = 400;
constexpr float SWIPE_STEP = 50;

bool IsHintLetter(const GameObject* tile) {
    auto* letter = tile->GetComponent<KRO_Letter>();
    return letter && letter->isHintLetter;
}

bool Tappable(const GameObject* tile) {
    auto* button = tile->GetComponent<platform::Button>();
    return button && button->IsInteractable();
}

// The level number a level button shows; 0 when its label is not one.
int ShownLevel(const KRO_LevelUi& level) {
    if (!level.levelText) return 0;
    return std::atoi(level.levelText->text().c_str());
}

bool AdOnScreen() {
    return platform::AdMobSimulation::ShownAd() || platform::ChartboostSimulation::ShownAd();
}

}  // namespace

bool OpenStage(platform::HeadlessHost& host, bool khmer, int level, std::string* error) {
    if (!KRO_Locale::Ins) GameObject::Create("KRO_Locale")->AddComponent<KRO_Locale>();
    KRO_Locale::Set(khmer ? Locale::KM : Locale::EN);
    if (khmer && !KRO_LevelDataShared::Ins)
        GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
    InstallGameServices();
    GameSystem* context = GameSystem::Instance();
    if (KRO_SharedGameData::sharedGameData) KRO_SharedGameData::sharedGameData->InitLocalData();
    if (khmer)
        context->LoadAndGenerateWord(std::to_string(level));
    else
        context->LoadAndGenerateWord(static_cast<std::int32_t>(level));
    context->currentLevel = level;
    if (context->wordsWithHints.empty()) {
        if (error)
            *error = std::string(khmer ? "Khmer" : "English") + " stage " + std::to_string(level) +
                     " has no words";
        return false;
    }
    RegisterAllScenes(host.engine());
    if (!host.engine().LoadSceneNow(khmer ? GAME_SCENE_KM : GAME_SCENE_EN)) {
        if (error) *error = "the game scene cannot be opened";
        return false;
    }
    return true;
}

RoundPlayer::RoundPlayer(platform::HeadlessHost& host)
    : host_(host), startFrame_(host.engine().frameCount()) {}

VLNGameController* RoundPlayer::controller() const {
    // Found whether or not the pause menu has switched the round's object off.
    GameObject* object = GameObject::FindIncludingInactive("GameController");
    return object ? object->GetComponent<VLNGameController>() : nullptr;
}

void RoundPlayer::RunFrames(int frames) {
    host_.RunFrames(frames);
}

bool RoundPlayer::Think() {
    if (thinkSeconds_ <= 0 || thought_) return false;
    host_.RunSeconds(thinkSeconds_);
    thought_ = true;
    return true;
}

bool RoundPlayer::Tap(GameObject* object) {
    Think();
    thought_ = false;
    return host_.Tap(object);
}

bool RoundPlayer::TapStart() {
    // The round starts in its first frame, behind the panel.
    if (host_.engine().frameCount() == startFrame_) RunFrames(1);
    Think();
    thought_ = false;
    GameObject* start = GameObject::Find("StartCanvas/ButtonStart");
    return start && host_.Tap(start);
}

bool RoundPlayer::BoardReady() const {
    VLNGameController* c = controller();
    if (!c || c->isGameOver) return true;
    if (!c->jokerService.currentWord || c->isSwapping) return false;
    std::vector<GameObject*> tiles = GridTiles(c->lettersGrid);
    return !tiles.empty() && std::all_of(tiles.begin(), tiles.end(), Tappable);
}

bool RoundPlayer::WaitForWord(float maxSeconds) {
    return host_.RunUntil([this] { return BoardReady(); }, maxSeconds);
}

WordReport RoundPlayer::SolveWord() {
    WordReport report;
    VLNGameController* c = controller();
    if (!c) return report;
    report.word = c->currentWord;
    report.pieces = CutWord(report.word, KRO_Locale::IsKm(), c->khmer_characters);
    const double giveUpAt = host_.engine().unscaledTime() + WORD_SECONDS_LIMIT;
    const std::int32_t laidOut = c->indexRunner;
    int spelledFrames = 0;

    while (host_.engine().unscaledTime() < giveUpAt && !host_.engine().quitRequested()) {
        // Free reveals may finish a word while the bot waits; the next one may be up already.
        if (!c->jokerService.currentWord || c->indexRunner != laidOut) {
            report.solved = true;
            return report;
        }
        if (c->isGameOver) return report;
        std::vector<GameObject*> tiles = GridTiles(c->lettersGrid);
        if (c->isSwapping || tiles.empty() || !std::all_of(tiles.begin(), tiles.end(), Tappable)) {
            RunFrames(1);
            continue;
        }
        std::vector<std::string> texts;
        for (GameObject* tile : tiles) texts.push_back(TileText(tile));

        // The first place that shows the wrong piece, and a tile further on that has the right
        // one (one that also belongs where it would come from, when there is such a tile).
        std::size_t p = 0;
        while (p < tiles.size() && p < report.pieces.size() && texts[p] == report.pieces[p]) ++p;
        std::size_t q = tiles.size();
        if (p < tiles.size() && p < report.pieces.size()) {
            for (std::size_t j = p + 1; j < tiles.size(); ++j) {
                if (texts[j] != report.pieces[p] || IsHintLetter(tiles[j])) continue;
                if (q == tiles.size()) q = j;
                if (j < report.pieces.size() && report.pieces[j] == texts[p]) {
                    q = j;
                    break;
                }
            }
        } else if (tiles.size() >= 2 && ++spelledFrames > 3) {
            // Spelled already (equal pieces): the word is checked after a swap, so make one.
            p = 0;
            while (p < tiles.size() && IsHintLetter(tiles[p])) ++p;
            q = p + 1;
            spelledFrames = 0;
        }
        if (p >= tiles.size() || q >= tiles.size()) {
            RunFrames(1);
            continue;
        }

        // A tap is chosen again after the pause: the board may have moved meanwhile.
        if (Think()) continue;
        thought_ = false;
        GameObject* selected = c->letterCurrent;
        if (selected && selected != tiles[p]) {
            if (!host_.Tap(selected)) RunFrames(1);  // not the tile we want: put it down first
            continue;
        }
        if (!selected) {
            if (!host_.Tap(tiles[p])) RunFrames(1);
            continue;
        }
        if (!host_.Tap(tiles[q])) {
            RunFrames(1);
            continue;
        }
        if (c->isSwapping && c->letterCurrent == tiles[p]) {
            report.swaps.emplace_back(static_cast<int>(p) + 1, static_cast<int>(q) + 1);
            host_.RunUntil([c] { return !c->isSwapping; }, 5);
        }
    }
    return report;
}

RoundOutcome RoundPlayer::PlayToEnd(const std::function<void(const WordReport&)>& onWord) {
    RoundOutcome outcome;
    const std::uint64_t firstFrame = host_.engine().frameCount();
    const double firstTime = host_.engine().time();
    VLNGameController* c = controller();
    std::int32_t laidOut = 0;  // words the round has put on the board so far
    while (c && !host_.engine().quitRequested()) {
        // The next word appears on the board (or the round ends).
        if (!host_.RunUntil([&] { return c->indexRunner > laidOut || c->isGameOver; },
                            WORD_SECONDS_LIMIT))
            break;
        if (c->isGameOver) break;
        laidOut = c->indexRunner;
        WordReport report;
        report.word = c->currentWord;
        report.pieces = CutWord(report.word, KRO_Locale::IsKm(), c->khmer_characters);
        // A word of one piece is solved as soon as it has appeared, without a move.
        host_.RunUntil([&] { return BoardReady() || !c->jokerService.currentWord; },
                       WORD_SECONDS_LIMIT);
        if (!c->jokerService.currentWord)
            report.solved = true;
        else if (!c->isGameOver)
            report = SolveWord();
        if (report.solved) ++outcome.wordsSolved;
        if (onWord) onWord(report);
    }
    if (c) {
        // The end screens follow a moment after the round ends; a victory may still follow a
        // game over when the last word was clearing as the time ran out.
        auto shown = [c] {
            return (c->victoryCanvas && c->victoryCanvas->activeInHierarchy()) ||
                   (c->gameOverCanvas && c->gameOverCanvas->activeInHierarchy());
        };
        host_.RunUntil(shown, END_SCREEN_SECONDS);
        host_.RunSeconds(1);
        outcome.victory = c->victoryCanvas && c->victoryCanvas->activeInHierarchy();
        outcome.score = c->score;
    }
    if (KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData) {
        outcome.medals = progress->totalMedal;
        outcome.unlockedLevel = progress->levelUnlockIndex;
    }
    outcome.frames = host_.engine().frameCount() - firstFrame;
    outcome.gameSeconds = host_.engine().time() - firstTime;
    return outcome;
}

}  // namespace Velunor

namespace Velunor {

GameFlowPlayer::GameFlowPlayer(platform::HeadlessHost& host, bool khmer)
    : host_(host), khmer_(khmer) {}

bool GameFlowPlayer::quit() const {
    return host_.engine().quitRequested();
}

bool GameFlowPlayer::Fail(const std::string& why) {
    // A step cut short by the app closing has not failed: the run is over.
    error_ = quit() ? std::string() : why;
    return false;
}

bool GameFlowPlayer::WaitFor(const std::function<bool()>& condition, float maxSeconds,
                             const std::string& what) {
    if (host_.RunUntil(condition, maxSeconds)) return true;
    return Fail(what + " did not come within " + std::to_string(static_cast<int>(maxSeconds)) +
                " s");
}

bool GameFlowPlayer::TapButton(const std::string& path) {
    GameObject* object = nullptr;
    auto pressable = [&] {
        object = GameObject::Find(path);
        auto* button = object ? object->GetComponent<platform::Button>() : nullptr;
        return button && button->IsInteractable();
    };
    if (thinkSeconds_ > 0) host_.RunSeconds(thinkSeconds_);
    if (!WaitFor(pressable, SCREEN_SECONDS, "the button " + path)) return false;
    // The host would tap anywhere; a finger only reaches what is on the screen.
    const platform::Vec3 at = object->position();
    if (std::fabs(at.x) > CANVAS_HALF_WIDTH || std::fabs(at.y) > CANVAS_HALF_HEIGHT)
        return Fail("the button " + path + " is off the screen");
    if (!host_.Tap(object)) return Fail("the button " + path + " is covered");
    return true;
}

bool GameFlowPlayer::StartApp() {
    error_.clear();
    RegisterAllScenes(host_.engine());
    if (!host_.engine().LoadSceneNow(LOADING_SCENE)) return Fail("the loading scene is missing");
    return true;
}

bool GameFlowPlayer::ChooseLanguage() {
    error_.clear();
    if (!WaitFor([] { return GameObject::Find("LanguagePanel") != nullptr; },
                 LANGUAGE_PANEL_SECONDS, "the language panel"))
        return false;
    if (!TapButton(khmer_ ? "LanguagePanel/KhmerButton" : "LanguagePanel/EnglishButton"))
        return false;
    return WaitForMenu();
}

bool GameFlowPlayer::LogIn(const std::string& name) {
    error_.clear();
    DUXFacebookService* social = GameSystem::Instance()->facebookService.get();
    if (!social) return Fail("the game has no social service");
    if (social->IsUserLogin()) return true;
    if (!TapButton("LoginButton")) return false;
    if (!WaitFor(
            [] {
                GameObject* panel = GameObject::Find("NameEntryPanel");
                return panel && panel->activeInHierarchy();
            },
            SCREEN_SECONDS, "the name entry"))
        return false;
    host_.TypeText(name);
    host_.RunFrames(1);
    if (!TapButton("NameEntryPanel/NameOkButton")) return false;
    host_.RunFrames(1);
    if (social->IsUserLogin()) return true;
    GameObject* hint = GameObject::Find("NameEntryPanel/Hint");
    auto* label = hint ? hint->GetComponent<platform::Label>() : nullptr;
    return Fail("the name was refused" + (label ? ": " + label->text() : std::string()));
}

bool GameFlowPlayer::WaitForMenu() {
    const std::string menu = khmer_ ? START_MENU_SCENE_KM : START_MENU_SCENE_EN;
    if (!WaitFor([&] { return platform::SceneManager::GetActiveScene().name == menu; },
                 SCREEN_SECONDS, "the start menu"))
        return false;
    host_.RunFrames(1);  // the menu's first frame: its screens settle
    return true;
}

bool GameFlowPlayer::WaitForRound() {
    const std::string game = khmer_ ? GAME_SCENE_KM : GAME_SCENE_EN;
    // The start panel shows only in a round that has not begun: the one just left hid its own.
    return WaitFor(
        [&] {
            return platform::SceneManager::GetActiveScene().name == game &&
                   GameObject::Find("StartCanvas/ButtonStart") != nullptr;
        },
        SCREEN_SECONDS, "the round's start panel");
}

GameObject* GameFlowPlayer::LevelButtonToPlay() const {
    const KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    const int unlocked = progress ? progress->levelUnlockIndex : 1;
    // The unlocked level's button; past the last level of the map, the last one that opens.
    GameObject* best = nullptr;
    int bestLevel = 0;
    for (GameObject* o : host_.engine().AllObjects()) {
        auto* level = o->GetComponent<KRO_LevelUi>();
        auto* button = o->GetComponent<platform::Button>();
        if (!level || !button || !o->activeInHierarchy() || !button->IsInteractable()) continue;
        const int n = ShownLevel(*level);
        if (n == unlocked) return o;
        if (n > bestLevel) {
            bestLevel = n;
            best = o;
        }
    }
    return best;
}

void GameFlowPlayer::Swipe(float dx) {
    GameObject* area = GameObject::Find("LevelScroll");
    if (!area) return;
    const platform::Vec3 centre = area->position();
    const platform::Vec2 from{centre.x - dx / 2, centre.y};
    auto& input = host_.engine().input();
    input.QueuePointerDown(from);
    host_.RunFrames(1);
    const int steps = static_cast<int>(std::fabs(dx) / SWIPE_STEP);
    for (int i = 1; i <= steps; ++i) {
        input.QueuePointerMove(
            {from.x + dx * static_cast<float>(i) / static_cast<float>(steps), from.y});
        host_.RunFrames(1);
    }
    input.QueuePointerUp({from.x + dx, from.y});
    host_.RunFrames(1);
}

bool GameFlowPlayer::BringIntoView(GameObject* button) {
    GameObject* strip = GameObject::Find("LevelScroll/Strip");
    auto* snap = strip ? strip->GetComponent<ScrollViewControl>() : nullptr;
    auto onScreen = [button] {
        return std::fabs(button->position().x) + button->transform().size.x / 2 <=
               CANVAS_HALF_WIDTH;
    };
    // One swipe turns one page. The bound grows with the strip's pages, so that every stage the
    // level data holds is in reach, with room for swipes that do not turn one.
    const int maxSwipes = strip ? 2 * static_cast<int>(strip->Children().size()) : 0;
    for (int i = 0; i < maxSwipes && !onScreen(); ++i) {
        // A page further right comes in when the finger moves left.
        Swipe(button->position().x > 0 ? -SWIPE_DISTANCE : SWIPE_DISTANCE);
        if (snap && !WaitFor([snap] { return !snap->move; }, SCREEN_SECONDS, "the level map"))
            return false;
    }
    if (!onScreen()) return Fail("the button " + button->name() + " stays off the screen");
    return true;
}

bool GameFlowPlayer::OpenUnlockedStage() {
    error_.clear();
    if (!WaitForMenu()) return false;
    if (khmer_) {
        // Back from a round the menu opens on the level map already.
        if (!GameObject::Find("CanvasLevel")) {
            if (!TapButton("CanvasMenu/PlayButton")) return false;
            if (!WaitFor([] { return GameObject::Find("CanvasLevel") != nullptr; }, SCREEN_SECONDS,
                         "the level map"))
                return false;
            host_.RunFrames(1);
        }
        GameObject* button = LevelButtonToPlay();
        if (!button) return Fail("the level map offers no level to play");
        if (!BringIntoView(button)) return false;
        if (!TapButton(button->name())) return false;
    } else {
        if (!TapButton("CanvasMenu/PlayButton")) return false;
    }
    return WaitForRound();
}

RoundOutcome GameFlowPlayer::PlayStage(const std::function<void(const WordReport&)>& onWord) {
    error_.clear();
    RoundPlayer player(host_);
    player.SetThinkSeconds(thinkSeconds_);
    if (!player.TapStart()) {
        Fail("the round's start panel cannot be tapped");
        return {};
    }
    RoundOutcome outcome = player.PlayToEnd(onWord);
    if (!quit() && !EndScreen()) Fail("the round ended without an end screen");
    return outcome;
}

GameObject* GameFlowPlayer::EndScreen() const {
    if (GameObject* victory = GameObject::Find("VictoryCanvas")) return victory;
    return GameObject::Find("GameOverCanvas");
}

void GameFlowPlayer::SitThroughAd() {
    // Watched to its end; one that then stays up is closed, as a player presses its close button.
    host_.RunUntil(
        [] {
            auto admob = platform::AdMobSimulation::ShownAd();
            auto chartboost = platform::ChartboostSimulation::ShownAd();
            return (!admob || admob->secondsLeft <= 0) &&
                   (!chartboost || chartboost->secondsLeft <= 0);
        },
        AD_SECONDS);
    if (platform::AdMobSimulation::ShownAd()) platform::AdMobSimulation::CloseShownAd();
    if (platform::ChartboostSimulation::ShownAd()) platform::ChartboostSimulation::CloseShownAd();
    host_.RunUntil([] { return !AdOnScreen(); }, SCREEN_SECONDS);
}

bool GameFlowPlayer::GoOn() {
    error_.clear();
    SitThroughAd();
    GameObject* screen = EndScreen();
    if (!screen) return Fail("there is no end screen to go on from");
    std::string button = screen->name() + "/ButtonReplay";
    if (screen->name() == "VictoryCanvas" && GameObject::Find("VictoryCanvas/ButtonNext"))
        button = "VictoryCanvas/ButtonNext";
    if (!TapButton(button)) return false;
    return WaitForRound();
}

bool GameFlowPlayer::Quit() {
    error_.clear();
    if (quit()) return true;
    SitThroughAd();
    if (GameObject* screen = EndScreen()) {
        if (!TapButton(screen->name() + "/ButtonMenu")) return false;
    }
    if (!WaitForMenu()) return false;
    // The start menu closes the app on a second press of the back key within 3 s.
    host_.PressKey(platform::Key::Escape);
    host_.PressKey(platform::Key::Escape);
    if (!quit()) return Fail("the back key pressed twice did not close the app");
    return true;
}

}  // namespace Velunor
