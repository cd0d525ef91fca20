// The player's own way onto the leaderboard, as a player meets it: the login button, a name
// typed into the entry, and from then on the player's progress on the game server, the real
// velunor-server on loopback (SQLite in the test's folder). A stand-in server plays the failures
// a real one rarely shows: refusals and errors.

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "bot/round_player.h"
#include "core/game_system.h"
#include "online/facebook_service.h"
#include "online/leaderboard.h"
#include "online/player_sync.h"
#include "online/server_parsing_service.h"
#include "online_fixture.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/services/toast.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/text_input.h"
#include "progress/shared_game_data.h"
#include "scenes/name_entry_panel.h"
#include "server/game_server.h"
#include "server/player_store.h"

using platform::GameObject;
using platform::PlayerPrefs;

namespace {

DUXFacebookService* Social() {
    return GameSystem::Instance()->facebookService.get();
}
PlayerSync* Sync() {
    return GameSystem::Instance()->parsingService->gameObject()->GetComponent<PlayerSync>();
}
bool Shown(const char* path) {
    GameObject* object = GameObject::Find(path);
    return object && object->activeInHierarchy();
}

// The game in its start menu on a host of its own; a new one is a new run of the app on the
// same data folder.
struct AppRun {
    explicit AppRun(bool khmer = false) : flow(host, khmer) {
        started = flow.StartApp() && flow.ChooseLanguage();
        host.RunFrames(1);
    }
    bool Until(const std::function<bool()>& condition, double seconds = 20) {
        return RunUntilReal(host, condition, seconds);
    }
    platform::HeadlessHost host;
    Velunor::GameFlowPlayer flow;
    bool started = false;
};

class IdentityTest : public OnlineTest {
  protected:
    void SetUp() override {
        OnlineTest::SetUp();
        PicturesOffline();
    }
    void TearDown() override {
        StopServer();
        OnlineTest::TearDown();
    }

    // The real game server, on a store in the test's folder.
    void StartServer() {
        std::string error;
        store = OpenSqliteStore(folder.path() + "/players.sqlite", &error, 2);
        ASSERT_TRUE(store) << error;
        server = std::make_unique<GameServer>(*store, GameServerOptions{});
        const int port = server->Bind("127.0.0.1", 0, &error);
        ASSERT_GT(port, 0) << error;
        thread = std::thread([this] { server->Serve(); });
        OnlineSettings::SetServerBase("http://127.0.0.1:" + std::to_string(port));
    }
    void StopServer() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
        server.reset();
        store.reset();
    }
    std::optional<PlayerRecord> Stored(const std::string& id) {
        std::string error;
        auto best = store->Best(100, &error);
        if (best)
            for (const PlayerRecord& p : *best)
                if (p.social_id == id) return p;
        return std::nullopt;
    }

    std::unique_ptr<PlayerStore> store;
    std::unique_ptr<GameServer> server;
    std::thread thread;
};

TEST_F(IdentityTest, LoggedOutNothingIsSentAndTheMenuIsAsBefore) {
    StartServer();
    AppRun run;
    ASSERT_TRUE(run.started) << run.flow.error();
    EXPECT_FALSE(Social()->IsUserLogin());
    EXPECT_TRUE(Shown("LoginButton"));
    EXPECT_TRUE(Shown("LeaderboardButton"));
    run.host.RunFrames(120);
    EXPECT_EQ(Sync()->stage(), PlayerSync::Stage::LoggedOut);
    std::string error;
    EXPECT_TRUE(store->Best(100, &error)->empty());

    // Cancelling the entry keeps the player logged out.
    ASSERT_TRUE(run.host.Tap("LoginButton"));
    ASSERT_TRUE(Shown("NameEntryPanel"));
    run.host.TypeText("Dara");
    ASSERT_TRUE(run.host.Tap("NameEntryPanel/NameCancelButton"));
    run.host.RunFrames(2);
    EXPECT_FALSE(Shown("NameEntryPanel"));
    EXPECT_FALSE(Social()->IsUserLogin());
    EXPECT_FALSE(platform::TextInput::wanted());
    EXPECT_TRUE(Shown("LoginButton"));
}

