// The players in PostgreSQL through libpq: the same table and order as the SQLite storage,
// statements prepared once per connection, every value sent as a parameter.

#include <libpq-fe.h>

#include <cstdlib>
#include <string>

#include "server/connection_pool.h"
#include "server/player_store.h"
#include "server/record_rules.h"

namespace {

// Beside the players, how many there are per medal count and per (medal count, best score):
// a player's rank then adds at most a few hundred counts instead of counting every better
// player. Triggers keep both; the counts are filled from the players once, when made.
const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS players (
    social_id TEXT PRIMARY KEY,
    name      TEXT NOT NULL,
    data      TEXT NOT NULL,
    medal     DOUBLE PRECISION NOT NULL,
    score     DOUBLE PRECISION NOT NULL
);
ALTER TABLE players ADD COLUMN IF NOT EXISTS secret_hash TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS players_order ON players (medal DESC, score DESC, social_id COLLATE "C");
DROP INDEX IF EXISTS players_best;
DO $$ BEGIN
    IF to_regclass('medal_counts') IS NULL THEN
        CREATE TABLE medal_counts (medal DOUBLE PRECISION PRIMARY KEY, n BIGINT NOT NULL);
        CREATE TABLE score_counts (medal DOUBLE PRECISION, score DOUBLE PRECISION,
                                   n BIGINT NOT NULL, PRIMARY KEY (medal, score));
        INSERT INTO medal_counts SELECT medal, COUNT(*) FROM players GROUP BY medal;
        INSERT INTO score_counts SELECT medal, score, COUNT(*) FROM players GROUP BY medal, score;
    END IF;
END $$;
CREATE OR REPLACE FUNCTION players_count() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'UPDATE' AND OLD.medal = NEW.medal AND OLD.score = NEW.score THEN
        RETURN NULL;
    END IF;
    IF TG_OP <> 'INSERT' THEN
        UPDATE medal_counts SET n = n - 1 WHERE medal = OLD.medal;
        UPDATE score_counts SET n = n - 1 WHERE medal = OLD.medal AND score = OLD.score;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        INSERT INTO medal_counts VALUES (NEW.medal, 1)
            ON CONFLICT (medal) DO UPDATE SET n = medal_counts.n + 1;
        INSERT INTO score_counts VALUES (NEW.medal, NEW.score, 1)
            ON CONFLICT (medal, score) DO UPDATE SET n = score_counts.n + 1;
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER players_count AFTER INSERT OR DELETE OR UPDATE OF medal, score
    ON players FOR EACH ROW EXECUTE FUNCTION players_count();
)sql";

// Held while the schema is created or upgraded: servers starting at once on an empty database
// would otherwise race in CREATE TABLE IF NOT EXISTS (which is not safe against itself).
const char* const SCHEMA_LOCK = "SELECT pg_advisory_lock(7846150212)";
// An advisory lock belongs to the session that took it, so the unlock has to run on the same
// connection and with the same key.
const char* const SCHEMA_UNLOCK = "SELECT pg_advisory_unlock(7846150212)";

struct Prepared {
    const char* name;
    const char* sql;
    int params;
};

// social_id sorts byte-wise (COLLATE "C"), as SQLite sorts it.
const Prepared STATEMENTS[] = {
    {"login",
     "INSERT INTO players (social_id, name, data, medal, score) VALUES ($1, $2, '0|0|1', 0, 0) "
     "ON CONFLICT (social_id) DO UPDATE SET name = EXCLUDED.name RETURNING social_id, name, data",
     2},
    {"update",
     "UPDATE players SET data = $2, medal = $3::float8, score = $4::float8 WHERE social_id = $1",
     4},
    {"best",
     "SELECT social_id, name, data FROM players ORDER BY medal DESC, score DESC, social_id COLLATE "
     "\"C\" "
     "LIMIT $1::bigint",
     1},
    {"create",
     "INSERT INTO players (social_id, name, data, medal, score, secret_hash) VALUES ($1, $2, "
     "'0|0|1', 0, 0, $3) ON CONFLICT (social_id) DO NOTHING",
     3},
    {"secret", "SELECT secret_hash FROM players WHERE social_id = $1", 1},
    {"find", "SELECT social_id, name, data, medal, score FROM players WHERE social_id = $1", 1},
    {"rank",
     "SELECT (SELECT COALESCE(SUM(n), 0) FROM medal_counts WHERE medal > $1::float8) + "
     "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE medal = $1::float8 AND score > "
     "$2::float8) + "
     "(SELECT COUNT(*) FROM players WHERE medal = $1::float8 AND score = $2::float8 AND "
     "social_id COLLATE \"C\" < $3)",
     3},
    {"put",
     "INSERT INTO players (social_id, name, data, medal, score) VALUES ($1, $2, $3, $4::float8, "
     "$5::float8) "
     "ON CONFLICT (social_id) DO UPDATE SET name = EXCLUDED.name, data = EXCLUDED.data, medal = "
     "EXCLUDED.medal, "
     "score = EXCLUDED.score",
     5},
    {"count", "SELECT COUNT(*) FROM players", 0},
};

