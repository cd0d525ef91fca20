// velunor-server's throughput with 64 clients at once: the player list and updates over HTTP,
// against the same storage calls made directly, for SQLite and PostgreSQL (a throwaway cluster
// on a Unix socket, started and stopped by this program).

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "server/game_server.h"
#include "server/record_rules.h"
#include "server/seed.h"

namespace {

// The same number sets the benchmark threads, the server's threads and the accounts bench-0 to
// bench-63, so each client thread has an account of its own.
constexpr int CLIENTS = 64;
constexpr int SEEDED = 10000;
constexpr const char* LOGIN = "/games/mirrowen/api/login.php";
constexpr const char* LIST = "/games/mirrowen/api/get_all_players.php";

// Returns what the command printed, without its trailing newlines. A pipe that cannot be opened
// and a non-zero exit status both give an empty string, which callers take as failure.
std::string Run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        // pclose waits for the command to end, so the cluster script has finished its work before
        // Run returns.
        if (::pclose(pipe) != 0) return "";
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// One storage with SEEDED players and a server in front of it, made once per program run.
struct Setup {
    std::unique_ptr<PlayerStore> store;
    std::unique_ptr<GameServer> server;
    std::thread serving;
    // Stays 0 until Bind succeeds, and Ready accepts only a positive port.
    int port = 0;
    std::string error;
    std::string clusterDir;
    std::filesystem::path sqliteDir;

    // A failure does not throw. The constructor fills in the error and returns with no store or no
    // usable port, and Ready then skips the benchmarks that need this storage.
    explicit Setup(bool postgres) {
        std::string db;
        if (postgres) {
            clusterDir = "/tmp/velunor-pg-bench-" + std::to_string(::getpid());
            // The start script prints the connection string, which goes to OpenPlayerStore just as
            // the sqlite path does.
            db = Run(std::string("'") + VELUNOR_PG_CLUSTER_SCRIPT + "' start " + clusterDir);
            if (db.empty()) {
                error = "no PostgreSQL cluster could be started";
                return;
            }
        } else {
            sqliteDir = std::filesystem::temp_directory_path() /
                        ("velunor-bench-" + std::to_string(::getpid()));
            std::filesystem::create_directories(sqliteDir);
            db = "sqlite:" + (sqliteDir / "players.sqlite").string();
        }
        store = OpenPlayerStore(db, &error, 16);
        // Seeding is tried only on an open store. If it fails, the store is dropped so that
        // nothing is measured on a half-filled table.
        if (!store || !SeedPlayers(*store, SEEDED, &error)) {
            store.reset();
            return;
        }
        // These ids match the ones the update benchmarks build from their thread index: thread 5
        // updates bench-5.
        for (int i = 0; i < CLIENTS; ++i)
            store->Login("bench-" + std::to_string(i), "Bench", &error);
        GameServerOptions options;
        options.maxPlayers = 100;
        options.threads = CLIENTS;
        server = std::make_unique<GameServer>(*store, options);
        // Port 0 lets the system pick a free port, and Bind returns the one it got, so no fixed
        // port has to be free.
        port = server->Bind("127.0.0.1", 0, &error);
        // Serve blocks until Stop, so it needs its own thread. The thread captures this, so a
        // Setup must stay at one address; the statics in Storage do.
        if (port > 0) serving = std::thread([this] { server->Serve(); });
    }
    // The order matters: Stop lets Serve return, the join waits for it, and only then are the
    // server and the store it refers to destroyed. The cluster and the files go last, once nothing
    // has them open.
    ~Setup() {
        if (server) server->Stop();
        // The thread was never started if the setup failed, and joining it then would throw.
        if (serving.joinable()) serving.join();
        server.reset();
        store.reset();
        if (!clusterDir.empty())
            Run(std::string("'") + VELUNOR_PG_CLUSTER_SCRIPT + "' stop " + clusterDir);
        std::error_code ec;
        if (!sqliteDir.empty()) std::filesystem::remove_all(sqliteDir, ec);
    }
};

// All the client threads call this at once. Initialisation of a local static runs once while the
// other threads wait, so they share one Setup. The cluster is started only when PostgreSQL is
// first asked for, and both are torn down at program exit.
Setup& Storage(bool postgres) {
    static Setup sqlite(false);
    if (!postgres) return sqlite;
    static Setup pg(true);
    return pg;
}

// Every thread calls this before its loop, so a failed setup is reported as a skipped benchmark
// with its reason.
bool Ready(benchmark::State& state, Setup& s) {
    if (s.store && s.port > 0) return true;
    state.SkipWithError(s.error.c_str());
    return false;
}

void BM_ListOverHttp(benchmark::State& state) {
    Setup& s = Storage(state.range(0) == 1);
    if (!Ready(state, s)) return;
    httplib::Client client("127.0.0.1", s.port);
    // Each thread keeps one connection open, so the loop measures requests and not repeated
    // connecting.
    client.set_keep_alive(true);
    // Without this, small writes may be held back to be joined with later ones, and that delay
    // would show in the timing.
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto res = client.Get(LIST);
        if (!res || res->status != 200) {
            // Static so that the text outlives this block after its pointer is handed on, and
            // thread-local so that failing threads do not write to the same string.
            static thread_local std::string why;
            why = "a list request failed: " + (res ? std::to_string(res->status) + " " + res->body
                                                   : httplib::to_string(res.error()));
            state.SkipWithError(why.c_str());
            break;
        }
        benchmark::DoNotOptimize(res->body.size());
    }
    // Each thread reports its own count and the library adds them up, so items per second covers
    // all clients together.
    state.SetItemsProcessed(state.iterations());
}

