#include "round/game_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "ads/ad_manager.h"
#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/random.h"
#include "platform/net/reachability.h"
#include "platform/services/native_toasts_helper.h"
#include "platform/store/player_prefs.h"
#include "platform/text/legacy_khmer.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"
#include "round/countdown.h"
#include "round/letter.h"
#include "round/tile_cutting.h"

namespace Velunor {

using platform::GameObject;
using Types::WordWithHints;

namespace {

// End-screen texts, in the legacy Khmer display font's code like the words.
constexpr const char* KM_GAME_OVER_SCORE = "Bin\u00DE\u00FA ";
constexpr const char* KM_VICTORY = "TYl)anBanmassMrab;kMritTI";
constexpr const char* EN_VICTORY = "YOU GOT GOLDEN MEDAL FOR STAGE ";

// Toasts are ordinary Unicode Khmer in both games.
constexpr const char* TOAST_NO_NETWORK = "វីដេអូមិនទាន់រួចរាល់ទេ សូមពិនិត្យឬភ្ជាប់ Internet";
constexpr const char* TOAST_NO_VIDEO = "វីដេអូមិនទាន់រួចរាល់ទេ សូមព្យាយាមនៅពេលក្រោយ";
constexpr const char* TOAST_REWARDED = "អ្នកទទួលបានរង្វាន់ហើយ";
constexpr const char* TOAST_VIDEO_FAILED = "សូមអធ្យាស្រ័យមានបញ្ហាមិនប្រក្រតីកើតឡើង។";

constexpr int SWAP_STEPS = 20;
constexpr float SWAP_SPEED = 10;
constexpr float DEFAULT_CLIP_WAIT = 0.5f;
constexpr int BOOSTERS_PER_VIDEO = 3;
// Words of this many pieces or more get free reveals at their start.
constexpr std::size_t TWO_REVEALS_FROM = 6;
constexpr std::size_t THREE_REVEALS_FROM = 8;

void SetShown(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetShown(platform::Component* component, bool shown) {
    if (component) component->gameObject()->SetActive(shown);
}

bool IsShown(const GameObject* object) {
    return object && object->activeInHierarchy();
}

template <class T>
T* FindComponent(std::string_view path) {
    GameObject* o = GameObject::Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

void PlayClip(const GameObject* object, std::string_view clip) {
    if (!object) return;
    if (auto* animation = object->GetComponent<platform::Animation>()) animation->Play(clip);
}

void PlayFirstClip(const GameObject* object) {
    if (!object) return;
    if (auto* animation = object->GetComponent<platform::Animation>()) animation->Play();
}

// An element of a screen, looked for anywhere below it.
GameObject* FindBelow(GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    if (GameObject* direct = root->FindChild(path)) return direct;
    for (GameObject* child : root->Children())
        if (GameObject* found = FindBelow(child, path)) return found;
    return nullptr;
}

// A number as the game writes it: whole values without a fraction ("12", not "12.0").
std::string DecimalText(float value) {
    if (std::isfinite(value) && std::fabs(value) < 1e9f && value == std::trunc(value))
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

// Nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4), whatever the
// floating-point rounding mode is.
long long RoundHalfEven(float value) {
    if (!std::isfinite(value)) return 0;
    const double v = value;
    double whole = std::floor(v);
    const double fraction = v - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    return static_cast<long long>(whole);
}

bool IsLiveObject(const GameObject* object) {
    platform::Engine* engine = platform::Engine::Current();
    if (!object || !engine) return false;
    for (GameObject* o : engine->AllObjects())
        if (o == object) return !o->isDestroyed();
    return false;
}

KRO_SharedGameData* Progress() {
    return KRO_SharedGameData::sharedGameData;
}
int HandBoosters() {
    return Progress() ? Progress()->HandBooster() : 0;
}
int IceBoosters() {
    return Progress() ? Progress()->IceTimerBooster() : 0;
}

bool IsVideoLoaded() {
    return AdManager::instance && AdManager::instance->IsVideoLoaded();
}

void ShowInterstitial() {
    if (AdManager::instance) AdManager::instance->ShowIntersitial();
}

void BindClick(std::string_view name, std::function<void()> action) {
    if (auto* button = FindComponent<platform::Button>(name))
        button->onClick.Subscribe(std::move(action));
}

// The Unicode each Khmer tile shows: its slice of the word's reading. A word whose tiles cut a
// syllable apart (the level tools never ship one) still plays: each tile then shows its own
// reading, the closest the tile can come.
std::vector<std::string> KhmerTileTexts(const std::string& word,
                                        const std::vector<std::string>& pieces) {
    std::string why;
    if (auto slices = PiecesUnicode(word, pieces, &why)) return std::move(*slices);
    platform::Debug::Log("VLNGameController: the tiles of \"" + word +
                         "\" cannot show their word's Unicode: " + why);
    std::vector<std::string> own;
    own.reserve(pieces.size());
    for (const std::string& piece : pieces)
        own.push_back(platform::text::LegacyKhmerToUnicode(piece));
    return own;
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
        Pause(false);
    }
}

void VLNGameController::OnEnable() {
    rewardToken_ = AdManager::OnGiveRewarded.Subscribe([this] { OnGiveRewarded(); });
    failedToken_ = AdManager::OnVideoFailed.Subscribe([this] { OnVideoFailed(); });
    // A video closed without a reward has still answered the player's request.
    completeToken_ = AdManager::OnVideoComplete.Subscribe([this] { videoAsked_ = false; });
}

void VLNGameController::OnDisable() {
    // The pause menu deactivates the round: a reward must not land while it is open.
    AdManager::OnGiveRewarded.Unsubscribe(rewardToken_);
    AdManager::OnVideoFailed.Unsubscribe(failedToken_);
    AdManager::OnVideoComplete.Unsubscribe(completeToken_);
}

void VLNGameController::Start() {
    GameSystem* context = GameSystem::Instance();
    const bool khmer = KRO_Locale::IsKm();

    StartRoutine(Rotating(starBurst, 10));

    videoGiftIsOver = false;
    indexRunner = 0;

    BindClick("ButtonAnswer", [this] { ShowAnswer(); });
    BindClick("ButtonPauseTimer", [this] { UseIceTimerBooster(); });
    BindClick("ButtonJoker", [this] { UseHandBooster(); });

    platform::Input::SetMultiTouchEnabled(false);
    eventSystem = platform::EventSystem::current();

    SetShown(gameOverCanvas, false);
    SetShown(victoryCanvas, false);
    SetShown(pauseCanvas, false);

    scoreText = FindComponent<platform::Label>("ScoreText");
    UpdateScore();

    levelText = FindComponent<platform::Label>("LevelText");
    if (levelText) {
        const std::string stage = std::to_string(context->currentLevel);
        levelText->SetText(khmer ? levelNamePrefix + GameSystem::GetStringNumberAsUnicode(stage)
                                 : levelNamePrefix + "\n" + stage);
    }

    lettersGrid = GameObject::Find("LettersGrid");
    letterDefault = GameObject::Find("LettersGrid/Letter");
    if (!lettersGrid || !letterDefault) {
        platform::Debug::Log(
            "VLNGameController: the scene has no \"LettersGrid\" with a \"Letter\" template; the "
            "round cannot start");
        return;
    }
    // The template leaves the grid so that it is never counted, shown or mixed as a tile.
    platform::Vec3 templateAt = letterDefault->position();
    letterDefault->SetParent(lettersGrid->parent());
    letterDefault->SetPosition(templateAt);
    letterDefault->SetActive(false);

    if (Progress()) highScore = Progress()->highScore;

    if (GameObject* icon = GameObject::Find("TimerIcon")) {
        timerIcon = icon;
        timerBar = FindComponent<platform::Image>("TimerIcon/Bar");
        timerText = FindComponent<platform::Label>("TimerIcon/Text");
        timeBonusText = FindComponent<platform::Label>("TimeBonusText");
        SetShown(timeBonusText, false);
        imageIceCover = FindComponent<platform::Image>("TimerIcon/ImageIceCover");
        SetShown(imageIceCover, false);
    }

    if (GameObject::Find("MedalIcon"))
        if (auto* medals = FindComponent<platform::Label>("MedalIcon/Text"))
            medals->SetText(DecimalText(Progress() ? Progress()->totalMedal : 0));

    cursor = GameObject::Find("Cursor");
    SetShown(cursor, false);
    textHintObject = FindComponent<platform::Label>("TextHint");
    SetShown(textHintObject, false);
    imageHintObject = FindComponent<platform::Image>("ImageHint");
    SetShown(imageHintObject, false);

    buttonHint = FindComponent<platform::Button>("ButtonHint");
    if (buttonHint && (textHintObject || imageHintObject))
        buttonHint->onClick.Subscribe([this] { ShowHint(); });

    soundSource = GameObject::FindWithTag(soundSourceTag);
    auto* audio = soundSource ? soundSource->GetComponent<platform::AudioSource>() : nullptr;
    if (!audio) {
        platform::Debug::Log("VLNGameController: no object tagged \"" + soundSourceTag +
                             "\" with an audio source; the round cannot start");
        soundSource = nullptr;
        return;
    }
    audio->SetVolume(platform::PlayerPrefs::GetFloat("SoundVolume", audio->volume()));

    for (GameObject* placeholder : lettersGrid->Children()) placeholder->SetActive(false);

    if (WordSlots() > 0) {
        longestWordLength = 9;
        if (randomizeList) ShuffleWords(*wordsWithHints);
        const int length = kroStringService->GetLength((*wordsWithHints)[0].word);
        time = countdown::OpeningSeconds(khmer, length, time);
        timeLeft = time;
        timeBonusPerLevel = countdown::OpeningLevelBonusSeconds(length);
        StartRoutine(UpdateLevel());
    }

    ShowVideoGiftIfNeccessary();
}

void VLNGameController::Update() {
    if (isGameOver) {
        if (platform::Input::GetButtonDown(confirmButton)) Restart();
        if (platform::Input::GetButtonDown(pauseButton)) MainMenu();
        return;
    }
    UpdateCursor();
    RunCountdown();
    CheckPauseKey();
}

void VLNGameController::Restart() {
    indexRunner = 0;
    // A scene opens with time running; the new round pauses itself behind its start panel.
    platform::Time::SetTimeScale(1);
    platform::SceneManager::LoadScene(platform::SceneManager::GetActiveScene().name);
}

void VLNGameController::MainMenu() {
    platform::Time::SetTimeScale(1);
    platform::SceneManager::LoadScene(mainMenuLevelName);
}

// ---- word layout ------------------------------------------------------------------------------

void VLNGameController::ShuffleWords(std::vector<WordWithHints>& words) {
    const int n = static_cast<int>(words.size());
    for (int i = 0; i < n; ++i) {
        int j = platform::Random::Range(i, n);
        std::swap(words[static_cast<std::size_t>(i)], words[static_cast<std::size_t>(j)]);
    }
}

platform::Routine VLNGameController::UpdateLevel() {
    const bool khmer = KRO_Locale::IsKm();
    ShowVideoGiftIfNeccessary();
    SetShown(imageHintObject, false);
    SetShown(textHintObject, false);
    SetShown(buttonHint, false);

    bool wordFound = false;
    if (indexRunner >= 0 && static_cast<std::size_t>(indexRunner) < WordSlots()) {
        wordFound = true;
        index = indexRunner;
        indexRunner += 1;
        const WordWithHints slot = (*wordsWithHints)[static_cast<std::size_t>(index)];
        const std::string& w = slot.word;

        const int length = khmer ? kroStringService->GetLength(w) : CharacterCount(w);
        timeBonusPerLevel = countdown::LevelBonusSeconds(length);

        // A word that brings time of its own (every later Khmer word) resets the bar: it then
        // measures what is on the clock for this word.
        const float arrival = countdown::WordArrivalSeconds(khmer, index, length);
        if (arrival > 0 && !isGameOver) {
            timeLeft += arrival;
            time = timeLeft;
        }

        if (textHintObject) {
            textHintObject->SetText(w);
            ShowHint();
        }

        currentAnswer = w;
        jokerService.currentWord.emplace();
        jokerService.ResetJokerIndex();

        std::vector<std::string> cut = CutWord(w, khmer, khmer_characters);
        // A Khmer tile also shows its slice of the word's Unicode; an English tile its letter.
        const std::vector<std::string> shown =
            khmer ? KhmerTileTexts(w, cut) : std::vector<std::string>();
        for (std::size_t k = 0; k < cut.size(); ++k) {
            GameObject* tile = GameObject::Instantiate(*letterDefault, lettersGrid);
            tile->SetPosition(letterDefault->position());
            tile->transform().localScale = letterDefault->transform().localScale;
            tile->SetActive(true);
            if (platform::Label* label = TileLabel(tile)) {
                label->SetText(cut[k]);
                label->displayText = khmer ? shown[k] : std::string();
            }
            jokerService.currentWord->push_back(std::move(cut[k]));
        }

        currentWord = w;

        if (textHintObject) {
            if (slot.textHint.empty()) {
                SetShown(textHintObject, false);
            } else {
                if (showHintAtStart) SetShown(textHintObject, true);
                textHintObject->SetText(slot.textHint);
            }
        }

        if (imageHintObject) {
            if (slot.imageHint) {
                if (showHintAtStart)
                    SetShown(imageHintObject, true);
                else
                    SetShown(buttonHint, true);
                imageHintObject->sprite = slot.imageHint;
            } else {
                SetShown(imageHintObject, false);
            }
        }

        // Mixing: every tile in turn jumps to the front or the back.
        const std::size_t tileCount = GridTiles(lettersGrid).size();
        for (std::size_t p = 0; p < tileCount; ++p) {
            GameObject* tile = GridTiles(lettersGrid)[p];
            if (platform::Random::Value() > 0.5f)
                tile->SetAsFirstSibling();
            else
                tile->SetAsLastSibling();
        }

        // A word that the mixing left spelled would be solved without a move.
        std::vector<GameObject*> tiles = GridTiles(lettersGrid);
        if (!tiles.empty() && JoinedBoard() == currentWord) tiles.front()->SetAsLastSibling();

        timeRunning = true;
        const std::size_t pieces = jokerService.currentWord->size();
        if (pieces >= THREE_REVEALS_FROM)
            StartRoutine(Reveal3Times());
        else if (pieces >= TWO_REVEALS_FROM)
            StartRoutine(Reveal2Times());
    }

    co_await platform::WaitForSeconds(SpawnWait());

    for (GameObject* tile : GridTiles(lettersGrid))
        if (auto* button = tile->GetComponent<platform::Button>()) {
            button->interactable = true;
            button->SetEnabled(true);
        }

    if (!wordFound) {
        if (CharacterCount(currentWord) >= longestWordLength || wordsCount == 1) {
            timeRunning = false;
            StartRoutine(Victory(0.5f));
        } else {
            wordsCount = 1;
            StartRoutine(LevelUp(0.2f));
        }
        co_return;
    }

    // A word of a single piece cannot be changed by any swap, so the player could never solve it
    // and the round would end on the countdown: it counts as solved once it has appeared.
    std::vector<GameObject*> tiles = GridTiles(lettersGrid);
    if (tiles.size() == 1 && jokerService.currentWord && !isSwapping && !isGameOver &&
        JoinedBoard() == currentWord)
        StartRoutine(CheckWord());
}

// ---- taps and swaps ---------------------------------------------------------------------------

void VLNGameController::SelectLetter(GameObject* source) {
    if (!source) return;
    auto* letter = source->GetComponent<KRO_Letter>();
    if ((letter && letter->isHintLetter) || isSwapping || isGameOver) return;

    if (!letterCurrent) {
        letterCurrent = source;
        PlayClip(source, "LetterSelect");
    } else if (source == letterCurrent) {
        PlayClip(source, "LetterIdle");
        letterCurrent = nullptr;
    } else {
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
    auto stepToward = [](GameObject* tile, const platform::Vec3& target, float f) {
        platform::Vec3 p = tile->position();
        tile->SetPosition({p.x + (target.x - p.x) * f, p.y + (target.y - p.y) * f, target.z});
    };
    int iterations = SWAP_STEPS;
    do {
        co_await platform::WaitForFixedUpdate();
        const float f = platform::Clamp01(SWAP_SPEED * platform::Time::DeltaTime());
        stepToward(firstLetter, firstTarget, f);
        stepToward(secondLetter, secondTarget, f);
    } while (--iterations > 0);

    if (auto* letter = firstLetter->GetComponent<KRO_Letter>()) letter->HideHand();
    firstLetter->SetPosition(firstTarget);
    secondLetter->SetPosition(secondTarget);

    // The two tiles exchange their places in the grid; every other tile keeps its place.
    const int firstIndex = firstLetter->GetSiblingIndex();
    const int secondIndex = secondLetter->GetSiblingIndex();
    if (firstIndex != secondIndex) {
        firstLetter->SetSiblingIndex(secondIndex);
        secondLetter->SetSiblingIndex(firstIndex);
    }

    letterCurrent = nullptr;
    isSwapping = false;
    StartRoutine(CheckWord());
}

void VLNGameController::UpdateCursor() {
    if (!cursor) return;
    using platform::Input;
    if (Input::GetAxis("Horizontal") != 0 || Input::GetAxis("Vertical") != 0)
        cursor->SetActive(true);
    if (Input::GetAxisRaw("Mouse X") != 0 || Input::GetAxisRaw("Mouse Y") != 0 ||
        Input::GetMouseButtonDown(0) || Input::touchCount() > 0)
        cursor->SetActive(false);
    if (eventSystem)
        if (GameObject* selected = eventSystem->currentSelectedGameObject())
            cursor->SetPosition(selected->position());
}

// ---- word check, score and progression --------------------------------------------------------

std::string VLNGameController::JoinedBoard() const {
    std::string joined;
    for (GameObject* tile : GridTiles(lettersGrid)) {
        if (!tile->activeInHierarchy()) continue;
        std::string text = TileText(tile);
        joined += text.empty() ? std::string(" ") : text;
    }
    return joined;
}

platform::Routine VLNGameController::CheckWord() {
    if (JoinedBoard() != currentWord) co_return;

    jokerService.currentWord.reset();
    if (static_cast<long long>(wordIndex) < static_cast<long long>(WordSlots())) {
        wordIndex += 1;
        UpdateScore();
        if (scoreText) PlayFirstClip(scoreText->gameObject());
    }
    for (GameObject* tile : GridTiles(lettersGrid)) {
        if (!tile->activeInHierarchy()) continue;
        PlayClip(tile, "LetterCorrect");
        if (auto* button = tile->GetComponent<platform::Button>()) button->interactable = false;
    }
    ChangeScore(hintBonusLossCount * bonusPerLevel * static_cast<float>(currentLevel));
    hintBonusLossCount = 1;
    PlaySound(soundCorrect);

    co_await platform::WaitForSeconds(CorrectWait());

    for (GameObject* tile : GridTiles(lettersGrid)) {
        ForgetTile(tile);
        GameObject::Destroy(tile);
    }
    wordsCount += 1;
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
    if (scoreText) scoreText->SetText(std::to_string(wordIndex));
}

platform::Routine VLNGameController::LevelUp(float delay) {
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

    currentLevel += 1;
    StartRoutine(UpdateLevel());
    PlaySound(soundLevelUp);
}

platform::Routine VLNGameController::GameOver(float delay) {
    isGameOver = true;
    co_await platform::WaitForSeconds(delay);
    if (!gameOverCanvas) co_return;

    gameOverCanvas->SetActive(true);
    if (KRO_Locale::IsKm())
        if (GameObject* text = FindBelow(gameOverCanvas, "ScoreTexts/TextScore"))
            if (auto* label = text->GetComponent<platform::Label>())
                label->SetText(KM_GAME_OVER_SCORE + DecimalText(score));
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
    if (progress && context->currentLevel == progress->levelUnlockIndex) {
        progress->levelUnlockIndex += 1;
        progress->totalMedal += 1;
    }
    PlaySound(soundVictory);
    if (progress) {
        progress->highScore = highScore;
        progress->SaveData();
    }
    ShowInterstitial();
}

// ---- countdown, pause -------------------------------------------------------------------------

void VLNGameController::RunCountdown() {
    if (timeLeft > 0 && timeRunning) {
        const float dt = platform::Time::DeltaTime();
        if (boosterPauseTimerCounter > 0) {
            boosterPauseTimerCounter -= dt;
            if (boosterPauseTimerCounter <= 0) ResumeTimer();
        } else {
            timeLeft -= dt;
        }
    }
    UpdateTime();
}

void VLNGameController::UpdateTime() {
    if (!timerIcon) return;
    if (timerBar)
        timerBar->SetFillAmount(time > 0 ? timeLeft / time : (timeLeft > 0 ? 1.0f : 0.0f));
    if (timerText) timerText->SetText(std::to_string(RoundHalfEven(timeLeft)));
    if (timeLeft <= 0) {
        StartRoutine(GameOver(0.5f));
        PlayFirstClip(timerIcon);
        PlaySound(soundTimeUp);
    }
}

void VLNGameController::CheckPauseKey() {
    if (!platform::Input::GetButtonDown(pauseButton)) return;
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
    if (eventSystem)
        eventSystem->SetSelectedGameObject(IsLiveObject(buttonBeforePause) ? buttonBeforePause
                                                                           : nullptr);
}

void VLNGameController::PauseTimer() {
    ShowVideoGiftIfNeccessary();
    boosterPauseTimerCounter = ICE_FREEZE_SECONDS;
    SetShown(imageIceCover, true);
}

void VLNGameController::ResumeTimer() {
    boosterPauseTimerCounter = 0;
    PlaySound(soundIceBreak);
    PlayFirstClip(timerIcon);
    if (iceExplostionPrefabs) {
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
    for (;;) {
        const float dt = platform::Time::DeltaTime();
        trans->transform().rotationZ -= speed * dt;
        alpha += direction * dt;
        if (picture) picture->color.a = alpha;
        scale += direction * dt * 0.02f;
        trans->transform().localScale = {scale, scale, scale};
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
    hintBonusLossCount = hintBonusLoss;
    SetShown(textHintObject, true);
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
    if (!isSwapping && !isGameOver && timeRunning && jokerService.currentWord) {
        first = jokerService.FindJokerObject(lettersGrid);
        std::vector<GameObject*> tiles = GridTiles(lettersGrid);
        const auto at = static_cast<std::size_t>(std::max(jokerService.GetJokerIndex(), 0));
        if (first && at < tiles.size()) second = tiles[at];
    }
    if (first && second) {
        if (!asTip && Progress()) Progress()->SetHandBooster(HandBoosters() - 1);
        isSwapping = true;
        if (auto* letter = first->GetComponent<KRO_Letter>()) letter->isHintLetter = true;
        letterCurrent = first;
        if (platform::Label* label = TileLabel(first)) label->color = {0, REVEALED_GREEN, 1, 1};
        PlayClip(first, "LetterIdle");
        PlayClip(second, "LetterIdle");
        jokerService.IncreaseJokerIndex();
        if (auto* letter = first->GetComponent<KRO_Letter>()) letter->ShowHand();
        StartRoutine(SwapLetters(first, second->position(), second, first->position()));
    }
    ShowVideoGiftIfNeccessary();
}

platform::Routine VLNGameController::Reveal2Times() {
    co_await platform::WaitForSeconds(0.5f);
    RevealUsingJoker(true);
    co_await platform::WaitForSeconds(1.0f);
    RevealUsingJoker(true);
}

platform::Routine VLNGameController::Reveal3Times() {
    co_await platform::WaitForSeconds(0.5f);
    RevealUsingJoker(true);
    co_await platform::WaitForSeconds(1.0f);
    RevealUsingJoker(true);
    co_await platform::WaitForSeconds(1.5f);
    RevealUsingJoker(true);
}

// ---- rewarded videos --------------------------------------------------------------------------

void VLNGameController::ShowVideoGiftIfNeccessary() {
    const int r = platform::Random::Range(2, 7);
    if (IsVideoLoaded() && HandBoosters() <= 0 && IceBoosters() <= 0 && wordIndex > r &&
        !videoGiftIsOver)
        SetShown(videoGiftButton, true);
}

void VLNGameController::ShowVideoCanvasForGift() {
    SetShown(videoGiftButton, false);
    videoGiftIsOver = true;
    OpenVideoPanel(canvasVideoGiftBooster);
}

void VLNGameController::ShowVideoCanvasForIceTimerBooster() {
    OpenVideoPanel(canvasVideoTimerBooster);
}
void VLNGameController::ShowVideoCanvasForHandBooster() {
    OpenVideoPanel(canvasVideoHandBooster);
}

void VLNGameController::OpenVideoPanel(GameObject* panel) {
    SetShown(panel, true);
    // The round stops a moment after the offer opens. A panel already closed again by then
    // (the player said no at once) must not leave the round paused with nothing on screen.
    StartRoutine(WaitBeforeAction(1.0f, [this, panel] {
        if (IsShown(panel)) Pause(false);
    }));
}

void VLNGameController::HideVideoCanvasForGift() {
    videoAsked_ = false;
    SetShown(canvasVideoGiftBooster, false);
    Unpause();
}

void VLNGameController::HideVideoCanvasForIceTimerBooster() {
    videoAsked_ = false;
    SetShown(canvasVideoTimerBooster, false);
    Unpause();
}

void VLNGameController::HideVideoCanvasForHandBooster() {
    videoAsked_ = false;
    SetShown(canvasVideoHandBooster, false);
    Unpause();
}

void VLNGameController::PlayVideoForGift() {
    videoGiftType = VIDEO_GIFT_TYPE::GIFT_ALL_BOOSTER;
    CheckVideoReady();
}

void VLNGameController::PlayVideoFroIceTimerBooster() {
    videoGiftType = VIDEO_GIFT_TYPE::GIFT_ICE_BOOSTER;
    CheckVideoReady();
}

void VLNGameController::PlayVideoForHandBooster() {
    videoGiftType = VIDEO_GIFT_TYPE::GIFT_HAND_BOOSTER;
    CheckVideoReady();
}

void VLNGameController::CheckVideoReady() {
    if (!platform::Network::IsReachable()) {
        NativeToastsHelper::ShowLongToast(TOAST_NO_NETWORK);
        return;
    }
    if (IsVideoLoaded()) {
        videoAsked_ = true;
        AdManager::instance->ShowVideo();
    } else {
        NativeToastsHelper::ShowLongToast(TOAST_NO_VIDEO);
    }
}

void VLNGameController::OnGiveRewarded() {
    videoAsked_ = false;
    KRO_SharedGameData* progress = Progress();
    switch (videoGiftType) {
        case VIDEO_GIFT_TYPE::GIFT_ALL_BOOSTER:
            if (progress) {
                progress->SetIceTimerBooster(progress->IceTimerBooster() + BOOSTERS_PER_VIDEO);
                progress->SetHandBooster(progress->HandBooster() + BOOSTERS_PER_VIDEO);
            }
            HideVideoCanvasForGift();
            break;
        case VIDEO_GIFT_TYPE::GIFT_ICE_BOOSTER:
            if (progress)
                progress->SetIceTimerBooster(progress->IceTimerBooster() + BOOSTERS_PER_VIDEO);
            HideVideoCanvasForIceTimerBooster();
            break;
        case VIDEO_GIFT_TYPE::GIFT_HAND_BOOSTER:
            if (progress) progress->SetHandBooster(progress->HandBooster() + BOOSTERS_PER_VIDEO);
            HideVideoCanvasForHandBooster();
            break;
    }
    StartRoutine(WaitThenShowMessageToast(TOAST_REWARDED));
}

void VLNGameController::OnVideoFailed() {
    // Only the player's own request gets an apology, and only one.
    if (!std::exchange(videoAsked_, false)) return;
    NativeToastsHelper::ShowLongToast(TOAST_VIDEO_FAILED);
}

platform::Routine VLNGameController::WaitThenShowMessageToast(std::string message) {
    co_await platform::WaitForSeconds(0.01f);
    NativeToastsHelper::ShowShortToast(message);
}

// ---- helpers ----------------------------------------------------------------------------------

std::size_t VLNGameController::WordSlots() const {
    return wordsWithHints ? wordsWithHints->size() : 0;
}

void VLNGameController::PlaySound(const platform::AudioClipRef& clip) {
    if (!soundSource || !clip) return;
    if (auto* audio = soundSource->GetComponent<platform::AudioSource>()) audio->PlayOneShot(clip);
}

void VLNGameController::ForgetTile(const GameObject* tile) {
    if (letterCurrent == tile) letterCurrent = nullptr;
    if (buttonBeforePause == tile) buttonBeforePause = nullptr;
}

float VLNGameController::SpawnWait() const {
    auto* animation = letterDefault ? letterDefault->GetComponent<platform::Animation>() : nullptr;
    if (!animation) return DEFAULT_CLIP_WAIT;
    return animation->GetClipLength("LetterSpawn").value_or(DEFAULT_CLIP_WAIT);
}

float VLNGameController::CorrectWait() const {
    auto* animation = letterDefault ? letterDefault->GetComponent<platform::Animation>() : nullptr;
    if (!animation) return DEFAULT_CLIP_WAIT;
    return animation->GetClipLength("LetterCorrect").value_or(DEFAULT_CLIP_WAIT);
}

}  // namespace Velunor