// Owns one libpq connection. PQconnectdb hands back an object even when connecting fails, and
// PQfinish has to free that one too; on null it does nothing.
struct Connection {
    PGconn* pg = nullptr;
    ~Connection() { PQfinish(pg); }
};

struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* result) : r(result) {}
    ~Result() { PQclear(r); }
    // A copy would clear the same PGresult twice. Exec can still return a Result by value, because
    // the returned object is built directly in the caller's variable.
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
    // Copies the field, because PQgetvalue points into the result and that memory goes with
    // PQclear. Row and column count from 0.
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(r, row, column), PQgetlength(r, row, column));
    }
};

// Writes a double as text for a float8 parameter. Seventeen significant digits are enough to get
// the same double back: 1200 becomes "1200" and 0.1 becomes "0.10000000000000001", which reads as
// 0.1 again.
std::string Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

class PostgresStore final : public PlayerStore {
  public:
    // Opens all connections up front and gives up at the first one that fails. Connection 0 also
    // builds the schema, which has to come before any PrepareAll, since the server checks a
    // statement against the tables when it is prepared. With `connections` = 8, ten are opened:
    // numbers 0 to 7 go to pool_, 8 and 9 to rankPool_; with 1, rankPool_ stays empty.
    bool Open(const std::string& uri, int connections, std::string* error) {
        // Rank requests have connections of their own, so that many of them cannot hold every
        // connection the list and the updates need.
        const int rankConnections = connections > 1 ? 2 : 0;
        for (int i = 0; i < connections + rankConnections; ++i) {
            auto c = std::make_unique<Connection>();
            c->pg = PQconnectdb(uri.c_str());
            if (!c->pg || PQstatus(c->pg) != CONNECTION_OK) return Fail(c->pg, error);
            if (i == 0) {
                Result notices(PQexec(c->pg, "SET client_min_messages TO warning"));
                Result lock(PQexec(c->pg, SCHEMA_LOCK));
                if (lock.status() != PGRES_TUPLES_OK) return Fail(c->pg, error);
                // The script goes out as one query string, which PostgreSQL runs as a single
                // transaction, so a failing statement undoes the ones before it. The status is
                // that of the last command run.
                Result schema(PQexec(c->pg, SCHEMA));
                const bool created = schema.status() == PGRES_COMMAND_OK;
                Result unlock(PQexec(c->pg, SCHEMA_UNLOCK));
                if (!created) return Fail(c->pg, error);
            }
            if (!PrepareAll(*c)) return Fail(c->pg, error);
            (i < connections ? pool_ : rankPool_).Add(std::move(c));
        }
        rankPooled_ = rankConnections > 0;
        return true;
    }

