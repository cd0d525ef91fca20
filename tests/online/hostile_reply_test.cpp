// Replies a hostile server could send: members nested to any depth, ill-formed text, lists far
// longer than the board, names made to break lines. None crashes the client, each costs it at
// most the rows it shows, and the log stays a few lines per reply.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/leaderboard_view.h"
#include "online/server_parsing_service.h"
#include "online/server_replies.h"
#include "online_fixture.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"

using Players = std::optional<std::vector<KRO_Player>>;

namespace {

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::vector<std::string> Names(const Players& players) {
    std::vector<std::string> names;
    if (players)
        for (const KRO_Player& p : *players) names.push_back(p.name.value_or("(none)"));
    return names;
}

class HostileReplyTest : public OnlineTest {
  protected:
    void SetUp() override {
        OnlineTest::SetUp();
        client =
            platform::GameObject::Create("ParseService")->AddComponent<DUXServerParsingService>();
    }

    Players AllPlayers(const std::string& body) {
        Answer(std::string("GET ") + LIST, {200, body});
        bool done = false;
        Players got;
        client->GetAllPlayers([&](Players players) {
            got = std::move(players);
            done = true;
        });
        EXPECT_TRUE(RunUntilReal(
            host, [&] { return done; }, 20));
        return got;
    }

    platform::HeadlessHost host;
    DUXServerParsingService* client = nullptr;
};

// A member that is an array or an object is no player's text: its row is skipped and the member
// never written out again; a reply nested past the bound is refused before any tree is built.
TEST_F(HostileReplyTest, NestedMembersSkipTheirRowAndDeepNestingIsRefused) {
    const std::string deep = Nested(80000);
    struct Case {
        std::string reply;
        std::optional<std::vector<std::string>> names;
    } cases[] = {
        {R"([{"name":"A"},{"name":[["B"]]},{"name":"C","data":{"x":1}},)"
         R"({"name":"D","social_id":[]},{"name":"E","extra":[[1]]}])",
         std::vector<std::string>{"A", "E"}},
        {R"([{"name":"A"},{"name":)" + deep + "}]", std::nullopt},
        {R"([{"name":"A"},{"data":)" + deep + "}]", std::nullopt},
        {R"([{"name":"A"},)" + deep + "]", std::nullopt},
        {deep, std::nullopt},
    };
    for (const Case& c : cases) {
        Players players = AllPlayers(c.reply);
        ASSERT_EQ(players.has_value(), c.names.has_value()) << c.reply.substr(0, 80);
        if (c.names) {
            EXPECT_EQ(Names(players), *c.names);
        }
    }
    EXPECT_TRUE(platform::Debug::Contains("player list reply nests deeper than"));
}

TEST_F(HostileReplyTest, LoginAndRankRepliesNestedAnyDepthGiveNoResult) {
    const std::string deep = Nested(80000);
    const std::string logins[] = {
        R"({"code":)" + deep + R"(,"data":{"data":"1|2|3"}})",
        R"({"code":200,"data":{"data":)" + deep + "}}",
        R"({"code":200,"data":{"data":["1|2|3"]}})",
    };
    for (const std::string& reply : logins) {
        Answer(std::string("POST ") + LOGIN, {200, reply});
        bool done = false;
        std::optional<std::string> got = "unset";
        client->GetPlayerData("p", "Dara", [&](std::optional<std::string> data) {
            got = data;
            done = true;
        });
        ASSERT_TRUE(RunUntilReal(
            host, [&] { return done; }, 20));
        EXPECT_FALSE(got) << reply.substr(0, 60);
    }
    for (const std::string& reply :
         {R"({"code":200,"rank":3,"name":)" + deep + "}", R"({"rank":)" + deep + "}"}) {
        Answer(std::string("POST ") + LIST, {200, reply});
        bool done = false;
        std::optional<KRO_Player> got;
        client->GetPlayerRank("p", [&](std::optional<KRO_Player> player) {
            got = std::move(player);
            done = true;
        });
        ASSERT_TRUE(RunUntilReal(
            host, [&] { return done; }, 20));
        EXPECT_FALSE(got) << reply.substr(0, 60);
    }
}

// The JSON reader refuses a whole text for one ill-formed byte; the list loses only that row.
TEST_F(HostileReplyTest, AnIllFormedNameSkipsItsRowOnly) {
    const std::string khmer = "\xE1\x9E\x8A\xE1\x9E\xB6\xE1\x9E\x9A\xE1\x9E\xB6";  // ដារា
    for (const std::string bad : {"\xFF", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                  "\xE1\x9E", "ok\x80", "\xEF\xBF\xBF"}) {
        const std::string reply = R"([{"name":"A"},{"name":")" + bad + R"("},{"name":")" + khmer +
                                  R"(","data":"1|2|3"},{"social_id":")" + bad + R"(","name":"D"}])";
        EXPECT_EQ(Names(AllPlayers(reply)), (std::vector<std::string>{"A", khmer})) << reply;
    }
    // Outside a text an ill-formed byte is a broken reply, as before.
    EXPECT_FALSE(AllPlayers("[{\"name\":\"A\"}\xFF]"));
}

