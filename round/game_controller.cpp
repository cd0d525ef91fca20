/*
 * Runs one round of a word puzzle in which the player swaps letter tiles until the board spells
 * the current word, against a countdown. A second tap in SelectLetter starts SwapLetters, which
 * ends in CheckWord; a solved word leads to UpdateLevel, directly or through LevelUp.
 * RevealUsingJoker feeds the same swap, so a revealed letter can also finish a word. Update runs
 * the clock and starts GameOver when it is used up, while Victory records medals and unlocks.
 * Waiting steps are routines spread over frames, and isSwapping, isGameOver and timeRunning keep
 * taps, reveals and the clock from cutting into them.
 */
#include "round/game_controller.h"

#include <algorithm>
#include <cmath>

#include "ads/ad_manager.h"
#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"
#include "round/countdown.h"
#include "round/letter.h"
#include "round/round_helpers.h"

namespace Velunor {

using namespace round_helpers;
using platform::GameObject;
using Types::WordWithHints;

namespace {

// End-screen texts, in the legacy Khmer display font's code like the words.
constexpr const char* KM_GAME_OVER_SCORE = "Bin\u00DE\u00FA ";
constexpr const char* KM_VICTORY = "TYl)anBanmassMrab;kMritTI";
constexpr const char* EN_VICTORY = "YOU GOT GOLDEN MEDAL FOR STAGE ";

constexpr int SWAP_STEPS = 20;
constexpr float SWAP_SPEED = 10;
// Stands in for the clip's length when CorrectWait cannot read one.
constexpr float DEFAULT_CLIP_WAIT = 0.5f;

// An element of a screen, looked for anywhere below it.
GameObject* FindBelow(GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    // The path is tried from this element before its children are searched, so a match here wins
    // over a deeper one, and a path such as "A/B" may begin at any depth.
    if (GameObject* direct = root->FindChild(path)) return direct;
    for (GameObject* child : root->Children())
        if (GameObject* found = FindBelow(child, path)) return found;
    return nullptr;
}

// Nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4), whatever the
// floating-point rounding mode is.
long long RoundHalfEven(float value) {
    // Infinity and NaN have no whole-number value to convert to, so they give 0.
    if (!std::isfinite(value)) return 0;
    const double v = value;
    // floor keeps the fraction between 0 and 1 for negatives too: -2.5 gives -3 and 0.5, and as -3
    // is odd the result is -2.
    double whole = std::floor(v);
    const double fraction = v - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    return static_cast<long long>(whole);
}

bool IsLiveObject(const GameObject* object) {
    platform::Engine* engine = platform::Engine::Current();
    if (!object || !engine) return false;
    // The given pointer is only compared until it turns up in the engine's list, so a pointer to
    // an object that is already gone can be passed in.
    for (GameObject* o : engine->AllObjects())
        if (o == object) return !o->isDestroyed();
    return false;
}

void ShowInterstitial() {
    if (AdManager::instance) AdManager::instance->ShowIntersitial();
}

}  // namespace

VLNGameController::VLNGameController()
    : wordsWithHints(std::make_shared<std::vector<WordWithHints>>()),
      kroStringService(&ownStringService_) {}

VLNGameController::~VLNGameController() = default;

// ---- start-up ---------------------------------------------------------------------------------

void VLNGameController::Awake() {
    // The round waits behind the start panel until the player taps it away.
    if (startCanvas) {
        startCanvas->SetActive(true);
        // Passing true would open the pause menu and deactivate this very object.
        Pause(false);
    }
}

void VLNGameController::Start() {
    // The app context comes first: making it also makes the progress store read below.
    GameSystem::Instance();

    StartRoutine(Rotating(starBurst, 10));
    videoGiftIsOver = false;
    indexRunner = 0;
    BindHelpButtons();
    platform::Input::SetMultiTouchEnabled(false);
    eventSystem = platform::EventSystem::current();
    SetShown(gameOverCanvas, false);
    SetShown(victoryCanvas, false);
    SetShown(pauseCanvas, false);

    // Without its scene elements the round lays out no word and makes no gift offer.
    if (!FindSceneElements()) return;
    // StartFirstWord reads element 0 of the list, so an empty list must not reach it.
    if (WordSlots() > 0) StartFirstWord();
    ShowVideoGiftIfNeccessary();
}

// The countdown opens with the first word of the list as it will be played.
void VLNGameController::StartFirstWord() {
    longestWordLength = 9;
    // Shuffling has to come before the measuring below, which must see the word that will really
    // be played first.
    if (randomizeList) ShuffleWords(*wordsWithHints);
    const int length = kroStringService->GetLength((*wordsWithHints)[0].word);
    // A Khmer first word of length 6 opens with 30 s; in English `time` passes through unchanged.
    time = countdown::OpeningSeconds(KRO_Locale::IsKm(), length, time);
    timeLeft = time;
    // The same word of length 6 gives a first level bonus of 18 s.
    timeBonusPerLevel = countdown::OpeningLevelBonusSeconds(length);
    StartRoutine(UpdateLevel());
}

void VLNGameController::Update() {
    // Returning here also keeps RunCountdown from being called with the time used up, which would
    // start another GameOver on each frame.
    if (isGameOver) {
        if (platform::Input::GetButtonDown(confirmButton)) Restart();
        if (platform::Input::GetButtonDown(pauseButton)) MainMenu();
        return;
    }
    RunCountdown();
    CheckPauseKey();
}

// After the frame's taps, swaps and tiles laid out, so the next frame's keys find the board.
void VLNGameController::LateUpdate() {
    if (isGameOver) return;
    // The selection is settled first because UpdateCursor places the ring on it.
    KeepSelectionOnBoard();
    UpdateCursor();
}

void VLNGameController::Restart() {
    indexRunner = 0;
    // A scene opens with time running; the new round pauses itself behind its start panel.
    platform::Time::SetTimeScale(1);
    platform::SceneManager::LoadScene(platform::SceneManager::GetActiveScene().name);
}

void VLNGameController::MainMenu() {
    // A pause leaves the scale at 0, so it is set back before the next scene loads.
    platform::Time::SetTimeScale(1);
    platform::SceneManager::LoadScene(mainMenuLevelName);
}

// ---- taps and swaps ---------------------------------------------------------------------------

void VLNGameController::SelectLetter(GameObject* source) {
    if (!source) return;
    auto* letter = source->GetComponent<KRO_Letter>();
    // A revealed tile stays where it is. During a slide letterCurrent is still set, so without the
    // isSwapping test another tap would start a second swap with a moving tile.
    if ((letter && letter->isHintLetter) || isSwapping || isGameOver) return;

    if (!letterCurrent) {
        letterCurrent = source;
        PlayClip(source, "LetterSelect");
    } else if (source == letterCurrent) {
        PlayClip(source, "LetterIdle");
        letterCurrent = nullptr;
    } else {
        // Set before the routine starts and cleared at its end. letterCurrent is likewise left for
        // SwapLetters to clear.
        isSwapping = true;
        StartRoutine(
            SwapLetters(letterCurrent, source->position(), source, letterCurrent->position()));
        PlayClip(letterCurrent, "LetterIdle");
        PlaySound(soundSwap);
    }
    PlaySound(soundSelect);
}

platform::Routine VLNGameController::SwapLetters(GameObject* firstLetter,
                                                 platform::Vec3 firstTarget,
                                                 GameObject* secondLetter,
                                                 platform::Vec3 secondTarget) {
    // Covers the fraction f of the remaining x and y distance; z takes its target value at once.
    auto stepToward = [](GameObject* tile, const platform::Vec3& target, float f) {
        platform::Vec3 p = tile->position();
        tile->SetPosition({p.x + (target.x - p.x) * f, p.y + (target.y - p.y) * f, target.z});
    };
    int iterations = SWAP_STEPS;
    do {
        co_await platform::WaitForFixedUpdate();
        // A frame time of 0.02 s gives f = 0.2, and a long one of 0.15 s gives 1.5, which is cut
        // to 1 so that a tile lands on its target instead of passing it.
        const float f = platform::Clamp01(SWAP_SPEED * platform::Time::DeltaTime());
        stepToward(firstLetter, firstTarget, f);
        stepToward(secondLetter, secondTarget, f);
    } while (--iterations > 0);

    if (auto* letter = firstLetter->GetComponent<KRO_Letter>()) letter->HideHand();
    // The easing only approaches the target: at f = 0.2 about 1% of the way is left after 20
    // steps, so the exact positions are set here.
    firstLetter->SetPosition(firstTarget);
    secondLetter->SetPosition(secondTarget);

    // The two tiles exchange their places in the grid; every other tile keeps its place.
    const int firstIndex = firstLetter->GetSiblingIndex();
    // Both places are read before either tile moves, because the first move shifts the tiles in
    // between. In a b c d e, swapping b and e gives a c d e b and then a e c d b.
    const int secondIndex = secondLetter->GetSiblingIndex();
    if (firstIndex != secondIndex) {
        firstLetter->SetSiblingIndex(secondIndex);
        secondLetter->SetSiblingIndex(firstIndex);
    }

    letterCurrent = nullptr;
    isSwapping = false;
    // The check comes after the exchange of places, so it reads the board in its new order.
    StartRoutine(CheckWord());
}

void VLNGameController::UpdateCursor() {
    if (!cursor) return;
    using platform::Input;
    if (Input::GetAxis("Horizontal") != 0 || Input::GetAxis("Vertical") != 0 ||
        !Input::NavigationPresses().empty() || Input::GetButtonDown("Submit"))
        cursorWanted = true;
    // Tested after the keys, so the pointer wins and hides the ring when both are used in one
    // frame.
    if (Input::GetAxisRaw("Mouse X") != 0 || Input::GetAxisRaw("Mouse Y") != 0 ||
        Input::GetMouseButtonDown(0) || Input::touchCount() > 0)
        cursorWanted = false;
    // The ring marks what Enter presses, so it goes while the selection cannot be pressed.
    platform::Engine* engine = platform::Engine::Current();
    // The selection may point to a destroyed tile, hence the liveness test before CanBePressed
    // looks at it.
    GameObject* selected = eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
    const bool pressable = engine && selected && IsLiveObject(selected) &&
                           platform::ui::CanBePressed(*engine, *selected);
    cursor->SetActive(cursorWanted && pressable);
    if (pressable) cursor->SetPosition(selected->position());
}

// After a solved word, a closed panel or a swap the keys go on from the board: a selection that
// went with its word, or one left on a button that is gone or covered, comes back to the tile at
// the grid place it was last on (the first tile of a new word, when there are fewer).
void VLNGameController::KeepSelectionOnBoard() {
    platform::Engine* engine = platform::Engine::Current();
    // While another event system is the current one, the selection is not moved from here.
    if (!engine || !eventSystem || platform::EventSystem::current() != eventSystem) return;
    const std::vector<GameObject*> tiles = GridTiles(lettersGrid);
    GameObject* selected = eventSystem->currentSelectedGameObject();
    // A selection on a tile needs no move; its place is remembered for when that tile disappears.
    if (auto at = std::find(tiles.begin(), tiles.end(), selected); selected && at != tiles.end()) {
        selectedTileIndex = static_cast<std::size_t>(at - tiles.begin());
        return;
    }
    // A live button outside the grid may keep the selection as long as it can be pressed.
    if (selected && IsLiveObject(selected) && selected->activeInHierarchy() &&
        platform::ui::CanBePressed(*engine, *selected))
        return;
    if (tiles.empty()) return;
    const std::size_t from = selectedTileIndex < tiles.size() ? selectedTileIndex : 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // The search wraps round: with 5 tiles and a remembered place of 3 it tries 3, 4, 0, 1, 2.
        GameObject* tile = tiles[(from + i) % tiles.size()];
        if (!platform::ui::CanBePressed(*engine, *tile)) continue;
        eventSystem->SetSelectedGameObject(tile);
        selectedTileIndex = (from + i) % tiles.size();
        return;
    }
}

