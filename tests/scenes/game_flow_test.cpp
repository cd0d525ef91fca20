// The whole game as a player goes through it: the loading screen, the language, the start menus
// and the level map, a round, its end screen's buttons and the pause menu, and a restart of the
// app over the same data folder. The levels are small tables written per test.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../round/round_fixture.h"
#include "platform/services/admob_sdk.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/event_system.h"
#include "scenes/menu_scenes.h"
#include "screens/level_map.h"
#include "screens/menu_test_support.h"
#include "screens/sound.h"

using namespace platform;
using menu_tests::ActiveScene;
using menu_tests::SecondsUntil;
using Velunor::GameFlowPlayer;
using Velunor::RoundOutcome;
using Velunor::RoundPlayer;
using Velunor::VLNGameController;

namespace {

// Words of base letters only: one piece per letter, three letters give a 15 s Khmer countdown.
const std::vector<std::string> KHMER_LEVEL_1 = {"kmn", "bcd", "fgh"};
const std::vector<std::string> KHMER_LEVEL_2 = {"jkl", "mnp", "qrs", "tvx"};
const std::vector<std::string> KHMER_LEVEL_3 = {"bdf", "ghj"};
const std::vector<std::string> KHMER_LEVEL_40 = {"klm", "npq"};  // on the map's third page
const std::vector<std::string> KHMER_LEVEL_60 = {"dfg", "hjk"};  // the last level
const std::vector<std::string> KHMER_LEVEL_61 = {"lmq", "rst"};  // one added after it
// Twenty dictionary entries make two English levels of ten (the round plays them upper-case).
const char* const ENGLISH_WORDS[] = {"CAT", "DOG", "COW", "PIG", "HEN", "OWL", "RAT",
                                     "BEE", "ANT", "FOX", "ELK", "YAK", "EMU", "EEL",
                                     "APE", "BAT", "COD", "GNU", "KOI", "RAM"};

// Builds a JSON array of strings: a and b give ["a","b"], and no words give []. Once out is longer
// than its opening bracket a word is already in, so a comma comes first. Nothing is escaped, so
// words must not contain quotes or backslashes.
std::string JsonList(const std::vector<std::string>& words) {
    std::string out = "[";
    for (const std::string& w : words) out += (out.size() > 1 ? ",\"" : "\"") + w + "\"";
    return out + "]";
}

// Runs the real scenes over a temporary data folder that SetUp fills with small level tables.
// StartApp builds a new engine and a GameFlowPlayer to press its buttons; OpenRound goes on from
// there to the round, and PlayRound plays it to its end. The folder outlives each engine, so a
// second StartApp in a test finds the progress the first one stored. The static helpers look into
// whichever engine is alive, so they need a started app.
class GameFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDataPath(data.File("res"));
        ASSERT_TRUE(WriteFileAtomic(data.File("res/characters.txt"), round_testing::BASE_LETTERS));
        ASSERT_TRUE(
            WriteFileAtomic(data.File("res/special_char.txt"), round_testing::NON_COUNTING));
        // The level numbers have gaps: five entries, the last numbered 60. The game goes by that
        // number, not by the count of entries, when it decides which level is the last.
        ASSERT_TRUE(WriteFileAtomic(
            data.File("res/level-data.json"),
            "{\"levels\": [{\"level\": 1, \"words\": " + JsonList(KHMER_LEVEL_1) +
                "}, {\"level\": 2, \"words\": " + JsonList(KHMER_LEVEL_2) +
                "}, {\"level\": 3, \"words\": " + JsonList(KHMER_LEVEL_3) +
                "}, {\"level\": 40, \"words\": " + JsonList(KHMER_LEVEL_40) +
                "}, {\"level\": 60, \"words\": " + JsonList(KHMER_LEVEL_60) + "}]}"));
        // One entry per word, eg0 to eg19, in the order of the array. Level 1 therefore gets the
        // first ten words and level 2 the last ten, which tests compare with ENGLISH_WORDS + 10 to
        // + 20.
        std::string dictionary = "{";
        for (int i = 0; i < 20; ++i)
            dictionary += std::string(i ? "," : "") + "\"eg" + std::to_string(i) +
                          "\": {\"def\": \"an animal\", \"word\": \"" + ENGLISH_WORDS[i] + "\"}";
        ASSERT_TRUE(WriteFileAtomic(data.File("res/DataEn/WordList.json"), dictionary + "}"));
        // The network override, the toasts and the ad simulation live outside the engine, so a new
        // host does not reset them; each test sets them here and TearDown puts the network and ads
        // back.
        Network::SetOverride(true);
        ToastPlugin::ClearShown();
        ResetAdSimulation();
    }
    void TearDown() override {
        // The player was built on the host, so it goes before the host does.
        flow.reset();
        host.reset();
        Network::SetOverride(std::nullopt);
        ResetAdSimulation();
    }

    // A start of the app: a new engine over the same data folder, at the first scene.
    void StartApp(bool khmer) {
        // The old player and engine are gone before the new engine is made, as there may be one
        // engine at a time.
        flow.reset();
        host.reset();
        host = std::make_unique<HeadlessHost>();
        // A fixed seed makes the random choices, such as the shuffled Khmer words, repeat from run
        // to run.
        Random::InitState(5);
        flow = std::make_unique<GameFlowPlayer>(*host, khmer);
        ASSERT_TRUE(flow->StartApp());
    }
    // From the first scene to the round of the unlocked level, through the buttons.
    void OpenRound(bool khmer) {
        StartApp(khmer);
        ASSERT_TRUE(flow->ChooseLanguage()) << flow->error();
        ASSERT_TRUE(flow->OpenUnlockedStage()) << flow->error();
    }
    // Returns a value, so it checks with EXPECT: gtest's ASSERT macros can be used only in
    // functions returning void. The caller gets the outcome even after an error and has to check
    // victory itself.
    RoundOutcome PlayRound() {
        RoundOutcome outcome = flow->PlayStage();
        EXPECT_EQ(flow->error(), "");
        return outcome;
    }
    // Searches inactive objects too, because the pause menu switches the round object off. Null
    // when the current scene has no round.
    static VLNGameController* Round() {
        GameObject* o = GameObject::FindIncludingInactive("GameController");
        return o ? o->GetComponent<VLNGameController>() : nullptr;
    }
    // The words the round on screen is playing, or an empty list when there is none. They can
    // differ from ContextWords while a scene change is pending.
    static std::vector<std::string> RoundWords() {
        std::vector<std::string> words;
        if (VLNGameController* round = Round())
            for (const auto& w : *round->wordsWithHints) words.push_back(w.word);
        return words;
    }
    // Khmer rounds shuffle their words: compare what is played, not the order.
    static std::vector<std::string> Sorted(std::vector<std::string> words) {
        std::sort(words.begin(), words.end());
        return words;
    }
    // The words held ready for the next round to load. The game system must exist: it does not
    // while the loading screen waits for a language.
    static std::vector<std::string> ContextWords() {
        std::vector<std::string> words;
        for (const auto& w : GameSystem::instance->wordsWithHints) words.push_back(w.word);
        return words;
    }
    // A label that is not found gives a text naming its path, so the failed comparison says what
    // was looked for instead of crashing on null.
    static std::string Text(const std::string& path) {
        GameObject* o = GameObject::FindIncludingInactive(path);
        auto* label = o ? o->GetComponent<Label>() : nullptr;
        return label ? label->text() : "<no label " + path + ">";
    }
    static bool Shown(const std::string& path) { return GameObject::Find(path) != nullptr; }
    // Counts every click since the host was made, so tests take the number before a tap and
    // compare the difference.
    int Clicks() const {
        int n = 0;
        for (const std::string& clip : host->OneShotClips()) n += clip == "Click";
        return n;
    }

    // Members are destroyed in reverse order: the player, then the engine, and the data folder
    // last, after everything that uses it.
    testing_support::TempDataFolder data;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<GameFlowPlayer> flow;
};

