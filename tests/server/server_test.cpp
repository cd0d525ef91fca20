// velunor-server on both storages: each path, bad input refused, many clients at once, the
// order of the list, the picture route; on SQLite, a kill -9 in the middle of writes.

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/image_codec.h"
#include "server/game_server.h"
#include "server/player_secret.h"
#include "server/record_rules.h"
#include "server/seed.h"
#include "server_support.h"

using Json = nlohmann::json;
using server_tests::TestStorage;

namespace {

// Logging in and updating share this path; the form's "method" field picks between them.
constexpr const char* LOGIN = "/games/mirrowen/api/login.php";
constexpr const char* LIST = "/games/mirrowen/api/get_all_players.php";

// Every test gets its own storage and its own server, which runs on a second thread while the test
// talks to it over real HTTP. Tests may also read the store directly, to check what was kept
// behind the server's answers.
class ServerTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        store = storage.Open();
        ASSERT_TRUE(store);
        GameServerOptions options;
        // Small enough for a handful of players to overflow the list, which the tests of its order
        // and of seeding rely on.
        options.maxPlayers = 5;
        server = std::make_unique<GameServer>(*store, options);
        std::string error;
        // Port 0 lets the system pick a free port, and Bind returns the one chosen. Binding comes
        // before the thread starts, so the port is known and bound by the time a client needs it.
        port = server->Bind("127.0.0.1", 0, &error);
        ASSERT_GT(port, 0) << error;
        thread = std::thread([this] { server->Serve(); });
    }
    // This runs even when SetUp gave up halfway, hence both checks. Stop has to come before join,
    // because Serve holds the thread until the server is told to end.
    void TearDown() override {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
    }

    httplib::Client Client() {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10, 0);
        return c;
    }
    // POST of a form; the status and the parsed body (null when it is no JSON).
    std::pair<int, Json> Post(const char* path, const httplib::Params& form) {
        auto c = Client();
        auto res = c.Post(path, form);
        // Status 0 stands for no HTTP answer at all, so it can never be mistaken for a refusal by
        // the server.
        if (!res) return {0, nullptr};
        // With exceptions turned off, a body that is not JSON yields a discarded value instead of
        // throwing.
        return {res->status, Json::parse(res->body, nullptr, false)};
    }
    Json List() {
        auto c = Client();
        auto res = c.Get(LIST);
        EXPECT_TRUE(res);
        if (!res) return nullptr;
        EXPECT_EQ(res->status, 200);
        return Json::parse(res->body, nullptr, false);
    }
    // Logs in as a player would, keeping the secret a new player is given.
    void Login(const std::string& id, const std::string& name) {
        // Looking up secrets[id] adds an empty entry for an id not seen before, so a first login
        // sends an empty secret and later ones send the one that was saved.
        auto [status, reply] =
            Post(LOGIN,
                 {{"method", "login"}, {"social_id", id}, {"name", name}, {"secret", secrets[id]}});
        EXPECT_EQ(status, 200) << id;
        // A secret comes only with the login that creates the player. Without this check, a second
        // login would overwrite the saved one with nothing.
        if (status == 200 && reply["data"].contains("secret"))
            secrets[id] = reply["data"]["secret"];
    }
    void Update(const std::string& id, const std::string& data) {
        EXPECT_EQ(
            Post(LOGIN,
                 {{"method", "update"}, {"social_id", id}, {"data", data}, {"secret", secrets[id]}})
                .first,
            200)
            << id;
    }

    // Declared before the server and the thread, so it is destroyed after them: the server holds a
    // reference to the store that lives in here.
    TestStorage storage{GetParam()};
    PlayerStore* store = nullptr;
    std::unique_ptr<GameServer> server;
    std::thread thread;
    int port = 0;
    std::map<std::string, std::string> secrets;
};