void BM_ListDirect(benchmark::State& state) {
    Setup& s = Storage(state.range(0) == 1);
    if (!Ready(state, s)) return;
    // The limit of 100 equals the server's maxPlayers, so both list benchmarks ask for the same
    // number of players.
    for (auto _ : state) benchmark::DoNotOptimize(s.store->Best(100, nullptr));
    state.SetItemsProcessed(state.iterations());
}

void BM_UpdateOverHttp(benchmark::State& state) {
    Setup& s = Storage(state.range(0) == 1);
    if (!Ready(state, s)) return;
    httplib::Client client("127.0.0.1", s.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const std::string id = "bench-" + std::to_string(state.thread_index());
    int v = 0;
    for (auto _ : state) {
        // The record changes on every pass, so no update repeats the one before it: pass 75 sends
        // 75|15|1, since 75 % 60 is 15.
        ++v;
        auto res = client.Post(LOGIN, httplib::Params{{"method", "update"},
                                                      {"social_id", id},
                                                      {"data", std::to_string(v) + "|" +
                                                                   std::to_string(v % 60) + "|1"}});
        if (!res || res->status != 200) {
            static thread_local std::string why;
            why = "an update failed: " + (res ? std::to_string(res->status) + " " + res->body
                                              : httplib::to_string(res.error()));
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UpdateDirect(benchmark::State& state) {
    Setup& s = Storage(state.range(0) == 1);
    if (!Ready(state, s)) return;
    const std::string id = "bench-" + std::to_string(state.thread_index());
    int v = 0;
    for (auto _ : state) {
        ++v;
        const std::string data = std::to_string(v) + "|" + std::to_string(v % 60) + "|1";
        // The medal and score are worked out from the record inside the loop, so their parsing is
        // part of the direct cost.
        s.store->Update(id, data, RecordMedal(data), RecordScore(data), nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_ListOverHttp)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Threads(CLIENTS)
    ->UseRealTime()
    ->MinTime(2);
// Has the same arguments, threads and minimum time as the HTTP variant, so the difference between
// the two is the cost of going through the server.
BENCHMARK(BM_ListDirect)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Threads(CLIENTS)
    ->UseRealTime()
    ->MinTime(2);
// Real time is needed because a client thread spends much of each request waiting, which its CPU
// time would leave out.
BENCHMARK(BM_UpdateOverHttp)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Threads(CLIENTS)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_UpdateDirect)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Threads(CLIENTS)
    ->UseRealTime()
    ->MinTime(2);

}  // namespace