TEST_F(GameFlowTest, FirstStartThroughTheLevelMapToTheNextLevel) {
    StartApp(true);
    // The result is empty if the panel does not come within 5 seconds, hence the ASSERT before it
    // is read.
    auto panel = SecondsUntil(
        *host, [] { return Shown("LanguagePanel"); }, 5);
    ASSERT_TRUE(panel);
    EXPECT_NEAR(*panel, 0.4 * 6, 0.05);  // after the first row of five dots

    ASSERT_TRUE(host->Tap("LanguagePanel/KhmerButton"));
    ASSERT_TRUE(host->RunUntil([] { return ActiveScene() == START_MENU_SCENE_KM; }, 1));
    // A frame runs after each change of scene or menu before the next tap, so that the new buttons
    // are up.
    host->RunFrames(1);
    ASSERT_TRUE(host->Tap("CanvasMenu/PlayButton"));
    host->RunFrames(1);
    ASSERT_TRUE(Shown("CanvasLevel"));
    ASSERT_TRUE(host->Tap("Level1"));
    // The tap on the level already puts its words into the context; the game scene opens after
    // that.
    EXPECT_EQ(ContextWords(), KHMER_LEVEL_1);
    ASSERT_TRUE(host->RunUntil([] { return ActiveScene() == GAME_SCENE_KM; }, 1));

    RoundOutcome won = PlayRound();
    ASSERT_TRUE(won.victory);
    // The first win of level 1 unlocks level 2 and earns one medal.
    EXPECT_EQ(won.unlockedLevel, 2);
    EXPECT_FLOAT_EQ(won.medals, 1);
    for (const char* button : {"ButtonNext", "ButtonReplay", "ButtonMenu"})
        EXPECT_TRUE(Shown(std::string("VictoryCanvas/") + button)) << button;

    const int clicks = Clicks();
    ASSERT_TRUE(host->Tap("VictoryCanvas/ButtonNext"));
    EXPECT_EQ(Clicks(), clicks + 1);
    // The next level's words are in the context at the press, before the scene goes.
    EXPECT_EQ(GameSystem::instance->currentLevel, 2);
    EXPECT_EQ(ContextWords(), KHMER_LEVEL_2);
    EXPECT_TRUE(Shown("VictoryCanvas"));
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_1));
    // A second tap while the scene changes does not count the level on again.
    host->Tap("VictoryCanvas/ButtonNext");
    EXPECT_EQ(GameSystem::instance->currentLevel, 2);
    EXPECT_EQ(Clicks(), clicks + 1);

    // The scene has the same name before and after, so the start button's return is what shows the
    // reload. No time passed between the two taps, so the 0.3 s count from the first one.
    auto reloaded = SecondsUntil(
        *host, [] { return Shown("StartCanvas/ButtonStart"); }, 2);
    ASSERT_TRUE(reloaded);
    EXPECT_NEAR(*reloaded, 0.3, 0.05);
    EXPECT_EQ(ActiveScene(), GAME_SCENE_KM);
    host->RunFrames(1);
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_2));
    EXPECT_EQ(Text("LevelText"), "កម្រិត ២");
    EXPECT_TRUE(PlayRound().victory);
    // Winning level 2 moves the unlocked level on to 3, so the words loaded through the next
    // button also count as that level's progress.
    EXPECT_EQ(KRO_SharedGameData::sharedGameData->levelUnlockIndex, 3);
}

