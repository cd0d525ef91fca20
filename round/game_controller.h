#pragma once
// The word round: one round of a game scene, from the first word to the victory or game-over
// screen. It lays out each word as mixed tiles, takes the player's taps and swaps, checks the
// word, keeps the countdown, score and round levels, and offers hints, reveals, the two boosters
// and rewarded-video refills.
//
// The round level (`currentLevel`, from 1 in every round) is not the stage chosen on the map
// (`GameSystem::currentLevel`).
//
// One class in several files, by job: game_controller.cpp (start-up, taps and swaps, the word
// check and progression, the countdown and pause, help), round_scene_refs.cpp (the scene
// elements found at start), word_layout.cpp (laying out each word), game_controller_videos.cpp
// (the rewarded-video offers). The countdown's budgets are in countdown.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/string_service.h"
#include "core/words.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"
#include "platform/ui/audio.h"
#include "round/joker_service.h"

namespace platform {
class Button;
class EventSystem;
class GameObject;
class Image;
class Label;
}  // namespace platform

namespace Velunor {

// A word list that a word source and the round can share.
using WordArray = std::shared_ptr<std::vector<Types::WordWithHints>>;

class VLNGameController : public platform::Component {
  public:
    // The reward that the next completed rewarded video gives.
    enum class VIDEO_GIFT_TYPE {
        GIFT_HAND_BOOSTER = 0,
        GIFT_ICE_BOOSTER = 1,
        GIFT_ALL_BOOSTER = 2
    };

    VLNGameController();
    ~VLNGameController() override;

    // ---- configuration, set in the scene ----
    platform::GameObject* starBurst = nullptr;
    platform::GameObject* videoGiftButton = nullptr;
    platform::GameObject* iceExplostionPrefabs = nullptr;
    bool randomizeList = true;
    std::int32_t wordsPerLevel = 5;
    float bonusPerLevel = 100;
    float timeBonusPerLevel = 5;
    float time = 10;
    std::string levelNamePrefix = "Level";
    platform::GameObject* startCanvas = nullptr;
    platform::GameObject* pauseCanvas = nullptr;
    platform::GameObject* gameOverCanvas = nullptr;
    platform::GameObject* victoryCanvas = nullptr;
    platform::GameObject* canvasVideoTimerBooster = nullptr;
    platform::GameObject* canvasVideoHandBooster = nullptr;
    platform::GameObject* canvasVideoGiftBooster = nullptr;
    std::string mainMenuLevelName = "CS_StartMenu";
    platform::AudioClipRef soundSelect, soundCorrect, soundSwap, soundTimeUp, soundLevelUp,
        soundGameOver, soundVictory, soundIceBreak;
    std::string soundSourceTag = "Sound";
    std::string confirmButton = "Submit";
    std::string pauseButton = "Cancel";

    // ---- set by a word source while the scene is created ----
    WordArray wordsWithHints;
    std::vector<std::string> khmer_characters;
    // The text measure; a round of its own until a word source hands over the app context's.
    KRO_StringService* kroStringService = nullptr;
    bool showHintAtStart = false;
    float hintBonusLoss = 0.5f;

    // ---- scene elements, found by name when the scene starts ----
    platform::EventSystem* eventSystem = nullptr;
    platform::Label* scoreText = nullptr;
    platform::Label* levelText = nullptr;
    platform::GameObject* lettersGrid = nullptr;
    platform::GameObject* letterDefault = nullptr;
    platform::GameObject* timerIcon = nullptr;
    platform::Image* timerBar = nullptr;
    platform::Label* timerText = nullptr;
    platform::Label* timeBonusText = nullptr;
    platform::Image* imageIceCover = nullptr;
    platform::GameObject* cursor = nullptr;
    platform::Label* textHintObject = nullptr;
    platform::Image* imageHintObject = nullptr;
    platform::Button* buttonHint = nullptr;
    platform::GameObject* soundSource = nullptr;

