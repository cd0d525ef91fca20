// The game-server client: its four operations without network, the reply handlers' reading of
// good, empty, failed and malformed replies, and the forms it sends.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/server_parsing_service.h"
#include "online_fixture.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"

using Players = std::optional<std::vector<KRO_Player>>;

namespace {

// Fixture for the client's tests. A test sets a canned reply with Answer under a key of method and
// path, calls one operation, and runs the host's frames until the callback has written its result
// into a local variable.
class ServerClientTest : public OnlineTest {
  protected:
    void SetUp() override {
        OnlineTest::SetUp();
        // The client is a component, so it has to sit on a game object. The object owns it and
        // `client` only borrows the pointer. The host member is built before SetUp runs, so there
        // is an engine to create the object in.
        client =
            platform::GameObject::Create("ParseService")->AddComponent<DUXServerParsingService>();
    }

    // Runs frames until the callback set `done`.
    bool Wait(const bool& done) {
        // `done` comes in by reference and is read again on each check, so a write made by the
        // callback ends the wait. A false result means the callback never ran.
        return RunUntilReal(
            host, [&] { return done; }, 10);
    }

    // Turns the callback into a return value. An empty result can mean that the callback delivered
    // no list or that it never came, and the check on Wait tells the two apart.
    Players AllPlayers() {
        bool done = false;
        Players got;
        client->GetAllPlayers([&](Players players) {
            got = std::move(players);
            done = true;
        });
        EXPECT_TRUE(Wait(done));
        return got;
    }