TEST_F(GameFlowTest, RestartingTheAppAsksForTheLanguageAgainAndKeepsTheProgress) {
    OpenRound(true);
    ASSERT_TRUE(PlayRound().victory);
    KRO_SharedGameData::sharedGameData->SetHandBooster(5);  // as a rewarded video would

    StartApp(true);
    // Just short of the 2.4 s at which the language panel appears, so neither it nor the game
    // system may exist yet.
    host->RunSeconds(2.3f);
    EXPECT_FALSE(Shown("LanguagePanel"));
    EXPECT_EQ(GameSystem::instance, nullptr);
    ASSERT_TRUE(flow->ChooseLanguage()) << flow->error();
    // Stage, medal and booster labels are all read from the stored progress: one win gives stage 2
    // and one medal, and the five hand boosters show as a Khmer digit.
    EXPECT_EQ(Text("StageLabel"), "STAGE2");
    EXPECT_EQ(Text("MedalLabel"), "1");
    EXPECT_EQ(Text("CanvasMenu/HandBooster/CounterSign/Text"), "៥");

    ASSERT_TRUE(host->Tap("CanvasMenu/PlayButton"));
    host->RunFrames(1);
    // A star marks a level already won. Level 1 has one, level 2 is open but not yet won, and
    // level 3 is still locked.
    EXPECT_TRUE(GameObject::Find("Level1")->FindChild("StarImage")->activeSelf());
    EXPECT_FALSE(GameObject::Find("Level2")->FindChild("StarImage")->activeSelf());
    EXPECT_TRUE(GameObject::Find("Level2")->GetComponent<Button>()->IsInteractable());
    EXPECT_FALSE(GameObject::Find("Level3")->GetComponent<Button>()->IsInteractable());
    ASSERT_TRUE(flow->OpenUnlockedStage()) << flow->error();
    EXPECT_EQ(GameSystem::instance->currentLevel, 2);
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_2));
}