// ---- word check, score and progression --------------------------------------------------------

std::string VLNGameController::JoinedBoard() const {
    std::string joined;
    for (GameObject* tile : GridTiles(lettersGrid)) {
        if (!tile->activeInHierarchy()) continue;
        std::string text = TileText(tile);
        // A blank tile counts as a space, so a word with a space in it can match; inactive tiles
        // add nothing.
        joined += text.empty() ? std::string(" ") : text;
    }
    return joined;
}

platform::Routine VLNGameController::CheckWord() {
    // The match must be exact; otherwise nothing changes and the player goes on swapping.
    if (JoinedBoard() != currentWord) co_return;

    // Cleared before the wait, so RevealUsingJoker cannot spend a booster on a word that is
    // already solved.
    jokerService.currentWord.reset();
    // Stops the counter at the number of words. Both sides are made signed so that a negative
    // index would not turn into a huge unsigned number.
    if (static_cast<long long>(wordIndex) < static_cast<long long>(WordSlots())) {
        wordIndex += 1;
        UpdateScore();
        if (scoreText) PlayFirstClip(scoreText->gameObject());
    }
    for (GameObject* tile : GridTiles(lettersGrid)) {
        if (!tile->activeInHierarchy()) continue;
        PlayClip(tile, "LetterCorrect");
        // Keeps the solved tiles from being pressed while their animation plays.
        if (auto* button = tile->GetComponent<platform::Button>()) button->interactable = false;
    }
    // The factor is 1 unless ShowHint replaced it. With a bonus of 10 on level 3, a factor of 0.5
    // gives 15 instead of 30; the next line restores 1 for the next word.
    ChangeScore(hintBonusLossCount * bonusPerLevel * static_cast<float>(currentLevel));
    hintBonusLossCount = 1;
    PlaySound(soundCorrect);

    // The tiles must outlive their animation, so they are destroyed only after this wait.
    co_await platform::WaitForSeconds(CorrectWait());

    for (GameObject* tile : GridTiles(lettersGrid)) {
        // Pointers to the tile are dropped before it is destroyed, or a later tap or Unpause would
        // use a dead object.
        ForgetTile(tile);
        GameObject::Destroy(tile);
    }
    wordsCount += 1;
    // The count restarts at 1, so with 5 words per level the fifth solved word takes it to 6 and
    // ends the level.
    if (wordsCount > wordsPerLevel) {
        wordsCount = 1;
        StartRoutine(LevelUp(0.2f));
    } else {
        StartRoutine(UpdateLevel());
    }
}

