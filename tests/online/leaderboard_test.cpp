// The leaderboard in both start menus, the way a player meets it: start the app, choose the
// language, press the leaderboard button, and look at the rows once the list and the pictures
// are in.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot/round_player.h"
#include "online/leaderboard.h"
#include "online_fixture.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"

using platform::GameObject;

namespace {

// Glues the fields together with no escaping, so an argument with a quote or a backslash would
// give broken JSON. The middle number of `data` is the medal count the board shows: "10|5|6"
// counts as 5.
std::string Player(const std::string& id, const std::string& name, const std::string& data) {
    return "{\"social_id\":\"" + id + "\",\"name\":\"" + name + "\",\"data\":\"" + data + "\"}";
}

class LeaderboardTest : public OnlineTest {
  protected:
    // The start menu of the language, open and ready.
    void OpenMenu(bool khmer) {
        flow = std::make_unique<Velunor::GameFlowPlayer>(host, khmer);
        // A failed ASSERT leaves only this helper and not the test, so the tests go on and check
        // the board pointer for themselves.
        ASSERT_TRUE(flow->StartApp());
        ASSERT_TRUE(flow->ChooseLanguage()) << flow->error();
        host.RunFrames(1);
    }
    // Presses the leaderboard button and waits for the list and its pictures.
    KRO_LeaderboartController* OpenBoard() {
        EXPECT_TRUE(host.Tap("LeaderboardButton"));
        GameObject* panel = GameObject::Find("LeaderboardPanel");
        EXPECT_NE(panel, nullptr);
        auto* board = panel ? panel->GetComponent<KRO_LeaderboartController>() : nullptr;
        // A wait that runs out after 15 seconds is not reported here. The board comes back either
        // way, and the caller's own checks on rows or flags have to notice.
        if (board)
            RunUntilReal(
                host, [&] { return board->filled() && !board->PicturesLoading(); }, 15);
        return board;
    }
    struct Row {
        std::string rank, name, medals;
        int pictureWidth = 0;
        bool active = true;
    };
    // Reads the rows in child order, hidden ones included, so the template row is counted too and
    // `active` tells whether it shows. Children without an item component are skipped.
    static std::vector<Row> Rows(KRO_LeaderboartController* board) {
        std::vector<Row> rows;
        for (GameObject* child : board->content->Children()) {
            auto* item = child->GetComponent<KRO_LeaderboardItem>();
            if (!item) continue;
            auto* image = item->profilePic->GetComponent<platform::Image>();
            rows.push_back({item->txtRank->text(), item->txtName->text(), item->txtNumMedal->text(),
                            image->sprite ? image->sprite->width : 0, child->activeSelf()});
        }
        return rows;
    }