    // ---- running state ----
    KRO_JokerService jokerService;
    std::int32_t indexRunner = 0;
    std::int32_t index = 0;
    std::int32_t wordIndex = 1;
    platform::GameObject* letterCurrent = nullptr;
    std::string currentWord;
    std::size_t selectedTileIndex = 0;  // the grid place the keys' selection was last on
    bool cursorWanted = false;          // the keys are in use (until the pointer moves)
    std::string currentAnswer;
    std::int32_t longestWordLength = 0;
    std::int32_t wordsCount = 1;
    float timeLeft = 0;
    bool timeRunning = false;
    float boosterPauseTimerCounter = 0;
    float hintBonusLossCount = 1;
    std::int32_t currentLevel = 1;
    float score = 0;
    float highScore = 0;
    bool isGameOver = false;
    bool isPaused = false;
    platform::GameObject* buttonBeforePause = nullptr;
    bool isSwapping = false;
    bool videoGiftIsOver = false;
    VIDEO_GIFT_TYPE videoGiftType = VIDEO_GIFT_TYPE::GIFT_HAND_BOOSTER;

    // ---- operations for the scene's buttons ----
    void SelectLetter(platform::GameObject* source);
    void Pause(bool showMenu);
    void Unpause();
    void PauseTimer();
    void ResumeTimer();
    void ShowHint();
    void ShowAnswer();
    void ShowVideoCanvasForGift();
    void HideVideoCanvasForGift();
    void HideVideoCanvasForIceTimerBooster();
    void HideVideoCanvasForHandBooster();
    void PlayVideoForGift();
    void PlayVideoFroIceTimerBooster();
    void PlayVideoForHandBooster();

    // ---- engine hooks ----
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // Text colour of a tile put in place by a reveal.
    static constexpr float REVEALED_GREEN = 234.0f / 255.0f;

  private:
    void StartFirstWord();
    void Restart();
    void MainMenu();

    // Scene elements, found at start; false when the scene lacks what the round needs.
    void BindHelpButtons();
    bool FindSceneElements();
    void FindTopBar();
    bool FindBoard();
    void FindTimer();
    void ShowMedalCount();
    void FindHints();
    bool FindSoundSource();

    // Word layout.
    platform::Routine UpdateLevel();
    void ShuffleWords(std::vector<Types::WordWithHints>& words);
    void LayOutWord(Types::WordWithHints slot);
    void TakeWordTime(int length);
    void MakeTiles(const std::string& word, bool khmer);
    void ShowSlotHints(const Types::WordWithHints& slot);
    void MixTiles();
    void StartFreeReveals();
    void EnableTiles();
    void SolveSinglePieceWord();
    void FinishWordList();

    // Taps and swaps.
    platform::Routine SwapLetters(platform::GameObject* firstLetter, platform::Vec3 firstTarget,
                                  platform::GameObject* secondLetter, platform::Vec3 secondTarget);
    void UpdateCursor();
    void KeepSelectionOnBoard();

    // Word check, score and progression.
    platform::Routine CheckWord();
    void ChangeScore(float changeValue);
    void UpdateScore();
    platform::Routine LevelUp(float delay);
    platform::Routine GameOver(float delay);
    platform::Routine Victory(float delay);

    // Countdown.
    void RunCountdown();
    void UpdateTime();
    void CheckPauseKey();
    platform::Routine Rotating(platform::GameObject* trans, float speed);
    platform::Routine WaitBeforeAction(float delay, std::function<void()> action);

    // Help.
    void UseHandBooster();
    void UseIceTimerBooster();
    void RevealUsingJoker(bool asTip);
    platform::Routine Reveal2Times();
    platform::Routine Reveal3Times();

    // Rewarded videos.
    void ShowVideoCanvasForIceTimerBooster();
    void ShowVideoCanvasForHandBooster();
    void OpenVideoPanel(platform::GameObject* panel);
    void CloseVideoPanel(platform::GameObject* panel);
    void CheckVideoReady();
    void OnGiveRewarded();
    void OnVideoFailed();
    platform::Routine WaitThenShowMessageToast(std::string message);
    void ShowVideoGiftIfNeccessary();

    // Small helpers.
    std::size_t WordSlots() const;
    void PlaySound(const platform::AudioClipRef& clip);
    void ForgetTile(const platform::GameObject* tile);
    float SpawnWait() const;
    float CorrectWait() const;
    std::string JoinedBoard() const;

    KRO_StringService ownStringService_;
    platform::EventToken rewardToken_;
    platform::EventToken failedToken_;
    platform::EventToken completeToken_;
    // The player asked for a video and its outcome has not come yet. The ad networks also report
    // failures of their background caching, which no one here asked for.
    bool videoAsked_ = false;
};

}  // namespace Velunor