TEST_P(ServerTest, LoginCreatesOrFindsThePlayerAndUpdateStoresItsRecord) {
    // The first login creates the player, with the starting record "0|0|1" and a secret that the
    // later requests must send.
    auto [status, reply] =
        Post(LOGIN, {{"method", "login"}, {"social_id", "1001"}, {"name", "ដារ៉ា"}});
    ASSERT_EQ(status, 200);
    EXPECT_EQ(reply["code"], 200);
    EXPECT_EQ(reply["data"]["data"], "0|0|1");
    EXPECT_EQ(reply["data"]["name"], "ដារ៉ា");
    secrets["1001"] = reply["data"]["secret"];

    Update("1001", "340|7|8");
    // The second login brings another name for the same id. The name is replaced, the record sent
    // by the update stays, and the count below shows that no second player was made.
    auto again = Post(LOGIN, {{"method", "login"},
                              {"social_id", "1001"},
                              {"name", "Dara"},
                              {"secret", secrets["1001"]}});
    EXPECT_EQ(again.second["data"]["data"], "340|7|8");
    EXPECT_EQ(again.second["data"]["name"], "Dara");
    // A failed count turns into -1, which no expected number matches, so a storage error cannot
    // pass as a result.
    EXPECT_EQ(store->Count(nullptr).value_or(-1), 1);

    // Updating never creates a player. The refusal shows both in the HTTP status and in the "code"
    // field of the body.
    auto unknown = Post(LOGIN, {{"method", "update"}, {"social_id", "nobody"}, {"data", "1|1|1"}});
    EXPECT_EQ(unknown.first, 404);
    EXPECT_EQ(unknown.second["code"], 404);
}

// The secret is what ties progress to its owner, since ids are visible to everyone in the list.
// The test tries logins and updates with bad secrets, checks that nothing changed, and then does
// the same with the right one.
TEST_P(ServerTest, ANewPlayerGetsASecretAndNoOneElseWritesItsProgress) {
    const std::string id(64, 'k');  // the longest id there is
    auto [status, reply] = Post(LOGIN, {{"method", "login"}, {"social_id", id}, {"name", "Dara"}});
    ASSERT_EQ(status, 200);
    const std::string secret = reply["data"]["secret"];
    // Thirty-two lower-case hexadecimal digits; the bad secrets below are cut and changed to match
    // this form.
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Only its hash is kept.
    EXPECT_EQ(store->SecretHash(id, nullptr).value_or(std::nullopt), HashPlayerSecret(secret));

    // Differs from the real secret in its last digit only: a final 0 becomes 1, and anything else
    // becomes 0. A comparison that stopped early would let it in.
    const std::string wrong = secret.substr(0, 31) + (secret[31] == '0' ? "1" : "0");
    // Empty, one digit wrong, one digit short and one digit too long. Each is tried on both
    // methods, because a login could change the name and an update the record.
    for (const std::string& forged : {std::string(), wrong, secret.substr(0, 31), secret + "0"}) {
        auto login = Post(
            LOGIN, {{"method", "login"}, {"social_id", id}, {"name", "Thief"}, {"secret", forged}});
        EXPECT_EQ(login.first, 403) << forged;
        EXPECT_EQ(login.second["code"], 403);
        EXPECT_EQ(Post(LOGIN, {{"method", "update"},
                               {"social_id", id},
                               {"data", "999|60|61"},
                               {"secret", forged}})
                      .first,
                  403)
            << forged;
    }
    EXPECT_EQ(Post(LOGIN, {{"method", "update"}, {"social_id", id}, {"data", "999|60|61"}}).first,
              403);  // no secret at all
    // The starting record and the first name are still there, so neither "Thief" nor "999|60|61"
    // was stored along with the refusals.
    Json list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["data"], "0|0|1");
    EXPECT_EQ(list[0]["name"], "Dara");

    // With it: in, and a later login hands out no secret again.
    auto again =
        Post(LOGIN, {{"method", "login"}, {"social_id", id}, {"name", "Dara"}, {"secret", secret}});
    EXPECT_EQ(again.first, 200);
    EXPECT_FALSE(again.second["data"].contains("secret"));
    secrets[id] = secret;
    Update(id, "20|2|3");

    // A player made without a secret (a seeded one) is let in as before.
    ASSERT_TRUE(store->Put({{"demo-0001", "Demo", "5|1|2"}}, nullptr));
    auto demo = Post(LOGIN, {{"method", "login"}, {"social_id", "demo-0001"}, {"name", "Demo"}});
    EXPECT_EQ(demo.first, 200);
    EXPECT_FALSE(demo.second["data"].contains("secret"));
    // No secret was ever saved for this id, so an empty one is sent, and for a player without a
    // secret that is accepted.
    Update("demo-0001", "6|1|2");
    // Second in the list, because its one medal is behind the two medals of the player above.
    EXPECT_EQ(List()[1]["data"], "6|1|2");
}