    std::optional<PlayerRecord> Login(const std::string& socialId, const std::string& name,
                                      std::string* error) override {
        auto c = pool_.Take();
        return Retrying(*c, [&]() -> std::optional<PlayerRecord> {
            Result r = Exec(*c, "login", {socialId.c_str(), name.c_str()});
            // Insert and conflict update both return the row, so one row is expected whether the
            // player is new or known. A known player keeps the stored data and gets just the new
            // name.
            if (r.status() != PGRES_TUPLES_OK || PQntuples(r.r) != 1)
                return Failed<PlayerRecord>(*c, error);
            return PlayerRecord{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2)};
        });
    }

    std::optional<bool> Create(const std::string& socialId, const std::string& name,
                               const std::string& secretHash, std::string* error) override {
        auto c = pool_.Take();
        return Retrying(*c, [&]() -> std::optional<bool> {
            Result r = Exec(*c, "create", {socialId.c_str(), name.c_str(), secretHash.c_str()});
            if (r.status() != PGRES_COMMAND_OK) return Failed<bool>(*c, error);
            return std::atoll(PQcmdTuples(r.r)) > 0;
        });
    }

    std::optional<std::optional<std::string>> SecretHash(const std::string& socialId,
                                                         std::string* error) override {
        auto c = pool_.Take();
        return Retrying(*c, [&]() -> std::optional<std::optional<std::string>> {
            Result r = Exec(*c, "secret", {socialId.c_str()});
            if (r.status() != PGRES_TUPLES_OK) return Failed<std::optional<std::string>>(*c, error);
            // No row is an answer, not an error: the outer optional is filled and the inner one
            // empty, while a failed query leaves the outer one empty.
            if (PQntuples(r.r) == 0) return std::optional<std::string>();
            return std::optional<std::string>(r.Text(0, 0));
        });
    }

    UpdateResult Update(const std::string& socialId, const std::string& data, double medal,
                        double score, std::string* error) override {
        auto c = pool_.Take();
        // Built outside the lambda, so the pointers from c_str() hold for both the first attempt
        // and a repeat.
        std::string m = Number(medal), s = Number(score);
        return Retrying(*c, [&] {
            Result r = Exec(*c, "update", {socialId.c_str(), data.c_str(), m.c_str(), s.c_str()});
            if (r.status() != PGRES_COMMAND_OK) {
                SetError(*c, error);
                return UpdateResult::Failed;
            }
            // An UPDATE counts the rows it matched, even if the new values equal the old ones, so
            // zero means that no player has this id.
            return std::atoll(PQcmdTuples(r.r)) > 0 ? UpdateResult::Stored
                                                    : UpdateResult::UnknownPlayer;
        });
    }

    std::optional<std::vector<PlayerRecord>> Best(std::size_t limit, std::string* error) override {
        auto c = pool_.Take();
        std::string l = std::to_string(limit);
        return Retrying(*c, [&]() -> std::optional<std::vector<PlayerRecord>> {
            Result r = Exec(*c, "best", {l.c_str()});
            if (r.status() != PGRES_TUPLES_OK) return Failed<std::vector<PlayerRecord>>(*c, error);
            std::vector<PlayerRecord> out;
            const int rows = PQntuples(r.r);
            out.reserve(static_cast<std::size_t>(rows));
            for (int i = 0; i < rows; ++i)
                out.push_back({r.Text(i, 0), r.Text(i, 1), r.Text(i, 2)});
            return out;
        });
    }

    std::optional<std::optional<PlayerRank>> Rank(const std::string& socialId,
                                                  std::string* error) override {
        // rankPool_ is empty when the store was opened with one connection, so ranks then share
        // pool_.
        auto c = (rankPooled_ ? rankPool_ : pool_).Take();
        // RankOn is repeated as a whole, so a reopened connection starts a new transaction before
        // it reads.
        return Retrying(*c, [&] { return RankOn(*c, socialId, error); });
    }

    // Finds the player, then has the "rank" statement add up the players with more medals, those
    // with equal medals and a better score, and those equal in both whose id sorts earlier. With
    // 40 players above 5 medals, 6 at 5 medals with a better score and 2 ties with a smaller id,
    // the sum is 48 and the rank 49.
    std::optional<std::optional<PlayerRank>> RankOn(Connection& connection,
                                                    const std::string& socialId,
                                                    std::string* error) {
        Connection* c = &connection;
        // One snapshot for both reads.
        Result begin(PQexec(c->pg, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        // Ends the transaction on every return below. The error text is taken while the return
        // value is built, so this COMMIT runs too late to overwrite it. After a failed statement
        // PostgreSQL turns the COMMIT into a rollback.
        struct End {
            PGconn* pg;
            ~End() { PQclear(PQexec(pg, "COMMIT")); }
        } end{c->pg};
        Result found = Exec(*c, "find", {socialId.c_str()});
        if (found.status() != PGRES_TUPLES_OK) return Failed<std::optional<PlayerRank>>(*c, error);
        if (PQntuples(found.r) == 0) return std::optional<PlayerRank>();
        PlayerRank rank;
        rank.player = {found.Text(0, 0), found.Text(0, 1), found.Text(0, 2)};
        std::string medal = found.Text(0, 3), score = found.Text(0, 4);
        Result r = Exec(*c, "rank", {medal.c_str(), score.c_str(), socialId.c_str()});
        if (r.status() != PGRES_TUPLES_OK || PQntuples(r.r) != 1)
            return Failed<std::optional<PlayerRank>>(*c, error);
        rank.rank = std::atoll(PQgetvalue(r.r, 0, 0)) + 1;
        return std::optional<PlayerRank>(rank);
    }

    // Stores the whole batch or nothing: the first player refused rolls back the ones before it.
    // Medal and score are read from the record string, so the sort columns agree with `data`. A
    // repeated id overwrites the earlier row and leaves its secret_hash alone, because the "put"
    // statement does not name that column.
    bool Put(const std::vector<PlayerRecord>& players, std::string* error) override {
        auto c = pool_.Take();
        Result begin(PQexec(c->pg, "BEGIN"));
        if (begin.status() != PGRES_COMMAND_OK) {
            SetError(*c, error);
            return false;
        }
        for (const PlayerRecord& p : players) {
            std::string m = Number(RecordMedal(p.data)), s = Number(RecordScore(p.data));
            Result r =
                Exec(*c, "put",
                     {p.social_id.c_str(), p.name.c_str(), p.data.c_str(), m.c_str(), s.c_str()});
            if (r.status() != PGRES_COMMAND_OK) {
                // The message is taken first, since ROLLBACK is a new command on the connection
                // and replaces it. Without the ROLLBACK the connection would go back to the pool
                // inside a failed transaction.
                SetError(*c, error);
                PQclear(PQexec(c->pg, "ROLLBACK"));
                return false;
            }
        }
        Result commit(PQexec(c->pg, "COMMIT"));
        if (commit.status() != PGRES_COMMAND_OK) {
            SetError(*c, error);
            return false;
        }
        // A batch updates each count row once per player: the old versions go now, not when
        // autovacuum comes by, or every rank reads through them until then.
        PQclear(PQexec(c->pg, "VACUUM medal_counts, score_counts"));
        // The players are committed by now, so the outcome of the VACUUM does not change the
        // answer. It has to follow COMMIT, because PostgreSQL refuses VACUUM inside a transaction.
        return true;
    }

    std::optional<long long> Count(std::string* error) override {
        auto c = pool_.Take();
        return Retrying(*c, [&]() -> std::optional<long long> {
            Result r = Exec(*c, "count", {});
            if (r.status() != PGRES_TUPLES_OK || PQntuples(r.r) != 1)
                return Failed<long long>(*c, error);
            return std::atoll(PQgetvalue(r.r, 0, 0));
        });
    }

  private:
    // Prepared statements belong to one server session, so this runs for each new connection and
    // again after a PQreset. No parameter types are given; the server infers them, helped by casts
    // such as $1::float8 in the SQL.
    static bool PrepareAll(Connection& c) {
        for (const Prepared& p : STATEMENTS) {
            Result prepared(PQprepare(c.pg, p.name, p.sql, p.params, nullptr));
            if (prepared.status() != PGRES_COMMAND_OK) return false;
        }
        return true;
    }
    // A connection the database dropped (a restart, a failover) is only seen as dropped when a
    // call on it fails: then it is opened again and the call made once more. Every call is
    // safe to repeat: the writes set values or insert only what is missing.
    template <class F>
    static auto Retrying(Connection& c, F call) -> decltype(call()) {
        // An SQL error leaves the connection status at OK, so its result is returned at once; a
        // lost connection leads to a second attempt, and there is no third. If reopening or
        // preparing fails, the first result stands. The first attempt may have filled `error`
        // already, so success is told by the return value, not by an empty `error`.
        auto result = call();
        if (PQstatus(c.pg) == CONNECTION_OK) return result;
        PQreset(c.pg);
        if (PQstatus(c.pg) != CONNECTION_OK || !PrepareAll(c)) return result;
        return call();
    }
    // Runs a prepared statement with text parameters and text results. Without a length array
    // libpq reads each value up to its zero byte, and the pointers need to stay valid just until
    // this call returns.
    static Result Exec(Connection& c, const char* name, std::initializer_list<const char*> params) {
        std::vector<const char*> values(params);
        return Result(PQexecPrepared(c.pg, name, static_cast<int>(values.size()), values.data(),
                                     nullptr, nullptr, 0));
    }
    // Returns false in every case, so that Open can report and leave in one statement. libpq ends
    // its messages with a line break, which is cut off here; a null `error` is accepted.
    static bool Fail(PGconn* pg, std::string* error) {
        if (error)
            *error = std::string("postgresql: ") + (pg ? PQerrorMessage(pg) : "out of memory");
        while (error && !error->empty() && error->back() == '\n') error->pop_back();
        return false;
    }
    static void SetError(Connection& c, std::string* error) { Fail(c.pg, error); }
    template <class T>
    static std::optional<T> Failed(Connection& c, std::string* error) {
        SetError(c, error);
        return std::nullopt;
    }

    ConnectionPool<Connection> pool_;
    ConnectionPool<Connection> rankPool_;
    bool rankPooled_ = false;
};

}  // namespace

std::unique_ptr<PlayerStore> OpenPostgresStore(const std::string& uri, std::string* error,
                                               int connections) {
    auto store = std::make_unique<PostgresStore>();
    // A count below 1 is raised to 1: with none, Open would succeed without connecting or making
    // the schema.
    if (!store->Open(uri, connections < 1 ? 1 : connections, error)) return nullptr;
    return store;
}

std::unique_ptr<PlayerStore> OpenPlayerStore(const std::string& db, std::string* error,
                                             int connections) {
    // rfind with position 0 matches at the start only. The prefix is 7 characters long, so
    // "sqlite:players.sqlite" leaves "players.sqlite".
    if (db.rfind("sqlite:", 0) == 0) {
        std::string path = db.substr(7);
        if (path.empty()) {
            if (error) *error = "sqlite: no file named";
            return nullptr;
        }
        return OpenSqliteStore(path, error, connections);
    }
    // The URI is handed on whole, scheme included, because libpq reads both spellings itself.
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
        return OpenPostgresStore(db, error, connections);
    if (error) *error = "--db takes sqlite:PATH or postgresql://…";
    return nullptr;
}