void VLNGameController::ChangeScore(float changeValue) {
    score += changeValue;
    UpdateScore();
}

void VLNGameController::UpdateScore() {
    // The label shows the word counter; `score` itself goes to the end screen and the high score.
    if (scoreText) scoreText->SetText(std::to_string(wordIndex));
}

platform::Routine VLNGameController::LevelUp(float delay) {
    // Stops the clock during the level change and makes RevealUsingJoker refuse as well.
    timeRunning = false;
    if (timeBonusText) {
        SetShown(timeBonusText, true);
        const std::string bonus = DecimalText(timeBonusPerLevel);
        timeBonusText->SetText(
            "+" + (KRO_Locale::IsKm() ? GameSystem::GetStringNumberAsUnicode(bonus) : bonus));
        PlayFirstClip(timeBonusText->gameObject());
    }
    timeLeft += timeBonusPerLevel;

    co_await platform::WaitForSeconds(delay);

    // Raised before UpdateLevel starts, so the next word belongs to the new level; CheckWord
    // multiplies its bonus by this number.
    currentLevel += 1;
    StartRoutine(UpdateLevel());
    PlaySound(soundLevelUp);
}

platform::Routine VLNGameController::GameOver(float delay) {
    // Set ahead of the wait, so Update stops the clock and tiles stop reacting before the end
    // screen appears.
    isGameOver = true;
    co_await platform::WaitForSeconds(delay);
    if (!gameOverCanvas) co_return;

    gameOverCanvas->SetActive(true);
    if (KRO_Locale::IsKm())
        if (GameObject* text = FindBelow(gameOverCanvas, "ScoreTexts/TextScore"))
            if (auto* label = text->GetComponent<platform::Label>())
                label->SetText(KM_GAME_OVER_SCORE + DecimalText(score));
    // The best score is kept per scene, as the scene's name is part of the key.
    if (score > highScore) {
        highScore = score;
        platform::PlayerPrefs::SetFloat(platform::SceneManager::GetActiveScene().name + "HighScore",
                                        score);
    }
    PlaySound(soundGameOver);
    ShowInterstitial();
}