// In a record such as "99|12|13" the first number is the score and the second the medals. So b and
// f tie on both and the id decides, c has as many medals but a lower score, and e comes after them
// with 7 medals in spite of its score of 500.
TEST_P(ServerTest, TheListIsBestFirstAndCappedAndTheRankAgrees) {
    // Medals first, then the best score, then the id.
    const std::vector<std::pair<std::string, std::string>> players = {
        {"a", "10|3|4"},  {"b", "99|12|13"}, {"c", "5|12|13"}, {"d", "1|0|1"},
        {"e", "500|7|8"}, {"f", "99|12|13"}, {"g", "0|1|2"},
    };
    for (const auto& [id, data] : players) {
        Login(id, "Player " + id);
        Update(id, data);
    }
    Json list = List();
    ASSERT_TRUE(list.is_array());
    std::vector<std::string> ids;
    for (const Json& p : list) ids.push_back(p["social_id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "f", "c", "e", "a"}));  // at most 5
    EXPECT_EQ(list[0]["data"], "99|12|13");
    EXPECT_EQ(list[0]["name"], "Player b");

    // With one medal g is sixth and with none d is seventh. Both fall outside the list of five, so
    // a rank is counted over all players and not over the list that is sent out.
    for (auto [id, rank] : {std::pair{"b", 1}, {"c", 3}, {"d", 7}, {"g", 6}}) {
        auto [status, reply] =
            Post(LIST, {{"method", "getUserGlobalRankMatchingId"}, {"user_id", id}});
        EXPECT_EQ(status, 200);
        EXPECT_EQ(reply["rank"], rank) << id;
    }
    EXPECT_EQ(Post(LIST, {{"method", "getUserGlobalRankMatchingId"}, {"user_id", "zz"}}).first,
              404);
}

TEST_P(ServerTest, BadInputIsRefusedAndNeverReachesTheStorage) {
    // The player p exists, so the updates below are refused for their data and not because the id
    // is unknown. Its untouched record is compared at the end.
    Login("p", "Dara");
    const std::string injection = "1|2|3'); DROP TABLE players; --";
    const httplib::Params refused[] = {
        {{"social_id", "p"}, {"name", "x"}},                         // no method
        {{"method", "delete"}, {"social_id", "p"}},                  // unknown method
        {{"method", "login"}, {"social_id", ""}, {"name", "x"}},     // empty id
        {{"method", "login"}, {"social_id", "a b"}, {"name", "x"}},  // space in the id
        {{"method", "login"}, {"social_id", std::string(65, '1')}, {"name", "x"}},  // id too long
        {{"method", "login"}, {"social_id", "q"}, {"name", ""}},                    // no name
        {{"method", "login"}, {"social_id", "q"}, {"name", "   "}},                 // blank name
        {{"method", "login"}, {"social_id", "q"}, {"name", "a\nb"}},      // control character
        {{"method", "login"}, {"social_id", "q"}, {"name", "\xff\xfe"}},  // not UTF-8
        {{"method", "login"}, {"social_id", "q"}, {"name", std::string(33, 'n')}},  // name too long
        {{"method", "update"}, {"social_id", "p"}, {"data", "1|2"}},
        {{"method", "update"}, {"social_id", "p"}, {"data", "1|2|3|4"}},
        {{"method", "update"}, {"social_id", "p"}, {"data", "1|two|3"}},
        {{"method", "update"}, {"social_id", "p"}, {"data", "1|-2|3"}},
        {{"method", "update"}, {"social_id", "p"}, {"data", "nan|2|3"}},
        {{"method", "update"}, {"social_id", "p"}, {"data", "1|Infinity|3"}},
        {{"method", "update"}, {"social_id", "p"}, {"data", "1|2|3.5"}},
        {{"method", "update"}, {"social_id", "p"}, {"data", injection}},
        {{"method", "update"}, {"social_id", "p'--"}, {"data", "1|2|3"}},
    };
    for (const auto& form : refused) {
        auto [status, reply] = Post(LOGIN, form);
        std::string shown;
        for (const auto& [k, v] : form) shown += k + "=" + v + " ";
        // The id with a quote is made of printable characters and therefore valid. It reaches the
        // lookup as plain text, matches no player and gives 404, while every other form in the
        // table gives 400.
        EXPECT_EQ(status, shown.find("p'--") != std::string::npos ? 404 : 400) << shown;
        EXPECT_TRUE(reply.is_object() && reply.contains("message")) << shown;
    }
    EXPECT_EQ(Post(LIST, {{"method", "rank"}, {"user_id", "p"}}).first, 400);
    // A form far larger than any the game sends is refused unread.
    EXPECT_EQ(
        Post(LOGIN, {{"method", "login"}, {"social_id", "q"}, {"name", std::string(20000, 'n')}})
            .first,
        413);

    // Only p is left, with its starting record: no refused login created q, and no refused update
    // changed p.
    Json list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["data"], "0|0|1");
    EXPECT_EQ(list[0]["name"], "Dara");
}

// The id is decoded from the path before it is checked. So "a%2Fb" is the valid id "a/b" and gets
// a picture, while "a%20b" holds a space and is refused with 400. An unknown size is refused in
// the same way, and an unknown path gives 404.
TEST_P(ServerTest, ThePictureRouteGivesAPicturePerId) {
    auto c = Client();
    struct Case {
        std::string target;
        int status, size;
    } cases[] = {{"/graph/1234/picture?type=large", 200, 200},
                 {"/graph/1234/picture?type=small", 200, 50},
                 {"/graph/a%2Fb/picture?type=normal&format=jpeg", 200, 100},
                 {"/graph/1234/picture?type=huge", 400, 0},
                 {"/graph/a%20b/picture", 400, 0},
                 {"/nothing", 404, 0}};
    for (const Case& k : cases) {
        auto res = c.Get(k.target);
        ASSERT_TRUE(res) << k.target;
        EXPECT_EQ(res->status, k.status) << k.target;
        // A refusal carries no picture to decode, so the size of 0 in those rows is never
        // compared.
        if (k.status != 200) continue;
        auto picture = platform::DecodeImage(
            std::span(reinterpret_cast<const std::uint8_t*>(res->body.data()), res->body.size()));
        ASSERT_TRUE(picture) << k.target;
        EXPECT_EQ(picture->width, k.size);
    }
    // The same id always gets the same picture.
    EXPECT_EQ(c.Get("/graph/77/picture")->body, c.Get("/graph/77/picture")->body);
}

// Each client logs in once, then alternates 8 updates with 8 reads of the list: 17 requests each
// and 408 in all, with writes and list reads overlapping.
TEST_P(ServerTest, ManyClientsAtOnce) {
    constexpr int CLIENTS = 24, UPDATES = 8;
    std::vector<std::thread> clients;
    // Atomic because all the client threads add to it. The threads only count, and the test itself
    // checks the total after they have been joined.
    std::atomic<int> failures{0};
    for (int i = 0; i < CLIENTS; ++i)
        clients.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(20, 0);
            const std::string id = "c" + std::to_string(i);
            auto ok = [&](const httplib::Result& res) {
                if (!res || res->status != 200) ++failures;
            };
            auto login = c.Post(
                LOGIN,
                httplib::Params{{"method", "login"}, {"social_id", id}, {"name", "Client " + id}});
            ok(login);
            const Json reply = login ? Json::parse(login->body, nullptr, false) : Json();
            // After a failed login the secret stays empty. The thread still goes on, and the
            // failed login is already in the count.
            const std::string secret = reply.is_object() && reply["data"].contains("secret")
                                           ? reply["data"]["secret"]
                                           : "";
            for (int u = 1; u <= UPDATES; ++u) {
                // Client i ends on its eighth update, "80|i|8": the same score for all, with i
                // medals. The requests of one client follow one another, so its last update is
                // also the last one stored.
                ok(c.Post(LOGIN, httplib::Params{
                                     {"method", "update"},
                                     {"social_id", id},
                                     {"secret", secret},
                                     {"data", std::to_string(u * 10) + "|" + std::to_string(i) +
                                                  "|" + std::to_string(u)}}));
                ok(c.Get(LIST));
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(store->Count(nullptr).value_or(-1), CLIENTS);
    auto best = store->Best(100, nullptr);
    ASSERT_TRUE(best);
    ASSERT_EQ(best->size(), static_cast<std::size_t>(CLIENTS));
    // A record that still held an earlier score, such as "70|", would mean that an update was lost
    // or stored out of order.
    for (const PlayerRecord& p : *best) EXPECT_EQ(p.data.substr(0, 3), "80|") << p.social_id;
    // Medals equal the client's number, so the highest number, c23, comes first.
    EXPECT_EQ((*best)[0].social_id, "c" + std::to_string(CLIENTS - 1));
}

// The store holds all 2000 seeded players while the list sent out keeps to its five. Neighbours
// may have equal medals, so the check is "not fewer" and not "more".
TEST_P(ServerTest, SeedingFillsTheListAndItStaysSmall) {
    std::string error;
    ASSERT_TRUE(SeedPlayers(*store, 2000, &error)) << error;
    EXPECT_EQ(store->Count(nullptr).value_or(-1), 2000);
    Json list = List();
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(RecordMedal(list[i - 1]["data"].get<std::string>()),
                  RecordMedal(list[i]["data"].get<std::string>()));
}

// Runs each test above once per storage. The kind also serves as the test's name suffix, which
// must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Storages, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