    // Declared before `flow`, so the host outlives the player built on it: members are destroyed
    // in reverse order.
    platform::HeadlessHost host;
    std::unique_ptr<Velunor::GameFlowPlayer> flow;
};

TEST_F(LeaderboardTest, RowsComeBestFirstWithNamesShortenedAndRoundPictures) {
    Answer(std::string("GET ") + LIST, {200, "[" + Player("p5", "Fifteen chars..", "10|5|6") + "," +
                                                 Player("a", "Sixteen chars...", "1|12|1") + "," +
                                                 Player("b", "B", "900|12|13") + "," +
                                                 "{\"social_id\":\"z\",\"name\":\"Zero\"}" + "]"});
    OpenMenu(true);
    EXPECT_EQ(Count(LIST), 0);  // nothing is asked before the panel opens
    KRO_LeaderboartController* board = OpenBoard();
    ASSERT_TRUE(board && board->listArrived());
    auto rows = Rows(board);
    ASSERT_EQ(rows.size(), 4u);
    // The reply lists 5, 12, 12 and no medals. The rows must come as 12, 12, 5, 0: the tie keeps
    // the order of the reply, although B's first number is 900 against 1, and a player without
    // `data` still gets a row with 0.
    const std::vector<std::vector<std::string>> expected = {{"#1", "Sixteen chars...", "12"},
                                                            {"#2", "B", "12"},
                                                            {"#3", "Fifteen chars..", "5"},
                                                            {"#4", "Zero", "0"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rank, expected[i][0]);
        EXPECT_EQ(rows[i].medals, expected[i][2]);
        // The fixture draws its pictures 200 pixels wide and the crop keeps the shorter side, so
        // 200 shows that the picture arrived.
        EXPECT_EQ(rows[i].pictureWidth, 200) << rows[i].rank;
    }
    // 16 characters show their first 13 and "..."; 15 stay whole.
    EXPECT_EQ(rows[0].name, "Sixteen chars...");
    // The name in row 0 reads the same shortened or whole, since its first 13 characters are
    // "Sixteen chars". Another ending shows the cut: "..!" has to turn into "...".
    EXPECT_EQ(KRO_LeaderboartController::ShortName("Sixteen chars..!"), "Sixteen chars...");
    EXPECT_EQ(KRO_LeaderboartController::ShortName("0123456789abcdef"), "0123456789abc...");
    EXPECT_EQ(rows[2].name, "Fifteen chars..");
    // Each row adds 140 + 10, and 20 comes on top: 620 for four rows. The tests below have 170 for
    // one row and 20 for none.
    EXPECT_EQ(board->content->transform().size.y, 140 * 4 + 10 * 4 + 20);
    EXPECT_EQ(Count("/graph"), 4);

    // Hiding and showing again asks nothing more.
    ASSERT_TRUE(host.Tap("LeaderboardPanel/CloseButton"));
    // Closing only hides the panel, so `board` still points to a live controller below and its
    // rows are kept.
    EXPECT_FALSE(GameObject::FindIncludingInactive("LeaderboardPanel")->activeSelf());
    ASSERT_TRUE(host.Tap("LeaderboardButton"));
    host.RunFrames(5);
    EXPECT_EQ(Count(LIST), 1);
    EXPECT_EQ(Rows(board).size(), 4u);
}

TEST_F(LeaderboardTest, OnePlayerUsesTheTemplateRowInTheEnglishMenu) {
    Answer(std::string("GET ") + LIST, {200, "[" + Player("solo", "Solo", "3|2|3") + "]"});
    OpenMenu(false);
    KRO_LeaderboartController* board = OpenBoard();
    ASSERT_TRUE(board);
    auto rows = Rows(board);
    // One row and not two: the template itself carries the only player.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rank, "#1");
    EXPECT_EQ(rows[0].name, "Solo");
    EXPECT_EQ(board->content->transform().size.y, 140 + 30);
    // The player's own medals are on the panel too.
    EXPECT_EQ(GameObject::Find("LeaderboardPanel/MyMedals/Count")
                  ->GetComponent<platform::Label>()
                  ->text(),
              "0");
}

TEST_F(LeaderboardTest, NoListHidesTheTemplateAndAnEmptyOneKeepsIt) {
    Answer(std::string("GET ") + LIST, {404, "{\"code\":404}"});
    OpenMenu(true);
    KRO_LeaderboartController* board = OpenBoard();
    ASSERT_TRUE(board && board->filled());
    // filled() means that the wait is over, with or without a list; listArrived() tells the two
    // apart.
    EXPECT_FALSE(board->listArrived());
    auto rows = Rows(board);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].active);

    // Replaces the 404 under the same key. It has to be set before the reloaded menu asks again.
    Answer(std::string("GET ") + LIST, {200, "[]"});
    platform::SceneManager::ReloadActiveScene();
    host.RunFrames(2);
    // The reload builds the menu anew, so the board is looked up again instead of using the old
    // pointer.
    board = OpenBoard();
    ASSERT_TRUE(board && board->listArrived());
    rows = Rows(board);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].active);
    EXPECT_EQ(rows[0].rank, "");
    EXPECT_EQ(board->content->transform().size.y, 20);
}

TEST_F(LeaderboardTest, WithoutNetworkTheBoardIsEmptyAtOnce) {
    OpenMenu(false);
    platform::Network::SetOverride(false);
    ASSERT_TRUE(host.Tap("LeaderboardButton"));
    host.RunFrames(1);  // the panel starts: the list is asked for and fails inside that step
    // Fetched by hand, since OpenBoard would keep running frames and hide a board that takes
    // longer than one.
    auto* board = GameObject::Find("LeaderboardPanel")->GetComponent<KRO_LeaderboartController>();
    EXPECT_TRUE(board->filled());
    EXPECT_FALSE(board->listArrived());
    EXPECT_FALSE(board->defaultItem->activeSelf());
    EXPECT_EQ(Count(LIST), 0);
}

TEST_F(LeaderboardTest, AListThatArrivesAfterTheMenuHasGoneChangesNothing) {
    Answer(std::string("GET ") + LIST,
           {200, "[" + Player("late", "Late", "1|1|1") + "]", "application/json", 800});
    OpenMenu(true);
    ASSERT_TRUE(host.Tap("LeaderboardButton"));
    platform::SceneManager::ReloadActiveScene();
    host.RunFrames(2);
    // The client lives for the run: its reply comes, and nobody is there to fill.
    ASSERT_TRUE(RunUntilReal(
        host, [&] { return platform::Debug::Contains("results respone"); }, 10));
    host.RunFrames(3);
    EXPECT_FALSE(platform::Debug::Contains("Done"));
    auto* panel = GameObject::FindIncludingInactive("LeaderboardPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(LeaderboardTest, LoginWithoutNetworkOnlySaysSo) {
    Answer(std::string("GET ") + LIST, {200, "[]"});
    OpenMenu(true);
    platform::Network::SetOverride(false);
    ASSERT_TRUE(host.Tap("LoginButton"));
    EXPECT_TRUE(platform::Debug::Contains("facebook login: No Internet"));
    platform::Network::SetOverride(true);
    // The first message contains "login" as well, so without clearing the log the next check would
    // pass on the old line.
    platform::Debug::ClearLog();
    ASSERT_TRUE(host.Tap("LoginButton"));
    EXPECT_TRUE(platform::Debug::Contains("login"));
    EXPECT_FALSE(platform::Debug::Contains("Login Fail"));
    EXPECT_TRUE(GameObject::Find("LoginButton"));
    EXPECT_TRUE(GameObject::Find("LeaderboardButton"));
}

}  // namespace