platform::Routine VLNGameController::Victory(float delay) {
    isGameOver = true;
    co_await platform::WaitForSeconds(delay);
    if (!victoryCanvas) co_return;

    // The context's currentLevel is the stage being played, distinct from this class's
    // currentLevel, which counts levels within the round.
    GameSystem* context = GameSystem::Instance();
    victoryCanvas->SetActive(true);
    if (GameObject* text = FindBelow(victoryCanvas, "TextScore")) {
        if (auto* label = text->GetComponent<platform::Label>())
            label->SetText(std::string(KRO_Locale::IsKm() ? KM_VICTORY : EN_VICTORY) +
                           std::to_string(context->currentLevel));
        if (score > highScore) {
            highScore = score;
            platform::PlayerPrefs::SetFloat(
                platform::SceneManager::GetActiveScene().name + "HighScore", score);
        }
    }
    KRO_SharedGameData* progress = Progress();
    // Only winning the newest unlocked stage counts. With index 5, winning stage 5 gives index 6
    // and one medal, while replaying stage 3 changes neither.
    if (progress && context->currentLevel == progress->levelUnlockIndex) {
        progress->levelUnlockIndex += 1;
        progress->totalMedal += 1;
    }
    PlaySound(soundVictory);
    if (progress) {
        progress->highScore = highScore;
        // Saved after the unlock, medal and best score are set, so one write holds them all.
        progress->SaveData();
    }
    ShowInterstitial();
}