// The entry reads what the input method commits, shows what it is still composing, erases by
// character and refuses a name the server would.
TEST_F(IdentityTest, TheNameEntryTakesKhmerAsTheInputMethodTypesIt) {
    AppRun run(true);
    ASSERT_TRUE(run.started) << run.flow.error();
    ASSERT_TRUE(run.host.Tap("LoginButton"));
    ASSERT_TRUE(platform::TextInput::wanted());
    auto text = [] {
        return GameObject::Find("NameEntryPanel/Field/Text")
            ->GetComponent<platform::Label>()
            ->text();
    };
    platform::TextInput::Compose("\xE1\x9E\x8A");  // ដ, still being composed
    run.host.RunFrames(1);
    EXPECT_EQ(text(), "\xE1\x9E\x8A|");
    run.host.TypeText("\xE1\x9E\x8A\xE1\x9E\xB6");   // ដា
    run.host.TypeText("\xE1\x9E\x9A\xE1\x9E\xB6x");  // រាx
    platform::TextInput::Erase();
    run.host.RunFrames(1);
    EXPECT_EQ(text(), "\xE1\x9E\x8A\xE1\x9E\xB6\xE1\x9E\x9A\xE1\x9E\xB6|");

    // A name of white space only is refused where the player sees it.
    auto* entry = GameObject::Find("NameEntryPanel")->GetComponent<NameEntry>();
    for (int i = 0; i < 4; ++i) platform::TextInput::Erase();
    run.host.TypeText("   ");
    run.host.RunFrames(1);
    ASSERT_TRUE(run.host.Tap("NameEntryPanel/NameOkButton"));
    EXPECT_TRUE(Shown("NameEntryPanel"));
    EXPECT_FALSE(Social()->IsUserLogin());
    EXPECT_FALSE(
        GameObject::Find("NameEntryPanel/Hint")->GetComponent<platform::Label>()->text().empty());
    // Longer than the server takes: the commit that would overflow is not kept.
    run.host.TypeText(std::string(32, 'a'));
    run.host.RunFrames(1);
    EXPECT_EQ(entry->typed(), "   ");
}

TEST_F(IdentityTest, ANameMakesADeviceAccountThatThePlayerKeepsFromRunToRun) {
    StartServer();
    std::string id;
    {
        AppRun run(true);
        ASSERT_TRUE(run.started) << run.flow.error();
        ASSERT_TRUE(run.flow.LogIn("  \xE1\x9E\x8A\xE1\x9E\xB6\xE1\x9E\x9A\xE1\x9E\xB6 Dara "))
            << run.flow.error();
        EXPECT_TRUE(Social()->IsUserLogin());
        id = Social()->UserId();
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(Social()->UserName(), "\xE1\x9E\x8A\xE1\x9E\xB6\xE1\x9E\x9A\xE1\x9E\xB6 Dara");
        // What the menu shows a logged-in player.
        EXPECT_FALSE(Shown("LoginButton"));
        EXPECT_TRUE(Shown("LeaderboardButton"));
        ASSERT_TRUE(run.Until([] { return Sync()->Settled(); }));
        EXPECT_EQ(Sync()->stage(), PlayerSync::Stage::Ready);
    }
    auto stored = Stored(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "\xE1\x9E\x8A\xE1\x9E\xB6\xE1\x9E\x9A\xE1\x9E\xB6 Dara");
    // The secret, where the server makes one, lives in the preferences and nowhere in the log.
    const std::string secret = PlayerPrefs::GetString(DUXFacebookService::PREF_SERVER_SECRET);
    if (!secret.empty()) {
        EXPECT_FALSE(platform::Debug::Contains(secret));
    }

    AppRun again;
    ASSERT_TRUE(again.started) << again.flow.error();
    EXPECT_TRUE(Social()->IsUserLogin());
    EXPECT_EQ(Social()->UserId(), id);
    EXPECT_FALSE(Shown("LoginButton"));
    ASSERT_TRUE(again.Until([] { return Sync()->Settled(); }));
    EXPECT_EQ(Sync()->stage(), PlayerSync::Stage::Ready);
    // Two ids made on one machine are never the same.
    EXPECT_NE(DUXFacebookService::NewUserId(), DUXFacebookService::NewUserId());
}

// Progress a stage wins goes to the server, and the board shows the player among the others
// with its own rank.
TEST_F(IdentityTest, WonProgressReachesTheServerAndTheBoardShowsTheOwnRank) {
    StartServer();
    std::string error;
    // A seeded player, made without a secret, below what this player will hold.
    ASSERT_TRUE(store->Put({{"demo-1", "Demo", "500|40|9"}}, &error)) << error;
    AppRun run;
    ASSERT_TRUE(run.started) << run.flow.error();
    // Progress made before the login goes up at once: the new player's server record is less.
    KRO_SharedGameData* progress = KRO_SharedGameData::sharedGameData;
    progress->highScore = 120;
    progress->totalMedal = 3;
    progress->levelUnlockIndex = 2;
    ASSERT_TRUE(run.flow.LogIn("Dara")) << run.flow.error();
    const std::string id = Social()->UserId();
    ASSERT_TRUE(run.Until([] { return Sync()->Settled(); }));
    ASSERT_TRUE(Stored(id));
    EXPECT_EQ(Stored(id)->data, "120|3|2");

    // A won stage raises the record; it follows.
    progress->highScore = 340;
    progress->totalMedal = 45;
    progress->levelUnlockIndex = 3;
    ASSERT_TRUE(run.Until([&] { return Sync()->Settled() && Stored(id)->data == "340|45|3"; }));

    ASSERT_TRUE(run.host.Tap("LeaderboardButton"));
    auto* board = GameObject::Find("LeaderboardPanel")->GetComponent<KRO_LeaderboartController>();
    ASSERT_TRUE(run.Until([&] { return board->filled() && board->myRank() != 0; }));
    EXPECT_EQ(board->myRank(), 1);
    EXPECT_TRUE(Shown("LeaderboardPanel/MyRank"));
    EXPECT_EQ(GameObject::Find("LeaderboardPanel/MyRank")->GetComponent<platform::Label>()->text(),
              "#1");
    auto* first = board->content->Children().front()->GetComponent<KRO_LeaderboardItem>();
    EXPECT_EQ(first->txtName->text(), "Dara");
    EXPECT_EQ(first->txtNumMedal->text(), "45");
}