// Sound and music switched off stay off at the next start of the app, from its first frame: the
// language panel's click, the menus and the round make no sound at any volume above zero.
TEST_F(GameFlowTest, MutedMeansSilentOnEveryScreenFromTheFirstFrame) {
    for (bool khmer : {true, false}) {
        SCOPED_TRACE(khmer ? "Khmer" : "English");
        StartApp(khmer);
        ASSERT_TRUE(flow->ChooseLanguage()) << flow->error();
        for (const char* toggle : {"SoundToggle", "MusicToggle"}) {
            GameObject* button = GameObject::Find(toggle);
            ASSERT_NE(button, nullptr);
            if (button->GetComponent<Velunor::Types::VLNToggleSound>()->currentState != 0) {
                ASSERT_TRUE(host->Tap(button));  // on (the first time round): off
            }
        }
        host->RunFrames(2);
        ASSERT_EQ(PlayerPrefs::GetFloat("SoundVolume", 1), 0);
        ASSERT_EQ(PlayerPrefs::GetFloat("MusicVolume", 1), 0);

        OpenRound(khmer);
        PlayRound();
        int heard = 0;
        for (const SoundEvent& e : host->Sounds()) {
            if (e.kind == SoundEvent::Kind::Stop) continue;
            ++heard;
            EXPECT_EQ(e.volume, 0) << e.clip << " on " << e.source;
        }
        EXPECT_GT(heard, 5);  // the clicks, the tune and the round's sounds were all asked for
    }
}

// The bot's pace holds in the menus as in the round: the language is tapped only after the
// thinking time has passed on the panel.
TEST_F(GameFlowTest, TheBotsThinkingTimePacesItsMenuTaps) {
    for (float think : {0.0f, 0.75f}) {
        SCOPED_TRACE(think);
        StartApp(false);
        flow->SetThinkSeconds(think);
        ASSERT_TRUE(host->RunUntil([] { return Shown("LanguagePanel"); }, 10));
        const double shown = host->engine().unscaledTime();
        ASSERT_TRUE(flow->ChooseLanguage()) << flow->error();
        std::optional<double> click;
        for (const SoundEvent& e : host->Sounds())
            if (e.kind == SoundEvent::Kind::OneShot && e.clip == "Click" && !click) click = e.time;
        ASSERT_TRUE(click.has_value());
        EXPECT_GE(*click - shown, think);
        EXPECT_LT(*click - shown, think + 0.25);
    }
}

TEST_F(GameFlowTest, BotSwipesTheLevelMapToTheUnlockedLevel) {
    // Level 40 unlocked with 39 medals, stored before the app starts. Its button is on the map's
    // third page, so the bot has to swipe to reach it.
    menu_tests::StoreProgress(Locale::KM, 40, 39);
    OpenRound(true);
    EXPECT_EQ(GameSystem::instance->currentLevel, 40);
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_40));
}