// ---- countdown, pause -------------------------------------------------------------------------

void VLNGameController::RunCountdown() {
    // The freeze is counted under the same condition as the clock, so an ice booster does not wear
    // off while timeRunning is false.
    if (timeLeft > 0 && timeRunning) {
        const float dt = platform::Time::DeltaTime();
        if (boosterPauseTimerCounter > 0) {
            boosterPauseTimerCounter -= dt;
            // The frame that ends the freeze takes nothing from timeLeft; the countdown goes on
            // with the next one.
            if (boosterPauseTimerCounter <= 0) ResumeTimer();
        } else {
            timeLeft -= dt;
        }
    }
    UpdateTime();
}

void VLNGameController::UpdateTime() {
    // Without the icon the time-up check below is skipped along with the display.
    if (!timerIcon) return;
    // 75 s left of 150 fills half the bar. An opening time of 0 shows a full or empty bar instead
    // of dividing by zero.
    if (timerBar)
        timerBar->SetFillAmount(time > 0 ? timeLeft / time : (timeLeft > 0 ? 1.0f : 0.0f));
    // Rounding to the nearest number means the label already reads 0 when half a second is left.
    if (timerText) timerText->SetText(std::to_string(RoundHalfEven(timeLeft)));
    // Update stops coming here once GameOver has set isGameOver, so the end is started once.
    if (timeLeft <= 0) {
        StartRoutine(GameOver(0.5f));
        PlayFirstClip(timerIcon);
        PlaySound(soundTimeUp);
    }
}

void VLNGameController::CheckPauseKey() {
    if (!platform::Input::GetButtonDown(pauseButton)) return;
    // The key does nothing while one of these canvases shows, so the pause menu does not open on
    // top of it.
    if (IsShown(canvasVideoGiftBooster) || IsShown(canvasVideoHandBooster) ||
        IsShown(canvasVideoTimerBooster))
        return;
    // The start panel holds the round until its own button is pressed; unpausing behind it
    // would run the countdown while the board is covered.
    if (IsShown(startCanvas)) return;
    if (isPaused)
        Unpause();
    else
        Pause(true);
}

void VLNGameController::Pause(bool showMenu) {
    isPaused = true;
    platform::Time::SetTimeScale(0);
    // Remembered before the menu can take the selection, for Unpause to give back.
    if (eventSystem) buttonBeforePause = eventSystem->currentSelectedGameObject();
    if (showMenu) {
        SetShown(pauseCanvas, true);
        gameObject()->SetActive(false);
    }
}

