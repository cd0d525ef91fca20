#include "scenes/round_player.h"

#include <algorithm>

#include "core/game_system.h"
#include "core/locale.h"
#include "core/words.h"
#include "platform/engine/game_object.h"
#include "platform/headless/headless_host.h"
#include "platform/ui/button.h"
#include "progress/shared_game_data.h"
#include "round/game_controller.h"
#include "round/letter.h"
#include "round/tile_cutting.h"
#include "scenes/game_scene.h"

namespace Velunor {

using platform::GameObject;

namespace {

// A player does not keep tapping a board that does not answer; these bound every wait.
constexpr float WORD_SECONDS_LIMIT = 600;
constexpr float END_SCREEN_SECONDS = 5;

bool IsHintLetter(const GameObject* tile) {
    auto* letter = tile->GetComponent<KRO_Letter>();
    return letter && letter->isHintLetter;
}

bool Tappable(const GameObject* tile) {
    auto* button = tile->GetComponent<platform::Button>();
    return button && button->IsInteractable();
}

}  // namespace

bool OpenStage(platform::HeadlessHost& host, bool khmer, int level, std::string* error) {
    if (!KRO_Locale::Ins) GameObject::Create("KRO_Locale")->AddComponent<KRO_Locale>();
    KRO_Locale::Set(khmer ? Locale::KM : Locale::EN);
    if (khmer && !KRO_LevelDataShared::Ins)
        GameObject::Create("LevelData")->AddComponent<KRO_LevelDataShared>();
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
    RegisterGameScenes(host.engine());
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

bool RoundPlayer::Tap(GameObject* object) {
    return host_.Tap(object);
}

bool RoundPlayer::TapStart() {
    // The round starts in its first frame, behind the panel.
    if (host_.engine().frameCount() == startFrame_) RunFrames(1);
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
    int spelledFrames = 0;

    while (host_.engine().unscaledTime() < giveUpAt && !host_.engine().quitRequested()) {
        if (!c->jokerService.currentWord) {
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