// The board shows the first rows only, and the client reads no further: a list of five million
// empty objects (once out of memory) costs what a hundred rows do.
TEST_F(HostileReplyTest, TheListIsReadUpToTheRowCapAndNoFurther) {
    std::string hundredFifty = "[";
    for (int i = 0; i < 150; ++i)
        hundredFifty += (i ? "," : "") + std::string(R"({"name":"P)") + std::to_string(i) + "\"}";
    Players players = AllPlayers(hundredFifty + "]");
    ASSERT_TRUE(players);
    EXPECT_EQ(players->size(), OnlineSettings::MaxRows());
    EXPECT_EQ(players->back().name, "P99");

    std::string flood = "[";
    for (int i = 0; i < 5000000; ++i) flood += i ? ",{}" : "{}";
    for (const std::string& tail : {std::string("]"), std::string(",{\"name\":")}) {
        Players many = DUXServerParsingService::ParsePlayers(flood + tail, 100);
        ASSERT_TRUE(many);
        EXPECT_EQ(many->size(), 100u);
    }
}

// Both readers of the list, given the same reply, keep the same players: a member named twice
// counts with its later value in each.
TEST(PlayerListReaders, KeepTheSameMemberWhenANameRepeats) {
    struct Case {
        std::string reply;
        bool kept;
        std::optional<std::string> name;
        float medal;
    } cases[] = {
        {R"([{"name":"a","name":"b","data":"1|2|3"}])", true, "b", 2},
        {R"([{"name":"a","data":"1|2|3","data":"1|7|3"}])", true, "a", 7},
        {R"([{"name":["x"],"name":"b"}])", true, "b", 0},
        {R"([{"name":"b","name":{"x":1}}])", false, std::nullopt, 0},
        {R"([{"name":"a","name":null}])", true, std::nullopt, 0},
        {R"([{"name":"a","name":7}])", true, "7", 0},
        {R"([{"social_id":"1","social_id":"2","name":"a","name":"b","name":"c"}])", true, "c", 0},
    };
    for (const Case& c : cases) {
        PlayerListRead streaming = server_replies::ReadPlayersStreaming(c.reply, 100);
        PlayerListRead tree = server_replies::ReadPlayersTree(c.reply, 100);
        ASSERT_EQ(streaming.outcome, PlayerListRead::Outcome::List) << c.reply;
        ASSERT_EQ(tree.outcome, PlayerListRead::Outcome::List) << c.reply;
        ASSERT_EQ(streaming.players.size(), tree.players.size()) << c.reply;
        ASSERT_EQ(streaming.skipped, tree.skipped) << c.reply;
        for (std::size_t i = 0; i < tree.players.size(); ++i) {
            EXPECT_EQ(streaming.players[i].social_id, tree.players[i].social_id) << c.reply;
            EXPECT_EQ(streaming.players[i].name, tree.players[i].name) << c.reply;
            EXPECT_EQ(streaming.players[i].medal, tree.players[i].medal) << c.reply;
        }
        ASSERT_EQ(tree.players.size(), c.kept ? 1u : 0u) << c.reply;
        if (c.kept) {
            EXPECT_EQ(tree.players[0].name, c.name) << c.reply;
            EXPECT_EQ(tree.players[0].medal, c.medal) << c.reply;
        }
    }
}

// One reply writes a handful of lines, none longer than a line's worth, however long the list
// or its names.
TEST_F(HostileReplyTest, AReplyLogsAFewShortLines) {
    const std::string longName(1 << 16, 'x');
    std::string reply = "[";
    for (int i = 0; i < 300; ++i)
        reply += (i ? "," : "") + std::string(R"({"name":")") + longName + "\"}";
    reply += "]";
    platform::Debug::ClearLog();
    Players players = DUXServerParsingService::ParsePlayers(reply, 100);
    ASSERT_TRUE(players);
    std::size_t bytes = 0;
    for (const std::string& line : platform::Debug::Lines()) {
        EXPECT_LT(line.size(), 400u);
        bytes += line.size();
    }
    EXPECT_LT(platform::Debug::Lines().size(), 30u);
    EXPECT_LT(bytes, 8000u);
}

}  // namespace

namespace {

using LeaderboardLines = OnlineTest;

// `velunor --leaderboard` prints one line of four tab-separated fields per row, whatever the
// names hold.
TEST_F(LeaderboardLines, NamesWithTabsAndLineBreaksStayOnTheirLine) {
    PicturesOffline();
    Answer(std::string("GET ") + LIST,
           {200, R"([{"social_id":"1","name":"A\tB\nC","data":"0|9|1"},)"
                 R"({"social_id":"2","name":"D\\E\r\u0001","data":"0|5|1"}])"});
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    LeaderboardViewOptions options;
    options.khmer = false;
    options.out = out;
    options.maxSeconds = 20;
    ASSERT_EQ(RunLeaderboardView(options), 0);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(text, "#1\tA\\tB\\nC\t9\tnone\n#2\tD\\\\E\\r\\x01\t5\tnone\n");
}

}  // namespace