void VLNGameController::Unpause() {
    isPaused = false;
    platform::Time::SetTimeScale(1);
    SetShown(pauseCanvas, false);
    gameObject()->SetActive(true);
    // The remembered button may have been destroyed meanwhile. Then nothing is selected, and
    // KeepSelectionOnBoard picks a tile at the end of a later frame.
    if (eventSystem)
        eventSystem->SetSelectedGameObject(IsLiveObject(buttonBeforePause) ? buttonBeforePause
                                                                           : nullptr);
}

void VLNGameController::PauseTimer() {
    ShowVideoGiftIfNeccessary();
    // Set to the full time, not added to; UseIceTimerBooster turns down a second booster while one
    // is running.
    boosterPauseTimerCounter = countdown::IceFreezeSeconds();
    SetShown(imageIceCover, true);
}

void VLNGameController::ResumeTimer() {
    boosterPauseTimerCounter = 0;
    PlaySound(soundIceBreak);
    PlayFirstClip(timerIcon);
    if (iceExplostionPrefabs) {
        // A copy is shown, so the original stays available for the next freeze. It takes the
        // original's x and y but lies at z 0.
        GameObject* effect = GameObject::Instantiate(*iceExplostionPrefabs);
        platform::Vec3 at = iceExplostionPrefabs->position();
        effect->SetPosition({at.x, at.y, 0});
        effect->SetActive(true);
    }
    SetShown(imageIceCover, false);
}

platform::Routine VLNGameController::Rotating(GameObject* trans, float speed) {
    if (!trans) co_return;
    auto* picture = trans->GetComponent<platform::Image>();
    float alpha = picture ? picture->color.a : 1;
    float direction = -1;
    float scale = trans->transform().localScale.x;
    // Has no end of its own: the picture fades and shrinks, then brightens and grows, one step per
    // frame.
    for (;;) {
        const float dt = platform::Time::DeltaTime();
        trans->transform().rotationZ -= speed * dt;
        alpha += direction * dt;
        if (picture) picture->color.a = alpha;
        // The scale follows the fade at a fiftieth of its rate, so the swing of alpha from 1 to
        // 0.2 changes it by 0.016.
        scale += direction * dt * 0.02f;
        trans->transform().localScale = {scale, scale, scale};
        // Testing the direction too prevents a stuck turn: after overshooting to 0.15 the next
        // value may still be below 0.2, yet it is already rising and is left alone.
        if (direction < 0 && alpha <= 0.2f)
            direction = 1;
        else if (direction > 0 && alpha >= 1)
            direction = -1;
        co_await platform::NextFrame();
    }
}

platform::Routine VLNGameController::WaitBeforeAction(float delay, std::function<void()> action) {
    co_await platform::WaitForSeconds(delay);
    if (action) action();
}

// ---- help -------------------------------------------------------------------------------------

void VLNGameController::ShowHint() {
    // Lowers the points for the current word, however often the hint is opened; CheckWord restores
    // the factor.
    hintBonusLossCount = hintBonusLoss;
    SetShown(textHintObject, true);
    // The sign is tested before the conversion, since a negative index would become a huge
    // unsigned one.
    if (imageHintObject && index >= 0 && static_cast<std::size_t>(index) < WordSlots() &&
        (*wordsWithHints)[static_cast<std::size_t>(index)].imageHint)
        SetShown(imageHintObject, true);
}

void VLNGameController::ShowAnswer() {
    if (!textHintObject) return;
    textHintObject->SetText(currentAnswer);
    SetShown(textHintObject, true);
}

void VLNGameController::UseHandBooster() {
    if (HandBoosters() <= 0)
        ShowVideoCanvasForHandBooster();
    else
        RevealUsingJoker(false);
}

void VLNGameController::UseIceTimerBooster() {
    // A press during a freeze is ignored before any booster is counted or offered.
    if (boosterPauseTimerCounter > 0) return;
    if (IceBoosters() <= 0) {
        ShowVideoCanvasForIceTimerBooster();
        return;
    }
    Progress()->SetIceTimerBooster(IceBoosters() - 1);
    PauseTimer();
}

