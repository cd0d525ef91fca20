#pragma once
// Where the game server keeps its players: one small interface, two storages.
//
//   std::string error;
//   auto store = OpenPlayerStore("sqlite:players.sqlite", &error);   // or "postgresql://…"
//   auto record = store->Login("1234", "Dara", &error);
//
// Every call is safe from many threads at once (each takes a connection of its own from a small
// pool) and sends what it is given to the database only as bound parameters. A call that fails
// returns nullopt / Failed and says why in `error`.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PlayerRecord {
    std::string social_id;
    std::string name;
    std::string data;  // the progress record string "best|medals|level"
};

// The order of the list: medals, then best score, both highest first, then the id.
struct PlayerRank {
    long long rank = 0;  // 1 for the best player
    PlayerRecord player;
};

class PlayerStore {
  public:
    virtual ~PlayerStore() = default;

    // Finds the player or creates it (with the record "0|0|1"), sets its name, gives the record.
    virtual std::optional<PlayerRecord> Login(const std::string& socialId, const std::string& name,
                                              std::string* error) = 0;
    // Creates a player with the record "0|0|1" and the hash of its secret; false (and no
    // change) when the id is taken already.
    virtual std::optional<bool> Create(const std::string& socialId, const std::string& name,
                                       const std::string& secretHash, std::string* error) = 0;
    // The hash of the player's secret ("" for a player made without one, such as a seeded demo
    // player); an inner nullopt for an unknown player. A player's secret never changes.
    virtual std::optional<std::optional<std::string>> SecretHash(const std::string& socialId,
                                                                 std::string* error) = 0;
    enum class UpdateResult { Stored, UnknownPlayer, Failed };
    // Stores the record string of a known player; `medal` and `score` are read from it.
    virtual UpdateResult Update(const std::string& socialId, const std::string& data, double medal,
                                double score, std::string* error) = 0;
    // The best `limit` players, best first.
    virtual std::optional<std::vector<PlayerRecord>> Best(std::size_t limit,
                                                          std::string* error) = 0;
    // The player's place in the whole list; an inner nullopt for an unknown player.
    virtual std::optional<std::optional<PlayerRank>> Rank(const std::string& socialId,
                                                          std::string* error) = 0;
    // Adds or replaces players in one transaction (seeding).
    virtual bool Put(const std::vector<PlayerRecord>& players, std::string* error) = 0;
    virtual std::optional<long long> Count(std::string* error) = 0;
};

// "sqlite:PATH" or a PostgreSQL connection URI ("postgresql://…" or "postgres://…").
// `connections` is the size of the pool.
std::unique_ptr<PlayerStore> OpenPlayerStore(const std::string& db, std::string* error,
                                             int connections = 8);
std::unique_ptr<PlayerStore> OpenSqliteStore(const std::string& path, std::string* error,
                                             int connections);
std::unique_ptr<PlayerStore> OpenPostgresStore(const std::string& uri, std::string* error,
                                               int connections);
