#pragma once
// A round opened the way the menus open it, driven the way a player drives it: taps on tiles and
// buttons, keys, frames. Resources are small tables written per test.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_setup.h"
#include "bot/round_player.h"
#include "core/game_system.h"
#include "core/locale.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/headless/headless_host.h"
#include "platform/net/reachability.h"
#include "platform/services/toast.h"
#include "platform/store/file_io.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "progress/shared_game_data.h"
#include "round/countdown.h"
#include "round/game_controller.h"
#include "round/letter.h"
#include "scenes/all_scenes.h"
#include "scenes/game_scene.h"
#include "scenes/game_services.h"
#include "test_support.h"

namespace round_testing {

// Every lower-case letter but "a", "e", "i", "o", "u", "w" (vowel parts and marks) is a base
// letter, so a Khmer test word of such letters has one piece per letter.
inline const char* BASE_LETTERS =
    "b\nc\nd\nf\ng\nh\nj\nk\nl\nm\nn\np\nq\nr\ns\nt\nv\nx\ny\nz\nC\nK\nP\nT\n";
// Characters that do not count in a word's measured length: the attached marks and the parts
// drawn in front of a letter.
inline const char* NON_COUNTING =
    "+\n,\n:\n;\n<\nH\nI\nJ\nM\nS\nU\nV\nW\nY\n_"
    "\na\ni\nu\nw\n¢\n£\n¤\n¥\n§\n©\n³\nµ\n¶\n½\n¾\nÁ\nÄ\nÆ\nÇ\nÐ\nÑ\n"
    "Ö\nÚ\nÜ\nÞ\nß\ná\nä\næ\nç\nð\nñ\nö\nø\nú\nü\nþ\n‘\ne\né\nE\nR\no\nO\nA\n";

struct RoundSetup {
    bool khmer = false;
    std::vector<std::string> words;
    int stage = 1;
    int handBoosters = 2;
    int iceBoosters = 2;
    std::uint64_t seed = 1;
    bool shuffleWords = false;  // keep the given play order unless a test asks for the shuffle
};

class RoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetDataPath(data.File("res"));
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/characters.txt"), BASE_LETTERS));
        ASSERT_TRUE(platform::WriteFileAtomic(data.File("res/special_char.txt"), NON_COUNTING));
        platform::Network::SetOverride(true);
        platform::ToastPlugin::ClearShown();
        ResetAdSimulation();
    }
    void TearDown() override {
        player.reset();
        host.reset();
        platform::Network::SetOverride(std::nullopt);
        ResetAdSimulation();
    }

    // Opens the language's game scene on these words; `configure` changes the round's scene
    // settings before the scene starts. Runs the scene's first frame (the round starts behind
    // its start panel).
    void Open(const RoundSetup& setup,
              const std::function<void(Velunor::VLNGameController&)>& configure = {}) {
        player.reset();
        host.reset();
        host = std::make_unique<platform::HeadlessHost>();
        platform::Random::InitState(setup.seed);
        platform::GameObject::Create("Locale")->AddComponent<KRO_Locale>();
        KRO_Locale::Set(setup.khmer ? Locale::KM : Locale::EN);
        InstallGameServices();
        GameSystem* context = GameSystem::Instance();
        context->wordsWithHints.clear();
        for (const std::string& w : setup.words)
            context->wordsWithHints.push_back({w, "hint for " + w, nullptr});
        context->currentLevel = setup.stage;
        KRO_SharedGameData::sharedGameData->InitLocalData();
        KRO_SharedGameData::sharedGameData->SetHandBooster(setup.handBoosters);
        KRO_SharedGameData::sharedGameData->SetIceTimerBooster(setup.iceBoosters);
        RegisterAllScenes(host->engine());
        ASSERT_TRUE(host->engine().LoadSceneNow(setup.khmer ? GAME_SCENE_KM : GAME_SCENE_EN));
        round = platform::GameObject::FindWithTag("GameController")
                    ->GetComponent<Velunor::VLNGameController>();
        round->randomizeList = setup.shuffleWords;
        if (configure) configure(*round);
        player = std::make_unique<Velunor::RoundPlayer>(*host);
        host->RunFrames(1);
    }

    // Taps the start panel away and waits until the first word can be played.
    void StartPlaying() {
        ASSERT_TRUE(player->TapStart());
        ASSERT_TRUE(player->WaitForWord(5));
    }

    std::vector<platform::GameObject*> Tiles() const {
        return Velunor::GridTiles(round->lettersGrid);
    }
    std::vector<std::string> Board() const {
        std::vector<std::string> texts;
        for (platform::GameObject* t : Tiles()) texts.push_back(Velunor::TileText(t));
        return texts;
    }
    std::string Joined() const {
        std::string s;
        for (const std::string& t : Board()) s += t;
        return s;
    }
    bool TapTile(std::size_t position) { return host->Tap(Tiles().at(position)); }
    bool Tap(const std::string& path) { return host->Tap(path); }
    // Two taps, then the swap's run to its end.
    void SwapTiles(std::size_t a, std::size_t b) {
        ASSERT_TRUE(TapTile(a));
        ASSERT_TRUE(TapTile(b));
        ASSERT_TRUE(host->RunUntil([this] { return !round->isSwapping; }, 2));
    }
    void SolveWord() {
        Velunor::WordReport report = player->SolveWord();
        ASSERT_TRUE(report.solved) << report.word;
    }
    // Solves `count` words, each once it can be played.
    void SolveWords(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(player->WaitForWord(10));
            ASSERT_FALSE(round->isGameOver) << "word " << i;
            SolveWord();
        }
    }
    bool Shown(const std::string& path) const {
        return platform::GameObject::Find(path) != nullptr;
    }
    std::string LabelText(const std::string& path) const {
        platform::GameObject* o = platform::GameObject::FindIncludingInactive(path);
        auto* label = o ? o->GetComponent<platform::Label>() : nullptr;
        return label ? label->text() : std::string("<no label " + path + ">");
    }
    int CountSound(const std::string& clip) const {
        auto clips = host->OneShotClips();
        return static_cast<int>(std::count(clips.begin(), clips.end(), clip));
    }
    std::vector<std::string> Toasts() const {
        std::vector<std::string> out;
        for (const auto& t : platform::ToastPlugin::Shown()) out.push_back(t.text);
        return out;
    }
    double GameTime() const { return host->engine().time(); }
    // Runs until `seconds` of game time have passed since the round's clock started.
    void RunToGameTime(double seconds) {
        ASSERT_TRUE(host->RunUntil([&] { return GameTime() >= seconds - 1e-6; },
                                   static_cast<float>(seconds) + 5));
    }
    KRO_SharedGameData& Progress() const { return *KRO_SharedGameData::sharedGameData; }

    testing_support::TempDataFolder data;
    std::unique_ptr<platform::HeadlessHost> host;
    std::unique_ptr<Velunor::RoundPlayer> player;
    Velunor::VLNGameController* round = nullptr;
};

}  // namespace round_testing