void VLNGameController::RevealUsingJoker(bool asTip) {
    // The tile is looked up before anything is spent: a press that cannot reveal costs nothing.
    GameObject* first = nullptr;
    GameObject* second = nullptr;
    // Refuses during a slide, after the end, while the clock is stopped and once the word is
    // solved.
    if (!isSwapping && !isGameOver && timeRunning && jokerService.currentWord) {
        first = jokerService.FindJokerObject(lettersGrid);
        std::vector<GameObject*> tiles = GridTiles(lettersGrid);
        // `first` is the tile to bring in and `second` the one now standing at the joker index; a
        // negative index counts as 0.
        const auto at = static_cast<std::size_t>(std::max(jokerService.GetJokerIndex(), 0));
        if (first && at < tiles.size()) second = tiles[at];
    }
    if (first && second) {
        // Tips are free; a booster is taken only for the player's own request, and only once both
        // tiles are known.
        if (!asTip && Progress()) Progress()->SetHandBooster(HandBoosters() - 1);
        isSwapping = true;
        // From here SelectLetter ignores the tile, so the player cannot move a revealed letter
        // away again.
        if (auto* letter = first->GetComponent<KRO_Letter>()) letter->isHintLetter = true;
        letterCurrent = first;
        if (platform::Label* label = TileLabel(first)) label->color = {0, REVEALED_GREEN, 1, 1};
        PlayClip(first, "LetterIdle");
        PlayClip(second, "LetterIdle");
        // Advanced after `second` was looked up, so this reveal uses the old place and the next
        // one the place after it.
        jokerService.IncreaseJokerIndex();
        if (auto* letter = first->GetComponent<KRO_Letter>()) letter->ShowHand();
        StartRoutine(SwapLetters(first, second->position(), second, first->position()));
    }
    // Reached whether or not a letter was revealed.
    ShowVideoGiftIfNeccessary();
}

platform::Routine VLNGameController::Reveal2Times() {
    co_await platform::WaitForSeconds(0.5f);
    RevealUsingJoker(true);
    // The pause has to outlast the slide of the previous reveal, as isSwapping makes
    // RevealUsingJoker drop a request that comes too early.
    co_await platform::WaitForSeconds(1.0f);
    RevealUsingJoker(true);
}

platform::Routine VLNGameController::Reveal3Times() {
    // The waits add up, so the three reveals come 0.5, 1.5 and 3 s after the start.
    co_await platform::WaitForSeconds(0.5f);
    RevealUsingJoker(true);
    co_await platform::WaitForSeconds(1.0f);
    RevealUsingJoker(true);
    co_await platform::WaitForSeconds(1.5f);
    RevealUsingJoker(true);
}

// ---- helpers ----------------------------------------------------------------------------------

std::size_t VLNGameController::WordSlots() const {
    // A null list counts as no words, so callers need no test of their own before comparing an
    // index.
    return wordsWithHints ? wordsWithHints->size() : 0;
}

void VLNGameController::PlaySound(const platform::AudioClipRef& clip) {
    // A missing source or clip just means silence, so scenes may leave sounds unset.
    if (!soundSource || !clip) return;
    if (auto* audio = soundSource->GetComponent<platform::AudioSource>()) audio->PlayOneShot(clip);
}

void VLNGameController::ForgetTile(const GameObject* tile) {
    // The tile is only compared by address here, not read.
    if (letterCurrent == tile) letterCurrent = nullptr;
    if (buttonBeforePause == tile) buttonBeforePause = nullptr;
}

float VLNGameController::CorrectWait() const {
    // The length is taken from letterDefault rather than from a tile on the board, so it can be
    // read even when the grid is empty.
    auto* animation = letterDefault ? letterDefault->GetComponent<platform::Animation>() : nullptr;
    if (!animation) return DEFAULT_CLIP_WAIT;
    return animation->GetClipLength("LetterCorrect").value_or(DEFAULT_CLIP_WAIT);
}

}  // namespace Velunor
