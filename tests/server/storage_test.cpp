// The storages beyond their calls: SQLite's write-ahead log, databases from before secrets,
// PostgreSQL restarting under the server, ties ordered by bytes whatever the database's
// locale, and several servers on one database.

#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/game_server.h"
#include "server/player_secret.h"
#include "server/record_rules.h"
#include "server_support.h"

using Json = nlohmann::json;
using server_tests::RunScript;
using server_tests::TestStorage;

namespace {

constexpr const char* LOGIN = "/games/mirrowen/api/login.php";
constexpr const char* LIST = "/games/mirrowen/api/get_all_players.php";

// Reads the file through a connection of its own, beside the store's. Gives the first column of
// the first row; an error, no row and a NULL all come back as an empty string.
std::string SqliteText(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // A statement must be finalized before its connection closes, or sqlite3_close refuses
        // with SQLITE_BUSY. Finalizing null, after a failed prepare, does nothing.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// sqlite3_exec runs every statement in the text, so a whole schema with its rows fits in one call.
// Opening creates the file when it is not there yet.
bool SqliteRun(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A server on its own thread, for one test.
struct RunningServer {
    // Only refers to the store, which must outlive this object; the tests declare the store first
    // for that reason. Binding before the thread starts means the port is known when the
    // constructor returns.
    explicit RunningServer(PlayerStore& store) : server(store, {}) {
        std::string error;
        port = server.Bind("127.0.0.1", 0, &error);
        EXPECT_GT(port, 0) << error;
        thread = std::thread([this] { server.Serve(); });
    }
    // Stop makes Serve return, so the join can finish. Destroying a thread that is still joinable
    // would end the whole process.
    ~RunningServer() {
        server.Stop();
        thread.join();
    }
    std::pair<int, Json> Post(const char* path, const httplib::Params& form) {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10, 0);
        auto res = c.Post(path, form);
        if (!res) return {0, nullptr};
        return {res->status, Json::parse(res->body, nullptr, false)};
    }
    // Any failure gives a null value, whose size is 0, so a check on the number of players fails
    // instead of crashing.
    Json List() {
        httplib::Client c("127.0.0.1", port);
        auto res = c.Get(LIST);
        return res && res->status == 200 ? Json::parse(res->body, nullptr, false) : Json();
    }
    GameServer server;
    int port = 0;
    std::thread thread;
};

TEST(SqliteStore, KeepsAWriteAheadLog) {
    TestStorage storage("sqlite");
    ASSERT_TRUE(storage.Open());
    ASSERT_TRUE(storage.store->Login("p", "Dara", nullptr));
    // Cutting seven characters takes "sqlite:" off the address and leaves the path. Write-ahead
    // logging is recorded in the database file itself, so this second connection sees the mode the
    // store has set.
    EXPECT_EQ(SqliteText(storage.db.substr(7), "PRAGMA journal_mode"), "wal");
}

class StorageTest : public ::testing::TestWithParam<std::string> {};

TEST_P(StorageTest, ADatabaseFromBeforeSecretsIsUpgradedAndItsPlayersKeepTheirWay) {
    TestStorage storage(GetParam());
    // The old table has no column for a secret. Medal and score repeat what the record says:
    // '5|2|3' is 2 medals and a score of 5. The same text runs on both storages.
    const char* OLD_SCHEMA =
        "CREATE TABLE players (social_id TEXT PRIMARY KEY, name TEXT NOT NULL, data TEXT NOT "
        "NULL, medal DOUBLE PRECISION NOT NULL, score DOUBLE PRECISION NOT NULL);"
        "INSERT INTO players VALUES ('old', 'Old', '5|2|3', 2, 5);"
        "INSERT INTO players VALUES ('older', 'Older', '9|2|3', 2, 9)";
    // The old tables have to exist before Open, which then finds them and upgrades them instead of
    // starting from an empty database.
    if (GetParam() == "sqlite")
        ASSERT_TRUE(SqliteRun(storage.db.substr(7), OLD_SCHEMA));
    else
        ASSERT_TRUE(server_tests::Sql(storage.db, OLD_SCHEMA));
    PlayerStore* store = storage.Open();
    ASSERT_TRUE(store);
    // An empty string inside both optionals: the lookup worked, the player was found, and it has
    // no secret.
    EXPECT_EQ(store->SecretHash("old", nullptr), std::optional<std::optional<std::string>>(""));
    auto rank = store->Rank("old", nullptr);  // counted from the players already there
    ASSERT_TRUE(rank && *rank);
    // Both old players have 2 medals, and the 9 points of the other one beat the 5 of this one.
    EXPECT_EQ((*rank)->rank, 2);
    RunningServer server(*store);
    auto [status, reply] =
        server.Post(LOGIN, {{"method", "login"}, {"social_id", "old"}, {"name", "Old"}});
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply["data"]["data"], "5|2|3");
    EXPECT_FALSE(reply["data"].contains("secret"));
    // The form has no secret field at all, and for a player from before secrets that is enough.
    EXPECT_EQ(
        server.Post(LOGIN, {{"method", "update"}, {"social_id", "old"}, {"data", "9|3|4"}}).first,
        200);
    // Opening it again finds the column there.
    storage.store.reset();
    EXPECT_TRUE(storage.Open());
}

// Ranks come from counts the storage keeps beside the players: after many changes they still
// agree with the list's own order.
TEST_P(StorageTest, RanksAgreeWithTheOrderAfterManyChanges) {
    TestStorage storage(GetParam());
    PlayerStore* store = storage.Open();
    ASSERT_TRUE(store);
    // The fixed seed makes each run go through the same changes, so a failure can be repeated.
    std::mt19937 random(7);
    auto record = [&] {
        // Few medal counts and scores, so that many players tie.
        return std::to_string(random() % 4 * 10) + "|" + std::to_string(random() % 5) + "|1";
    };
    std::vector<PlayerRecord> players;
    for (int i = 0; i < 120; ++i) players.push_back({"p" + std::to_string(i), "P", record()});
    ASSERT_TRUE(store->Put(players, nullptr));
    for (int i = 0; i < 300; ++i) {
        // Numbers go up to 139 while only p0 to p119 exist at the start, so some changes meet an
        // unknown player.
        const std::string id = "p" + std::to_string(random() % 140);
        const std::string data = record();
        // About one change in three goes through Put, which may replace a player or add one. The
        // rest are updates, and an update for an unknown id turns into a login that creates the
        // player. Every way of writing thus has to keep the counts right.
        if (random() % 3 == 0) {
            ASSERT_TRUE(store->Put({{id, "P", data}}, nullptr));
        } else if (store->Update(id, data, RecordMedal(data), RecordScore(data), nullptr) ==
                   PlayerStore::UpdateResult::UnknownPlayer) {
            ASSERT_TRUE(store->Login(id, "P", nullptr));
        }
    }
    // At most 140 players can exist, so a limit of 1000 returns them all and every rank gets
    // compared.
    auto best = store->Best(1000, nullptr);
    ASSERT_TRUE(best);
    for (std::size_t i = 0; i < best->size(); ++i) {
        auto rank = store->Rank((*best)[i].social_id, nullptr);
        ASSERT_TRUE(rank && *rank);
        // Ties are settled by the id, so no two players share a rank: the player at position 0 has
        // rank 1, the next one rank 2, however many records are equal.
        EXPECT_EQ((*rank)->rank, static_cast<long long>(i + 1)) << (*best)[i].social_id;
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A cluster of this test's own: restarting the shared one would cut the other tests.
class OwnCluster {
  public:
    // The folder's name differs from that of the shared cluster, so both can run side by side in
    // one process.
    OwnCluster() : dir_("/tmp/velunor-pg-r" + std::to_string(::getpid())) {
        // Empty when the cluster did not start, which the test must check before using it.
        uri = RunScript(Script() + " start " + dir_);
    }
    ~OwnCluster() { RunScript(Script() + " stop " + dir_); }
    // True only if the script ended with exit code 0.
    bool Restart() { return ::system((Script() + " restart " + dir_).c_str()) == 0; }
    std::string uri;

  private:
    // The quotes keep a path with spaces together as one word for the shell.
    static std::string Script() { return std::string("'") + VELUNOR_PG_CLUSTER_SCRIPT + "'"; }
    std::string dir_;
};

TEST(PostgresStore, EveryRequestSucceedsAfterTheDatabaseRestarts) {
    // Declared first and so destroyed last: the server stops and the store closes before the
    // cluster is shut down.
    OwnCluster cluster;
    ASSERT_FALSE(cluster.uri.empty());
    std::string error;
    auto store = OpenPlayerStore(cluster.uri, &error);
    ASSERT_TRUE(store) << error;
    RunningServer server(*store);
    auto [status, reply] =
        server.Post(LOGIN, {{"method", "login"}, {"social_id", "p"}, {"name", "Dara"}});
    ASSERT_EQ(status, 200);
    const std::string secret = reply["data"]["secret"];
    // The store and the server stay up through this, so their connections date from before the
    // restart and are dead on the database's side.
    ASSERT_TRUE(cluster.Restart());
    // More requests than connections, so each pooled connection meets the restart.
    for (int i = 0; i < 24; ++i) {
        // Each round makes one write and one read, and every answer must be 200 at the first try.
        // A lost connection has to be replaced inside the server, never passed on to the client.
        const std::string data = std::to_string(i) + "|1|2";
        EXPECT_EQ(
            server
                .Post(
                    LOGIN,
                    {{"method", "update"}, {"social_id", "p"}, {"data", data}, {"secret", secret}})
                .first,
            200)
            << i;
        EXPECT_EQ(
            server.Post(LIST, {{"method", "getUserGlobalRankMatchingId"}, {"user_id", "p"}}).first,
            200)
            << i;
    }
    // The player made before the restart is still there, and the updates added no other.
    EXPECT_EQ(store->Count(nullptr).value_or(-1), 1);
}

TEST(PostgresStore, TiesAreOrderedByBytesWhateverTheLocale) {
    const std::string& cluster = server_tests::ClusterUri();
    ASSERT_FALSE(cluster.empty());
    const std::string name = "icu" + std::to_string(::getpid());
    // In English order "a2" comes before "B1"; by bytes "B1" (0x42) does.
    ASSERT_TRUE(server_tests::Sql(cluster, "CREATE DATABASE " + name +
                                               " TEMPLATE template0 LOCALE_PROVIDER icu "
                                               "ICU_LOCALE 'en' LOCALE 'C.UTF-8'"));
    // The same swap of the database name as in TestStorage, done by hand because this database
    // needs a locale of its own.
    std::string uri = cluster;
    uri.replace(uri.find("/postgres?"), 10, "/" + name + "?");
    {
        // The store lives only in this inner block, so its connections are closed before the
        // database is dropped.
        std::string error;
        auto store = OpenPlayerStore(uri, &error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(
            store->Put({{"a2", "A", "7|3|4"}, {"B1", "B", "7|3|4"}, {"a1", "C", "7|3|4"}}, &error))
            << error;
        auto best = store->Best(10, &error);
        ASSERT_TRUE(best) << error;
        std::vector<std::string> ids;
        for (const PlayerRecord& p : *best) ids.push_back(p.social_id);
        // All three records are equal, so only the ids decide: capital B comes before small a by
        // its byte, then "a1" before "a2". The ranks checked below must follow the same order as
        // the list.
        EXPECT_EQ(ids, (std::vector<std::string>{"B1", "a1", "a2"}));
        for (auto [id, rank] : {std::pair{"B1", 1}, {"a1", 2}, {"a2", 3}}) {
            auto r = store->Rank(id, &error);
            ASSERT_TRUE(r && *r) << error;
            EXPECT_EQ((*r)->rank, rank) << id;
        }
    }
    server_tests::Sql(cluster, "DROP DATABASE " + name + " WITH (FORCE)");
}

TEST(PostgresStore, ServersStartedAtOnceShareOneDatabaseAndOneList) {
    // Servers starting together on an empty database all create its schema at once (a race
    // that is lost now and then only: a few fresh databases).
    constexpr int SERVERS = 6, ROUNDS = 4;
    // Declared before the stores, so at the end of the test they close before their database is
    // dropped.
    std::unique_ptr<TestStorage> storage;
    std::vector<std::unique_ptr<PlayerStore>> stores(SERVERS);
    for (int round = 0; round < ROUNDS; ++round) {
        // Closes the stores of the last round while their database still exists; assigning the new
        // storage below then drops it.
        stores.clear();
        stores.resize(SERVERS);
        storage = std::make_unique<TestStorage>("postgresql");
        std::vector<std::string> errors(SERVERS);
        std::vector<std::thread> opening;
        // Each thread writes only to its own slot in the two vectors. Both have their full size
        // already, so nothing moves while the threads run.
        for (int i = 0; i < SERVERS; ++i)
            opening.emplace_back(
                [&, i] { stores[i] = OpenPlayerStore(storage->db, &errors[i], 2); });
        for (auto& t : opening) t.join();
        // Every server must have opened, not just the one that created the schema first. The
        // stores of the last round stay open for the rest of the test.
        for (int i = 0; i < SERVERS; ++i) ASSERT_TRUE(stores[i]) << errors[i];
    }

    // Two servers on different ports, each with a store of its own, so all they share is the
    // database.
    RunningServer a(*stores[0]), b(*stores[1]);
    auto [status, reply] =
        a.Post(LOGIN, {{"method", "login"}, {"social_id", "p"}, {"name", "Dara"}});
    ASSERT_EQ(status, 200);
    ASSERT_EQ(b.List().size(), 1u);  // b has a list cached now
    // Taken before the update is sent, so the second allowed below also covers the time of that
    // request.
    const auto updated = std::chrono::steady_clock::now();
    ASSERT_EQ(a.Post(LOGIN, {{"method", "update"},
                             {"social_id", "p"},
                             {"data", "50|9|10"},
                             {"secret", reply["data"]["secret"]}})
                  .first,
              200);
    EXPECT_EQ(a.List()[0]["data"], "50|9|10");  // at once on the server that took it
    // On the other within a second.
    bool seen = false;
    // Asks again every 20 milliseconds, because b may go on answering with its cached list for a
    // while. The loop ends as soon as the new record shows, or when the second is over.
    while (!seen && std::chrono::steady_clock::now() - updated < std::chrono::seconds(1)) {
        seen = b.List()[0]["data"] == "50|9|10";
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen);
    // A secret made on one server holds on the other.
    EXPECT_EQ(b.Post(LOGIN, {{"method", "update"}, {"social_id", "p"}, {"data", "1|1|1"}}).first,
              403);
}

}  // namespace