TEST_F(GameFlowTest, EnglishPlayStartsAtTheUnlockedLevel) {
    menu_tests::StoreProgress(Locale::EN, 2, 1);
    StartApp(false);
    ASSERT_TRUE(flow->ChooseLanguage()) << flow->error();
    EXPECT_EQ(ActiveScene(), START_MENU_SCENE_EN);
    ASSERT_TRUE(host->Tap("CanvasMenu/PlayButton"));
    // English has no level map: the play button leads straight to the game scene, after about 0.2
    // s.
    auto opened = SecondsUntil(
        *host, [] { return ActiveScene() == GAME_SCENE_EN; }, 1);
    ASSERT_TRUE(opened);
    EXPECT_NEAR(*opened, 0.2, 0.02);
    host->RunFrames(1);
    EXPECT_EQ(GameSystem::instance->currentLevel, 2);
    // Compared without sorting, since English rounds keep the dictionary's order: level 2 is words
    // 11 to 20.
    EXPECT_EQ(RoundWords(), std::vector<std::string>(ENGLISH_WORDS + 10, ENGLISH_WORDS + 20));
    EXPECT_EQ(Text("LevelText"), "Level\n2");
}

TEST_F(GameFlowTest, MenuButtonOfTheGameOverScreenOpensTheStartMenu) {
    struct Case {
        bool khmer;
        const char* menu;
        bool onLevelMap;  // coming back from a round, the Khmer menu opens on the level map
    };
    for (const Case& c :
         {Case{true, START_MENU_SCENE_KM, true}, Case{false, START_MENU_SCENE_EN, false}}) {
        SCOPED_TRACE(c.menu);
        OpenRound(c.khmer);
        ASSERT_TRUE(RoundPlayer(*host).TapStart());
        // Nobody touches the tiles: the countdown runs out.
        ASSERT_TRUE(host->RunUntil([] { return Shown("GameOverCanvas/ButtonMenu"); },
                                   Velunor::countdown::EnglishRoundSeconds() + 5));
        EXPECT_FALSE(GameObject::FindIncludingInactive("GameOverCanvas/ButtonNext"));
        ASSERT_TRUE(host->Tap("GameOverCanvas/ButtonMenu"));
        auto opened = SecondsUntil(
            *host, [&] { return ActiveScene() == c.menu; }, 2);
        ASSERT_TRUE(opened);
        EXPECT_NEAR(*opened, 0.3, 0.05);
        host->RunFrames(1);
        EXPECT_EQ(Shown("CanvasLevel"), c.onLevelMap);
        EXPECT_EQ(Shown("CanvasMenu"), !c.onLevelMap);
        EXPECT_EQ(GameSystem::instance->currentLevel, 1);
    }
}

TEST_F(GameFlowTest, NextLevelIsHiddenAtTheLastLevel) {
    menu_tests::StoreProgress(Locale::EN, 2);  // twenty words: two English levels
    OpenRound(false);
    EXPECT_EQ(GameSystem::instance->maxLevel, 2);
    ASSERT_TRUE(PlayRound().victory);
    EXPECT_FALSE(Shown("VictoryCanvas/ButtonNext"));
    EXPECT_TRUE(Shown("VictoryCanvas/ButtonReplay"));
    EXPECT_TRUE(Shown("VictoryCanvas/ButtonMenu"));
    EXPECT_TRUE(Shown("VictoryCanvas/TextFinished"));  // the language is finished
    // One past the last level. The next test starts from such a stored value.
    EXPECT_EQ(KRO_SharedGameData::sharedGameData->levelUnlockIndex, 3);

    // The bot goes on with the one way left: the same level again.
    ASSERT_TRUE(flow->GoOn()) << flow->error();
    host->RunFrames(1);
    EXPECT_EQ(GameSystem::instance->currentLevel, 2);
    EXPECT_EQ(RoundWords(), std::vector<std::string>(ENGLISH_WORDS + 10, ENGLISH_WORDS + 20));
}

