// The players in a SQLite file: write-ahead log (readers never wait for the writer, and a crash
// of the server keeps every committed change), prepared statements with bound parameters.

#include <sqlite3.h>

#include <string>

#include "server/connection_pool.h"
#include "server/player_store.h"
#include "server/record_rules.h"

namespace {

// secret_hash is not in this list: AddSecretColumn adds it right after, to new and old files
// alike. players_best holds the rows in the order SQL_BEST asks for; social_id compares byte by
// byte, SQLite's default for text.
const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS players (
    social_id TEXT PRIMARY KEY,
    name      TEXT NOT NULL,
    data      TEXT NOT NULL,
    medal     REAL NOT NULL,
    score     REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS players_best ON players (medal DESC, score DESC, social_id);
)sql";
// How many players there are per medal count and per (medal count, best score), kept by
// triggers: a rank adds at most a few hundred counts instead of counting every better player.
// Filled from the players once, when made.
const char* const SQL_HAS_COUNTS =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'medal_counts'";
// Plain CREATEs fail on a second run, so AddCounts runs this only when medal_counts is absent. A
// player going from 3 to 4 medals takes one off the row for 3 and adds one to the row for 4,
// creating it if needed. A row that falls to 0 stays and adds nothing to a sum.
const char* const COUNTS = R"sql(
CREATE TABLE medal_counts (medal REAL PRIMARY KEY, n INTEGER NOT NULL);
CREATE TABLE score_counts (medal REAL, score REAL, n INTEGER NOT NULL, PRIMARY KEY (medal, score));
INSERT INTO medal_counts SELECT medal, COUNT(*) FROM players GROUP BY medal;
INSERT INTO score_counts SELECT medal, score, COUNT(*) FROM players GROUP BY medal, score;
CREATE TRIGGER players_insert AFTER INSERT ON players BEGIN
    INSERT INTO medal_counts VALUES (NEW.medal, 1) ON CONFLICT (medal) DO UPDATE SET n = n + 1;
    INSERT INTO score_counts VALUES (NEW.medal, NEW.score, 1)
        ON CONFLICT (medal, score) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER players_update AFTER UPDATE OF medal, score ON players
    WHEN OLD.medal <> NEW.medal OR OLD.score <> NEW.score BEGIN
    UPDATE medal_counts SET n = n - 1 WHERE medal = OLD.medal;
    UPDATE score_counts SET n = n - 1 WHERE medal = OLD.medal AND score = OLD.score;
    INSERT INTO medal_counts VALUES (NEW.medal, 1) ON CONFLICT (medal) DO UPDATE SET n = n + 1;
    INSERT INTO score_counts VALUES (NEW.medal, NEW.score, 1)
        ON CONFLICT (medal, score) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER players_delete AFTER DELETE ON players BEGIN
    UPDATE medal_counts SET n = n - 1 WHERE medal = OLD.medal;
    UPDATE score_counts SET n = n - 1 WHERE medal = OLD.medal AND score = OLD.score;
END;
)sql";
// Databases made before players had secrets get the column (SQLite has no ADD COLUMN IF NOT
// EXISTS: the column list is read first).
const char* const SQL_HAS_SECRET =
    "SELECT COUNT(*) FROM pragma_table_info('players') WHERE name = 'secret_hash'";
const char* const SQL_ADD_SECRET =
    "ALTER TABLE players ADD COLUMN secret_hash TEXT NOT NULL DEFAULT ''";
const char* const SQL_CREATE =
    "INSERT INTO players (social_id, name, data, medal, score, secret_hash) "
    "VALUES (?1, ?2, '0|0|1', 0, 0, ?3) ON CONFLICT (social_id) DO NOTHING";
const char* const SQL_SECRET = "SELECT secret_hash FROM players WHERE social_id = ?1";

// A new player starts with the record given here; for a known one just the name changes, so data,
// medals, score and secret stay. RETURNING gives the stored row in both cases.
const char* const SQL_LOGIN =
    "INSERT INTO players (social_id, name, data, medal, score) VALUES (?1, ?2, '0|0|1', 0, 0) "
    "ON CONFLICT (social_id) DO UPDATE SET name = excluded.name RETURNING social_id, name, data";
const char* const SQL_UPDATE =
    "UPDATE players SET data = ?2, medal = ?3, score = ?4 WHERE social_id = ?1";