// With the server failing, the push waits twice as long each time instead of trying every
// frame, and goes through once the server answers again.
TEST_F(IdentityTest, AFailedPushIsTriedAgainLaterWithBackoff) {
    Answer(std::string("POST ") + LOGIN,
           {200, R"({"code":200,"data":{"social_id":"x","data":"","secret":"s3cr3t"}})"});
    AppRun run;
    ASSERT_TRUE(run.started) << run.flow.error();
    ASSERT_TRUE(run.flow.LogIn("Dara")) << run.flow.error();
    ASSERT_TRUE(run.Until([] { return Sync()->stage() == PlayerSync::Stage::Ready; }));
    EXPECT_EQ(PlayerPrefs::GetString(DUXFacebookService::PREF_SERVER_SECRET), "s3cr3t");
    EXPECT_FALSE(platform::Debug::Contains("s3cr3t"));
    Answer(std::string("POST ") + LOGIN, {500, R"({"code":500})"});
    KRO_SharedGameData::sharedGameData->totalMedal = 5;
    const int before = Count(LOGIN);
    // 40 s of the game's clock, as fast as the replies come: tries at about 0, 2, 6, 14 and 30 s.
    const double end = platform::Time::unscaledTime() + 40;
    while (platform::Time::unscaledTime() < end) {
        run.host.RunFrames(1);
        if (Sync()->busy()) run.Until([] { return !Sync()->busy(); });
    }
    const int tries = Count(LOGIN) - before;
    EXPECT_GE(tries, 4);
    EXPECT_LE(tries, 6);
    EXPECT_EQ(Sync()->retryDelay(), 32);

    Answer(std::string("POST ") + LOGIN, {200, R"({"code":200})"});
    run.host.RunSeconds(33);
    ASSERT_TRUE(run.Until([] { return Sync()->Settled(); }));
    EXPECT_EQ(Form(LOGIN),
              "social_id=" + Social()->UserId() + "&data=0%7C5%7C1&method=update&secret=s3cr3t");
}

// A server that holds this player with another secret refuses it: the log says so, the player
// is told once, and nothing more is sent this run.
TEST_F(IdentityTest, ARefusedAccountIsReportedOnceAndNotPressed) {
    Answer(std::string("POST ") + LOGIN, {403, R"({"code":403,"message":"secret"})"});
    platform::ToastPlugin::ClearShown();
    AppRun run;
    ASSERT_TRUE(run.started) << run.flow.error();
    ASSERT_TRUE(run.flow.LogIn("Dara")) << run.flow.error();
    ASSERT_TRUE(run.Until([] { return Sync()->stage() == PlayerSync::Stage::Refused; }));
    KRO_SharedGameData::sharedGameData->totalMedal = 9;
    run.host.RunSeconds(60);
    EXPECT_EQ(Count(LOGIN), 1);
    EXPECT_TRUE(platform::Debug::Contains("refused (403)"));
    EXPECT_EQ(platform::ToastPlugin::Shown().size(), 1u);
    EXPECT_TRUE(Social()->IsUserLogin());
}

}  // namespace

namespace {

// The service side of the login: the handlers of one attempt run once, a cancel runs the fail
// handlers, and a player logged in already is let in without being asked.
TEST(DeviceLogin, HandlersRunOncePerAttemptAndALoggedInPlayerIsNotAskedAgain) {
    testing_support::TempDataFolder folder;
    PlayerPrefs::Reload();
    DUXFacebookService service;
    std::optional<std::string> answer;
    int asked = 0, completed = 0, failed = 0;
    service.askName = [&](DUXFacebookService::NameAnswer reply) {
        ++asked;
        reply(answer);
    };
    auto attempt = [&] {
        service.LoginCompletedCallBack.push_back([&] { ++completed; });
        service.LoginFailCallBack.push_back([&] { ++failed; });
        service.PerformLogin();
    };
    attempt();  // cancelled
    answer = " \t ";
    attempt();  // a name the server would refuse
    EXPECT_EQ(failed, 2);
    EXPECT_FALSE(service.IsUserLogin());
    answer = "Dara";
    attempt();
    attempt();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(failed, 2);
    EXPECT_TRUE(service.LoginCompletedCallBack.empty());
    EXPECT_TRUE(service.LoginFailCallBack.empty());
    EXPECT_EQ(service.UserName(), "Dara");
    // A tampered preference is no account.
    PlayerPrefs::SetString(DUXFacebookService::PREF_USER_ID, "../../etc");
    EXPECT_FALSE(service.IsUserLogin());
    EXPECT_EQ(service.UserId(), "");
}

}  // namespace
