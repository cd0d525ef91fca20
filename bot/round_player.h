#pragma once
// A player-like bot for the word round: it opens a stage the way the menus do and solves each
// word by tapping tiles through the host's pointer path, as a player's finger would. It reads
// what a player sees (the tiles, the selection, the end screens) and knows the answer, but never
// changes the round's state itself. GameFlowPlayer takes it through the whole game, from the
// loading screen through the menus and from one stage to the next.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class GameObject;
class HeadlessHost;
}  // namespace platform

namespace Velunor {

class VLNGameController;

struct WordReport {
    std::string word;
    std::vector<std::string> pieces;
    std::vector<std::pair<int, int>> swaps;  // grid positions, counted from 1
    bool solved = false;
};

struct RoundOutcome {
    bool victory = false;
    float score = 0;
    float medals = 0;
    int unlockedLevel = 0;
    int wordsSolved = 0;
    std::uint64_t frames = 0;
    double gameSeconds = 0;
};

// Chooses the language, sets up the app context and the progress store as the loading screen
// does, loads the stage's words as the menus do and opens the game scene. False, with the reason
// in `error`, when the stage has no words.
bool OpenStage(platform::HeadlessHost& host, bool khmer, int level, std::string* error);

class RoundPlayer {
  public:
    explicit RoundPlayer(platform::HeadlessHost& host);

    // The bot's pace: seconds of the game's clock it waits before every tap (0: taps at once).
    // It chooses what to tap after the wait, on the board as it is then.
    void SetThinkSeconds(float seconds) { thinkSeconds_ = seconds; }

    // The round of the loaded scene (null before a game scene is open).
    VLNGameController* controller() const;

    // Taps the start panel away. False when there is none to tap.
    bool TapStart();
    // Runs frames until a word can be played or the round has ended; false on time-out.
    bool WaitForWord(float maxSeconds = 60);
    // Solves the word on the board by swaps (gives up when the round ends).
    WordReport SolveWord();
    // Plays until the round ends and its end screen is shown.
    RoundOutcome PlayToEnd(const std::function<void(const WordReport&)>& onWord = {});

    // Taps a tile (or any object); false when it is not there to be tapped.
    bool Tap(platform::GameObject* object);

  private:
    bool BoardReady() const;
    void RunFrames(int frames);
    // Waits the bot's pace once before a tap; true when it waited, so the tap is chosen again.
    bool Think();

    platform::HeadlessHost& host_;
    std::uint64_t startFrame_ = 0;
    float thinkSeconds_ = 0;
    bool thought_ = false;
};

// Plays the whole game from its first scene the way a player goes through it, always by tapping
// what is on screen: the language panel, the start menu (in Khmer the level map's button of the
// unlocked level), the round itself with a RoundPlayer, then "next level" after a victory (or
// "replay" after a game over, or when the last level offers no next one), and at the end the
// menu button and the back key twice. It sits through interstitials as a player does.
//
// Every step returns false when it cannot go on: with the reason in error(), or with quit() set
// when the app was asked to close, which ends a run cleanly.
class GameFlowPlayer {
  public:
    GameFlowPlayer(platform::HeadlessHost& host, bool khmer);

    // Seconds of the game's clock waited before every tap, in the menus and in the rounds.
    void SetThinkSeconds(float seconds) { thinkSeconds_ = seconds; }

    // Registers the menu and game scenes and opens the first scene.
    bool StartApp();
    // Waits for the language panel, taps this player's language and waits for its start menu.
    bool ChooseLanguage();
    // In the start menu: the login button, `name` typed into the name entry, OK. A player
    // logged in already stays who it is (nothing is tapped).
    bool LogIn(const std::string& name);
    // From the start menu to the round of the unlocked level, once its start panel shows.
    bool OpenUnlockedStage();
    // Taps the round's start panel away and plays the round until its end screen shows.
    RoundOutcome PlayStage(const std::function<void(const WordReport&)>& onWord = {});
    // From the end screen to the next round's start panel.
    bool GoOn();
    // From the end screen to the start menu, then the back key twice.
    bool Quit();

    bool quit() const;
    const std::string& error() const { return error_; }

  private:
    bool Fail(const std::string& why);
    bool WaitFor(const std::function<bool()>& condition, float maxSeconds, const std::string& what);
    bool TapButton(const std::string& path);
    bool WaitForRound();
    bool WaitForMenu();
    platform::GameObject* LevelButtonToPlay() const;
    bool BringIntoView(platform::GameObject* button);
    void Swipe(float dx);
    void SitThroughAd();
    platform::GameObject* EndScreen() const;

    platform::HeadlessHost& host_;
    bool khmer_;
    float thinkSeconds_ = 0;
    std::string error_;
};

}  // namespace Velunor