TEST_F(GameFlowTest, PastTheLastLevelPlayOpensTheLastOneAndTheEndSaysSo) {
    struct Case {
        bool khmer;
        int stored;  // what winning the last level stored
        int last;
        std::vector<std::string> words;
        const char* finished;
    };
    const std::vector<std::string> english2(ENGLISH_WORDS + 10, ENGLISH_WORDS + 20);
    for (const Case& c : {Case{false, 3, 2, english2, "YOU HAVE FINISHED EVERY STAGE!"},
                          Case{true, 61, 60, KHMER_LEVEL_60, "អ្នកបានបញ្ចប់គ្រប់កម្រិតហើយ!"}}) {
        SCOPED_TRACE(c.khmer ? "Khmer" : "English");
        flow.reset();
        host.reset();  // one engine at a time: the progress is stored with its own
        menu_tests::StoreProgress(c.khmer ? Locale::KM : Locale::EN, c.stored, 7);
        OpenRound(c.khmer);
        EXPECT_EQ(GameSystem::instance->currentLevel, c.last);
        EXPECT_EQ(Sorted(RoundWords()), Sorted(c.words));
        RoundOutcome outcome = PlayRound();
        ASSERT_TRUE(outcome.victory);
        EXPECT_TRUE(Shown("VictoryCanvas/TextFinished"));
        EXPECT_EQ(Text("VictoryCanvas/TextFinished"), c.finished);
        EXPECT_FALSE(Shown("VictoryCanvas/ButtonNext"));
        // The two buttons left stand centred under the message, not where the three were.
        host->RunFrames(1);
        EXPECT_FLOAT_EQ(
            GameObject::Find("VictoryCanvas/ButtonMenu")->transform().localPosition.x,
            -GameObject::Find("VictoryCanvas/ButtonReplay")->transform().localPosition.x);
        EXPECT_LT(GameObject::Find("VictoryCanvas/ButtonMenu")->transform().localPosition.x, 0);
        // A replay of a won level: the stored progress stays as it was.
        EXPECT_EQ(outcome.unlockedLevel, c.stored);
        EXPECT_FLOAT_EQ(outcome.medals, 7);
        EXPECT_EQ(AdMobSimulation::CountCalls("InterstitialAd.Show"), 1u);
        ResetAdSimulation();
    }
}

TEST_F(GameFlowTest, ALevelAddedToTheDataIsOnTheMapAndFollowsLevel60) {
    std::string levels;
    for (int n = 1; n <= 61; ++n) {
        const auto& words = n == 61 ? KHMER_LEVEL_61 : n == 60 ? KHMER_LEVEL_60 : KHMER_LEVEL_1;
        levels += std::string(n > 1 ? ", " : "") + "{\"level\": " + std::to_string(n) +
                  ", \"words\": " + JsonList(words) + "}";
    }
    ASSERT_TRUE(
        WriteFileAtomic(data.File("res/level-data.json"), "{\"levels\": [" + levels + "]}"));
    menu_tests::StoreProgress(Locale::KM, 60, 59);

    OpenRound(true);
    EXPECT_EQ(GameSystem::instance->maxLevel, 61);
    EXPECT_EQ(GameSystem::instance->currentLevel, 60);
    ASSERT_TRUE(PlayRound().victory);
    // Level 60 is no longer the last one: its victory leads on.
    EXPECT_TRUE(Shown("VictoryCanvas/ButtonNext"));
    EXPECT_FALSE(Shown("VictoryCanvas/TextFinished"));
    ASSERT_TRUE(flow->GoOn()) << flow->error();
    EXPECT_EQ(GameSystem::instance->currentLevel, 61);
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_61));
    RoundOutcome last = PlayRound();
    ASSERT_TRUE(last.victory);
    EXPECT_EQ(last.unlockedLevel, 62);
    EXPECT_TRUE(Shown("VictoryCanvas/TextFinished"));
    EXPECT_FALSE(Shown("VictoryCanvas/ButtonNext"));

    // Back on the map: level 61 has its button on the fourth chapter's page, done, the trophy
    // is lit, and the bot can open it from there.
    ASSERT_TRUE(host->Tap("VictoryCanvas/ButtonMenu"));
    ASSERT_TRUE(host->RunUntil([] { return Shown("CanvasLevel"); }, 2));
    host->RunFrames(1);
    int buttons = 0;
    for (GameObject* o : host->engine().AllObjects())
        buttons += o->GetComponent<KRO_LevelUi>() != nullptr;
    EXPECT_EQ(buttons, 61);
    GameObject* level61 = GameObject::FindIncludingInactive("Level61");
    ASSERT_NE(level61, nullptr);
    EXPECT_EQ(level61->parent()->name(), "Chapter4");
    EXPECT_TRUE(level61->FindChild("StarImage")->activeSelf());
    EXPECT_TRUE(GameObject::FindIncludingInactive("PageTrophy/Trophy")->activeSelf());
    ASSERT_TRUE(flow->OpenUnlockedStage()) << flow->error();
    EXPECT_EQ(GameSystem::instance->currentLevel, 61);
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_61));
}