const char* const SQL_BEST =
    "SELECT social_id, name, data FROM players ORDER BY medal DESC, score DESC, social_id LIMIT ?1";
const char* const SQL_FIND =
    "SELECT social_id, name, data, medal, score FROM players WHERE social_id = ?1";
// Counts the players ahead in three parts: more medals, equal medals with a better score, and full
// ties with a smaller id. For a player with 3 medals and score 400, with 12 players above 3
// medals, 4 better scores at 3 medals and 1 earlier tie, it gives 17, and Rank turns that into
// place 18. COALESCE is needed because SUM over no rows is NULL, which would make the whole sum
// NULL.
const char* const SQL_RANK =
    "SELECT (SELECT COALESCE(SUM(n), 0) FROM medal_counts WHERE medal > ?1) + "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE medal = ?1 AND score > ?2) + "
    "(SELECT COUNT(*) FROM players WHERE medal = ?1 AND score = ?2 AND social_id < ?3)";
// Leaves secret_hash out, so a player put again keeps its secret and a new one gets the column's
// default.
const char* const SQL_PUT =
    "INSERT INTO players (social_id, name, data, medal, score) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (social_id) DO UPDATE SET name = excluded.name, data = excluded.data, "
    "medal = excluded.medal, score = excluded.score";
const char* const SQL_COUNT = "SELECT COUNT(*) FROM players";

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

struct Connection {
    sqlite3* db = nullptr;
    Statement login, update, best, find, rank, put, count, create, secret;
    ~Connection() {
        // Statements first: the handle only closes once they are finalised.
        for (Statement* st :
             {&login, &update, &best, &find, &rank, &put, &count, &create, &secret}) {
            sqlite3_finalize(st->s);
            // The Statement members are destroyed after this body and finalise again; null makes
            // that second call do nothing.
            st->s = nullptr;
        }
        sqlite3_close(db);
    }
};

// Copies the column, because SQLite's pointer holds only until the next step or reset. The text is
// fetched before its size, so that the size is that of the UTF-8 form; NULL becomes an empty
// string.
std::string Text(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
             : std::string();
}