    platform::HeadlessHost host;
    DUXServerParsingService* client = nullptr;
};

TEST_F(ServerClientTest, WithoutNetworkEveryCallbackRunsInsideTheCallAndNothingIsSent) {
    // With the network overridden to absent, each operation has to report failure itself. The
    // callbacks may capture locals by reference because they are done before the calls return.
    platform::Network::SetOverride(false);
    int calls = 0;
    client->PushPlayerData("p", "1|2|3", [&](bool ok) {
        EXPECT_FALSE(ok);
        ++calls;
    });
    client->GetPlayerData("p", "Dara", [&](std::optional<std::string> data) {
        EXPECT_FALSE(data);
        ++calls;
    });
    client->GetPlayerRank("p", [&](std::optional<KRO_Player> player) {
        EXPECT_FALSE(player);
        ++calls;
    });
    client->GetAllPlayers([&](Players players) {
        EXPECT_FALSE(players);
        ++calls;
    });
    // Counted before a single frame has run, so four calls here prove that the callbacks ran
    // inside the operations and were not put off to a later frame.
    EXPECT_EQ(calls, 4);
    // A request that was merely queued would get its chance to start in these frames.
    host.RunFrames(5);
    EXPECT_EQ(Count(LIST) + Count(LOGIN), 0);
    EXPECT_EQ(platform::Http::ActiveRequests(), 0u);
}

TEST_F(ServerClientTest, TheListKeepsTheServersOrderAndReadsMedalsFromTheRecord) {
    // The medal is the second field between the bars: "120|35|12" gives 35. A record with one
    // field, a missing record, "nan" and "x" all give 0, and the player stays in the list.
    Answer(
        std::string("GET ") + LIST,
        {200,
         R"([{"social_id":"a","name":"A","data":"120|35|12"},{"social_id":"b","name":"B","data":"120"},)"
         R"({"social_id":"c","name":"C"},{"social_id":7,"name":"N","data":"1|12|1"},)"
         R"({"social_id":"d","name":"D","data":"1|nan|1"},{"name":"E","data":"1|x|2"}, 5])"});
    Players players = AllPlayers();
    ASSERT_TRUE(players);
    ASSERT_EQ(players->size(), 6u);  // the element that is no player object is skipped
    const std::vector<std::pair<std::string, float>> expected = {{"A", 35}, {"B", 0}, {"C", 0},
                                                                 {"N", 12}, {"D", 0}, {"E", 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The "-" stands in for a missing name, so a lost name shows up as a mismatch with the
        // expected one.
        EXPECT_EQ((*players)[i].name.value_or("-"), expected[i].first);
        EXPECT_EQ((*players)[i].medal, expected[i].second) << expected[i].first;
    }
    // A numeric id is kept as its text, 7 becoming "7", while a member that is not there leaves
    // the optional empty.
    EXPECT_EQ((*players)[3].social_id.value_or(""), "7");
    EXPECT_FALSE((*players)[5].social_id);
    EXPECT_TRUE(platform::Debug::Contains("Name: A"));
    EXPECT_EQ(Count(LIST), 1);

    // An empty array is a good reply: the list is present and has no players, unlike the missing
    // list that a failure gives.
    Answer(std::string("GET ") + LIST, {200, "[]"});
    players = AllPlayers();
    ASSERT_TRUE(players);
    EXPECT_TRUE(players->empty());
}

// The plain lists the server sends are read straight into players; members holding fractions or
// nested values are read through the JSON tree. Either way a player gets the same fields, and
// every name is logged once.
TEST_F(ServerClientTest, EveryShapeOfMemberGivesTheSamePlayersAndOneLogLineEach) {
    struct Expected {
        std::optional<std::string> id;
        std::optional<std::string> name;
        float medal;
    };
    // Three objects among three other elements. A repeated member takes its last value, so null
    // and then "B" gives "B". The id 18446744073709551615 is the largest unsigned 64-bit number
    // and must keep every digit, which a double could not do. The empty object still counts as a
    // player.
    const std::string plain =
        R"([{"social_id":true,"name":"A","data":"1|5|1","rank":-3},)"
        R"({"name":null,"name":"B","data":"0|2|0","social_id":18446744073709551615},)"
        R"("s",null,4,{}])";
    // The nested "extra" and the fractions belong to the other way of reading. A null id counts as
    // absent, the number 2.5 is no record text and so gives medal 0, and "C2" wins over "C". The
    // array, number, string and null elements are dropped, which leaves four players.
    const std::string nested = R"([{"social_id":true,"name":"A","data":"1|5|1","extra":{"x":[1]}},)"
                               R"({"name":"B","data":2.5,"social_id":null},[1,2],)"
                               R"({"name":"C","name":"C2","data":"0|3.5|1"},1.5,"s",null,{}])";
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
        {plain,
         {{"true", "A", 5}, {"18446744073709551615", "B", 2}, {std::nullopt, std::nullopt, 0}}},
        {nested,
         {{"true", "A", 5},
          {std::nullopt, "B", 0},
          {std::nullopt, "C2", 3.5f},
          {std::nullopt, std::nullopt, 0}}},
    };
    for (const auto& [reply, expected] : cases) {
        // Starts each reply with an empty log, so that the counts below belong to this reply
        // alone.
        platform::Debug::ClearLog();
        Players players = DUXServerParsingService::ParsePlayers(reply, 100);
        ASSERT_TRUE(players) << reply;
        ASSERT_EQ(players->size(), expected.size()) << reply;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*players)[i].social_id, expected[i].id) << reply << " #" << i;
            EXPECT_EQ((*players)[i].name, expected[i].name) << reply << " #" << i;
            EXPECT_EQ((*players)[i].medal, expected[i].medal) << reply << " #" << i;
        }
        EXPECT_EQ(platform::Debug::Count("Name: A"), 1u) << reply;
        // The total equals the number of players, 3 and then 4, so a player without a name is
        // logged too and a skipped element is not.
        EXPECT_EQ(platform::Debug::Count("Name: "), expected.size()) << reply;
        EXPECT_TRUE(platform::Debug::Contains(" elements are not player objects; skipped"))
            << reply;
    }
}

TEST_F(ServerClientTest, FailedEmptyAndMalformedListsGiveNoList) {
    // Two error statuses, an empty body, JSON cut off in the middle, and valid JSON whose root is
    // an object instead of an array. Each has to end in a callback without a list.
    const Reply replies[] = {
        {404, R"({"code":404,"message":"gone"})"},
        {500, "oops", "text/plain"},
        {200, ""},
        {200, "[{\"name\": "},
        {200, R"({"players":[]})"},
    };
    for (const Reply& reply : replies) {
        Answer(std::string("GET ") + LIST, reply);
        EXPECT_FALSE(AllPlayers()) << reply.status << " " << reply.body;
    }
    EXPECT_TRUE(platform::Debug::Contains("404 Not Found"));
}