TEST_F(GameFlowTest, OtherVictoriesDoNotSayTheLanguageIsFinished) {
    OpenRound(false);
    ASSERT_TRUE(PlayRound().victory);
    EXPECT_TRUE(Shown("VictoryCanvas/ButtonNext"));
    EXPECT_FALSE(Shown("VictoryCanvas/TextFinished"));
}

TEST_F(GameFlowTest, AnUnlockedLevelBelowOneCountsAsOne) {
    for (bool khmer : {true, false}) {
        for (int stored : {0, -7}) {
            SCOPED_TRACE(std::string(khmer ? "Khmer " : "English ") + std::to_string(stored));
            // StoreProgress brings an engine of its own, so the previous pass's player and engine
            // have to go first.
            flow.reset();
            host.reset();
            menu_tests::StoreProgress(khmer ? Locale::KM : Locale::EN, stored);
            StartApp(khmer);
            ASSERT_TRUE(flow->ChooseLanguage()) << flow->error();
            EXPECT_EQ(Text("StageLabel"), "STAGE1");
            // The level map exists for Khmer alone. There level 1 must be open without a star and
            // level 2 locked, just as for a new player.
            if (khmer) {
                ASSERT_TRUE(host->Tap("CanvasMenu/PlayButton"));
                host->RunFrames(1);
                EXPECT_TRUE(GameObject::Find("Level1")->GetComponent<Button>()->IsInteractable());
                EXPECT_FALSE(GameObject::Find("Level1")->FindChild("StarImage")->activeSelf());
                EXPECT_FALSE(GameObject::Find("Level2")->GetComponent<Button>()->IsInteractable());
            }
            ASSERT_TRUE(flow->OpenUnlockedStage()) << flow->error();
            EXPECT_EQ(GameSystem::instance->currentLevel, 1);
            RoundOutcome outcome = PlayRound();
            ASSERT_TRUE(outcome.victory);
            EXPECT_EQ(outcome.unlockedLevel, 2);  // the first level's win unlocks the second
            EXPECT_FLOAT_EQ(outcome.medals, 1);
        }
    }
}

TEST_F(GameFlowTest, PauseMenuResumesTheRoundByTapOrEnter) {
    OpenRound(false);
    RoundPlayer player(*host);
    ASSERT_TRUE(player.TapStart());
    ASSERT_TRUE(player.WaitForWord(5));
    // The pointer stays good through both passes: pausing switches the round object off and
    // resuming switches the same object on again.
    VLNGameController* round = Round();

    // Both ways must behave alike: one click sound, the menu gone and time running again.
    for (bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "tap");
        ASSERT_TRUE(host->Tap("ButtonPause"));
        ASSERT_TRUE(Shown("PauseCanvas"));
        EXPECT_FLOAT_EQ(Time::TimeScale(), 0);
        const float left = round->timeLeft;
        host->RunSeconds(1);
        EXPECT_FLOAT_EQ(round->timeLeft, left);

        const int clicks = Clicks();
        if (byEnter)
            host->PressButton("Submit");
        else
            ASSERT_TRUE(host->Tap("PauseCanvas/ButtonResume"));
        EXPECT_FALSE(Shown("PauseCanvas"));
        EXPECT_EQ(Clicks(), clicks + 1);
        EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
        host->RunSeconds(1);
        // A full second at normal speed must take at least 0.9 s off the countdown.
        EXPECT_LT(round->timeLeft, left - 0.9f);
    }
    EXPECT_EQ(ActiveScene(), GAME_SCENE_EN);
    // After two pauses the round can still be played through and won.
    EXPECT_TRUE(player.PlayToEnd().victory);
}