// Parameters count from 1, columns in Text from 0. SQLITE_TRANSIENT makes SQLite copy the text, so
// the caller's string need not outlive the call.
void Bind(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Resets a statement when the call using it ends, whichever way.
struct Use {
    sqlite3_stmt* s;
    explicit Use(Statement& st) : s(st.s) {}
    // A statement left in the middle would refuse new bindings and keep its read lock. The calls
    // declare their Use after taking the connection, so the reset comes before `c` is destroyed.
    ~Use() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

class SqliteStore final : public PlayerStore {
  public:
    // The first connection also sets up the file, so that the tables exist when statements are
    // prepared. SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of a connection, so two threads
    // must not use the same one at once; each call takes one from pool_ for that reason.
    bool Open(const std::string& path, int connections, std::string* error) {
        for (int i = 0; i < connections; ++i) {
            auto c = std::make_unique<Connection>();
            if (sqlite3_open_v2(path.c_str(), &c->db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK)
                return Fail(c->db, error);
            // Waits up to 10 seconds for another writer instead of failing at once; set first, so
            // that it covers the setup below too.
            sqlite3_busy_timeout(c->db, 10000);
            // BEGIN IMMEDIATE takes the write lock before AddSecretColumn and AddCounts look at
            // the file, so two servers starting together cannot both find something missing and
            // both add it. SCHEMA runs ahead of them because they need the players table. A
            // failure closes the connection, which undoes the open transaction. The journal mode
            // is stored in the file, but synchronous belongs to a connection, so the others set it
            // as well.
            if (i == 0) {
                // WAL keeps committed transactions through a crash of the process; NORMAL syncs at
                // checkpoints, so only a power loss could cost the last ones.
                if (sqlite3_exec(c->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
                                 nullptr, nullptr, nullptr) != SQLITE_OK ||
                    sqlite3_exec(c->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
                        SQLITE_OK ||
                    sqlite3_exec(c->db, SCHEMA, nullptr, nullptr, nullptr) != SQLITE_OK ||
                    !AddSecretColumn(c->db) || !AddCounts(c->db) ||
                    sqlite3_exec(c->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                    return Fail(c->db, error);
            } else if (sqlite3_exec(c->db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                                    nullptr) != SQLITE_OK) {
                return Fail(c->db, error);
            }
            struct {
                Statement* st;
                const char* sql;
            } statements[] = {
                {&c->login, SQL_LOGIN}, {&c->update, SQL_UPDATE}, {&c->best, SQL_BEST},
                {&c->find, SQL_FIND},   {&c->rank, SQL_RANK},     {&c->put, SQL_PUT},
                {&c->count, SQL_COUNT}, {&c->create, SQL_CREATE}, {&c->secret, SQL_SECRET}};
            for (auto& [st, sql] : statements)
                if (sqlite3_prepare_v3(c->db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st->s,
                                       nullptr) != SQLITE_OK)
                    return Fail(c->db, error);
            pool_.Add(std::move(c));
        }
        return true;
    }

    std::optional<PlayerRecord> Login(const std::string& socialId, const std::string& name,
                                      std::string* error) override {
        auto c = pool_.Take();
        Use use(c->login);
        Bind(use.s, 1, socialId);
        Bind(use.s, 2, name);
        if (sqlite3_step(use.s) != SQLITE_ROW) return Failed<PlayerRecord>(*c, error);
        PlayerRecord record{Text(use.s, 0), Text(use.s, 1), Text(use.s, 2)};
        // The write is finished only when the statement runs to its end, so a failure there has to
        // be caught before the row is reported. The row is copied first, because this step
        // invalidates the column pointers.
        if (sqlite3_step(use.s) != SQLITE_DONE) return Failed<PlayerRecord>(*c, error);
        return record;
    }

    std::optional<bool> Create(const std::string& socialId, const std::string& name,
                               const std::string& secretHash, std::string* error) override {
        auto c = pool_.Take();
        Use use(c->create);
        Bind(use.s, 1, socialId);
        Bind(use.s, 2, name);
        Bind(use.s, 3, secretHash);
        if (sqlite3_step(use.s) != SQLITE_DONE) return Failed<bool>(*c, error);
        // 1 after an insert, 0 when the id was taken. Rows changed by the triggers are not
        // counted, and the value is read while this call still holds the connection, before
        // another statement can replace it.
        return sqlite3_changes(c->db) > 0;
    }

    std::optional<std::optional<std::string>> SecretHash(const std::string& socialId,
                                                         std::string* error) override {
        auto c = pool_.Take();
        Use use(c->secret);
        Bind(use.s, 1, socialId);
        const int step = sqlite3_step(use.s);
        if (step == SQLITE_DONE) return std::optional<std::string>();
        if (step != SQLITE_ROW) return Failed<std::optional<std::string>>(*c, error);
        return std::optional<std::string>(Text(use.s, 0));
    }

    UpdateResult Update(const std::string& socialId, const std::string& data, double medal,
                        double score, std::string* error) override {
        auto c = pool_.Take();
        Use use(c->update);
        Bind(use.s, 1, socialId);
        Bind(use.s, 2, data);
        sqlite3_bind_double(use.s, 3, medal);
        sqlite3_bind_double(use.s, 4, score);
        if (sqlite3_step(use.s) != SQLITE_DONE) {
            SetError(*c, error);
            return UpdateResult::Failed;
        }
        return sqlite3_changes(c->db) > 0 ? UpdateResult::Stored : UpdateResult::UnknownPlayer;
    }

    std::optional<std::vector<PlayerRecord>> Best(std::size_t limit, std::string* error) override {
        auto c = pool_.Take();
        Use use(c->best);
        sqlite3_bind_int64(use.s, 1, static_cast<sqlite3_int64>(limit));
        std::vector<PlayerRecord> out;
        int step;
        while ((step = sqlite3_step(use.s)) == SQLITE_ROW)
            out.push_back({Text(use.s, 0), Text(use.s, 1), Text(use.s, 2)});
        // The loop also stops on an error; the rows read so far are then dropped, so a cut-off
        // list is not taken for the full one.
        if (step != SQLITE_DONE) return Failed<std::vector<PlayerRecord>>(*c, error);
        return out;
    }

    std::optional<std::optional<PlayerRank>> Rank(const std::string& socialId,
                                                  std::string* error) override {
        auto c = pool_.Take();
        // One read transaction, so the count sees the same list the player was found in.
        sqlite3_exec(c->db, "BEGIN", nullptr, nullptr, nullptr);
        // Declared after `c` and before each Use, so leaving the function resets the statement,
        // then commits, then lets go of the connection. An error text is already copied by then
        // and COMMIT cannot overwrite it.
        struct End {
            sqlite3* db;
            ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
        } end{c->db};
        PlayerRank rank;
        double medal = 0, score = 0;
        {
            // This scope resets the find statement as soon as the player's values are copied out.
            // The medals and score stay doubles on the way to SQL_RANK, so its equality tests meet
            // the player's own row values exactly.
            Use use(c->find);
            Bind(use.s, 1, socialId);
            int step = sqlite3_step(use.s);
            if (step == SQLITE_DONE) return std::optional<PlayerRank>();
            if (step != SQLITE_ROW) return Failed<std::optional<PlayerRank>>(*c, error);
            rank.player = {Text(use.s, 0), Text(use.s, 1), Text(use.s, 2)};
            medal = sqlite3_column_double(use.s, 3);
            score = sqlite3_column_double(use.s, 4);
        }
        Use use(c->rank);
        sqlite3_bind_double(use.s, 1, medal);
        sqlite3_bind_double(use.s, 2, score);
        Bind(use.s, 3, socialId);
        if (sqlite3_step(use.s) != SQLITE_ROW) return Failed<std::optional<PlayerRank>>(*c, error);
        rank.rank = sqlite3_column_int64(use.s, 0) + 1;
        return std::optional<PlayerRank>(rank);
    }

    bool Put(const std::vector<PlayerRecord>& players, std::string* error) override {
        auto c = pool_.Take();
        // Takes the write lock at the start, so waiting for another writer happens here and not in
        // the middle of the batch.
        if (sqlite3_exec(c->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            SetError(*c, error);
            return false;
        }
        for (const PlayerRecord& p : players) {
            Use use(c->put);
            Bind(use.s, 1, p.social_id);
            Bind(use.s, 2, p.name);
            Bind(use.s, 3, p.data);
            sqlite3_bind_double(use.s, 4, RecordMedal(p.data));
            sqlite3_bind_double(use.s, 5, RecordScore(p.data));
            if (sqlite3_step(use.s) != SQLITE_DONE) {
                SetError(*c, error);
                sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
                return false;
            }
        }
        if (sqlite3_exec(c->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            SetError(*c, error);
            // A COMMIT that fails, for instance because the file is busy, can leave the
            // transaction open; without this the next call on the connection would run inside it.
            sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }

    std::optional<long long> Count(std::string* error) override {
        auto c = pool_.Take();
        Use use(c->count);
        if (sqlite3_step(use.s) != SQLITE_ROW) return Failed<long long>(*c, error);
        return sqlite3_column_int64(use.s, 0);
    }

  private:
    // medal_counts stands for the whole COUNTS script: both tables and the triggers are made
    // inside Open's transaction, so they exist together or not at all. Filling the tables from
    // `players` needs SCHEMA to have run.
    static bool AddCounts(sqlite3* db) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, SQL_HAS_COUNTS, -1, &s, nullptr) != SQLITE_OK) return false;
        const bool has = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) > 0;
        sqlite3_finalize(s);
        return has || sqlite3_exec(db, COUNTS, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    static bool AddSecretColumn(sqlite3* db) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, SQL_HAS_SECRET, -1, &s, nullptr) != SQLITE_OK) return false;
        const bool has = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) > 0;
        sqlite3_finalize(s);
        return has || sqlite3_exec(db, SQL_ADD_SECRET, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // `db` is null when SQLite could not even allocate a handle; otherwise a failed open still
    // leaves one that holds the message, and Connection closes it.
    static bool Fail(sqlite3* db, std::string* error) {
        if (error)
            *error =
                std::string("sqlite: ") + (db ? sqlite3_errmsg(db) : "cannot open the database");
        return false;
    }
    static void SetError(Connection& c, std::string* error) {
        if (error) *error = std::string("sqlite: ") + sqlite3_errmsg(c.db);
    }
    template <class T>
    static std::optional<T> Failed(Connection& c, std::string* error) {
        SetError(c, error);
        return std::nullopt;
    }

    ConnectionPool<Connection> pool_;
};

}  // namespace

std::unique_ptr<PlayerStore> OpenSqliteStore(const std::string& path, std::string* error,
                                             int connections) {
    auto store = std::make_unique<SqliteStore>();
    // At least one connection is opened, because the first one makes the tables.
    if (!store->Open(path, connections < 1 ? 1 : connections, error)) return nullptr;
    return store;
}