TEST_F(ServerClientTest, LoginHandsOnTheInnerDataText) {
    // Empty text and no text are different results. Valid JSON without an inner record gives "",
    // also where the outer data is a string and not an object. An empty or unreadable body gives
    // no value at all.
    struct Case {
        std::string reply;
        std::optional<std::string> data;
    } cases[] = {
        {R"({"code":200,"data":{"social_id":"p","data":"340|7|8"}})", "340|7|8"},
        {R"({"code":200})", ""},
        {R"({"code":200,"data":{}})", ""},
        {R"({"code":200,"data":"340|7|8"})", ""},
        {"", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        Answer(std::string("POST ") + LOGIN, {200, c.reply});
        bool done = false;
        // Starts with a text that no case expects, so a callback that failed to hand on its result
        // would not pass unnoticed.
        std::optional<std::string> got = "unset";
        client->GetPlayerData("p", "Dara Keo", [&](std::optional<std::string> data) {
            got = data;
            done = true;
        });
        ASSERT_TRUE(Wait(done)) << c.reply;
        EXPECT_EQ(got, c.data) << c.reply;
    }
    // The form encoding writes the space in the name as a plus sign.
    EXPECT_EQ(Form(LOGIN), "social_id=p&name=Dara+Keo&method=login");
    EXPECT_TRUE(platform::Debug::Contains("code: 200"));
}

TEST_F(ServerClientTest, APushSucceedsOnAnyNonEmptyReply) {
    // The body's content is not judged: an error message under status 200 is a success. An empty
    // body fails, and so does status 404 even with a body.
    struct Case {
        Reply reply;
        bool ok;
    } cases[] = {
        {{200, R"({"error":"unknown player"})"}, true}, {{200, ""}, false}, {{404, "{}"}, false}};
    for (const Case& c : cases) {
        Answer(std::string("POST ") + LOGIN, c.reply);
        // `got` starts as the opposite of the expected value, so only the callback's own write can
        // make the check pass.
        bool done = false, got = !c.ok;
        client->PushPlayerData("p1", "340|7|8", [&](bool ok) {
            got = ok;
            done = true;
        });
        ASSERT_TRUE(Wait(done));
        EXPECT_EQ(got, c.ok) << c.reply.body;
    }
    // The bars of the record must be escaped as %7C in the form.
    EXPECT_EQ(Form(LOGIN), "social_id=p1&data=340%7C7%7C8&method=update");
}

// The rank reply reaches the callback: the player as the server keeps it, with its place.
TEST_F(ServerClientTest, ARankReplyHandsOnThePlayerWithItsRank) {
    // A player is handed on only with a numeric rank above 0. The text "3", rank 0, a missing
    // rank, a name that is an array and a root that is no object each give none, although the HTTP
    // status is 200 throughout.
    struct Case {
        std::string reply;
        int rank;  // 0: no player
    } cases[] = {
        {R"({"code":200,"rank":3,"social_id":"p","name":"Dara","data":"1|5|2"})", 3},
        {R"({"code":200,"rank":1})", 1},
        {R"({"code":200})", 0},
        {R"({"code":200,"rank":"3"})", 0},
        {R"({"code":200,"rank":0})", 0},
        {R"({"code":200,"rank":2,"name":["Dara"]})", 0},
        {R"([3])", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        Answer(std::string("POST ") + LIST, {200, c.reply});
        bool done = false;
        std::optional<KRO_Player> got;
        client->GetPlayerRank("p", [&](std::optional<KRO_Player> player) {
            got = std::move(player);
            done = true;
        });
        ASSERT_TRUE(Wait(done)) << c.reply;
        ASSERT_EQ(got.has_value(), c.rank != 0) << c.reply;
        if (got) {
            EXPECT_EQ(got->rank, c.rank) << c.reply;
        }
    }
    // Asks once more with the full reply to check the remaining fields. As this reply does hold a
    // player, the wait can look at `got` itself.
    Answer(std::string("POST ") + LIST, {200, cases[0].reply});
    std::optional<KRO_Player> got;
    client->GetPlayerRank("p", [&](std::optional<KRO_Player> player) { got = std::move(player); });
    ASSERT_TRUE(RunUntilReal(
        host, [&] { return got.has_value(); }, 10));
    EXPECT_EQ(got->social_id, "p");
    EXPECT_EQ(got->name, "Dara");
    EXPECT_EQ(got->medal, 5);
    // This request names the player user_id, where the login and update forms say social_id.
    EXPECT_EQ(Form(LIST), "user_id=p&method=getUserGlobalRankMatchingId");
}

}  // namespace