TEST_F(GameFlowTest, PauseMenuLeavesForTheLevelMapOrPlaysAgain) {
    OpenRound(true);
    RoundPlayer player(*host);
    ASSERT_TRUE(player.TapStart());
    ASSERT_TRUE(player.WaitForWord(5));
    // Solving a word moves the index past 1, so finding 1 again after the replay proves that a new
    // round began.
    ASSERT_TRUE(player.SolveWord().solved);

    ASSERT_TRUE(host->Tap("ButtonPause"));
    ASSERT_TRUE(host->Tap("PauseCanvas/ButtonReplay"));
    ASSERT_TRUE(host->RunUntil([] { return Shown("StartCanvas/ButtonStart"); }, 1));
    host->RunFrames(1);
    EXPECT_EQ(Round()->wordIndex, 1);  // a new round of the same level
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_1));

    // A new player object, as the first one was used on the round that the replay ended.
    ASSERT_TRUE(RoundPlayer(*host).TapStart());
    ASSERT_TRUE(host->Tap("ButtonPause"));
    ASSERT_TRUE(host->Tap("PauseCanvas/ButtonMenu"));
    // Resume no longer wakes a round on its way out.
    host->Tap("PauseCanvas/ButtonResume");
    // The menu stays up until the scene goes, which shows that the resume tap had no effect.
    EXPECT_TRUE(Shown("PauseCanvas"));
    ASSERT_TRUE(host->RunUntil([] { return ActiveScene() == START_MENU_SCENE_KM; }, 1));
    host->RunFrames(1);
    EXPECT_TRUE(Shown("CanvasLevel"));
}

TEST_F(GameFlowTest, EndScreenKeysStillPlayAgainAndLeaveForTheMenu) {
    OpenRound(true);
    ASSERT_TRUE(PlayRound().victory);
    // Enter plays the same level again, whatever button the screen selected.
    host->PressButton("Submit");
    ASSERT_TRUE(host->RunUntil([] { return Shown("StartCanvas/ButtonStart"); }, 1));
    host->RunFrames(1);
    // Level 2 is unlocked by the win, yet the key replays level 1 instead of moving on.
    EXPECT_EQ(GameSystem::instance->currentLevel, 1);
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_1));

    ASSERT_TRUE(PlayRound().victory);
    // Cancel leaves for the start menu without any button being tapped.
    host->PressButton("Cancel");
    ASSERT_TRUE(host->RunUntil([] { return ActiveScene() == START_MENU_SCENE_KM; }, 1));
}

TEST_F(GameFlowTest, BotPlaysStagesOneAfterAnotherAndARestartGoesOn) {
    StartApp(true);
    // The second call runs only if the first succeeds, so the error printed belongs to the step
    // that failed.
    ASSERT_TRUE(flow->ChooseLanguage() && flow->OpenUnlockedStage()) << flow->error();
    RoundOutcome first = PlayRound();
    // The victory brought up one interstitial, which the bot must wait out before it can press the
    // next button.
    ASSERT_EQ(AdMobSimulation::CountCalls("InterstitialAd.Show"), 1u);
    ASSERT_TRUE(flow->GoOn()) << flow->error();
    // It sat through the interstitial that followed the victory before pressing on.
    EXPECT_FALSE(AdMobSimulation::ShownAd());
    RoundOutcome second = PlayRound();
    EXPECT_TRUE(first.victory && second.victory);
    EXPECT_FLOAT_EQ(first.medals, 1);
    // Another level won for the first time, so a second medal and level 3 unlocked.
    EXPECT_FLOAT_EQ(second.medals, 2);
    EXPECT_EQ(second.unlockedLevel, 3);
    ASSERT_TRUE(flow->Quit()) << flow->error();
    // Quitting only asks the engine to stop; the host is still there to be read, and StartApp
    // below replaces it.
    EXPECT_TRUE(host->engine().quitRequested());

    StartApp(true);
    ASSERT_TRUE(flow->ChooseLanguage() && flow->OpenUnlockedStage()) << flow->error();
    // The restarted app goes on at level 3, read back from the data folder.
    EXPECT_EQ(Sorted(RoundWords()), Sorted(KHMER_LEVEL_3));
    RoundOutcome third = PlayRound();
    EXPECT_TRUE(third.victory);
    EXPECT_FLOAT_EQ(third.medals, 3);
    // The unlocked level goes up by one, to 4, although the level table goes from 3 straight to
    // 40.
    EXPECT_EQ(third.unlockedLevel, 4);
}

}  // namespace
