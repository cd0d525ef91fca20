// velunor-server: the reference game server.
//
//   velunor-server [--listen HOST:PORT] [--db sqlite:PATH | postgresql://…] [--max-players N]
//                  [--web DIR]
//   velunor-server seed N [--db …]
//
// It listens on loopback unless told otherwise and stops cleanly on SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/game_server.h"
#include "server/player_store.h"
#include "server/seed.h"
#include "server/web_folder.h"

namespace {

constexpr const char* DEFAULT_LISTEN = "127.0.0.1:8470";

// The server's data folder: $VELUNOR_SERVER_DATA_DIR, else $XDG_DATA_HOME/velunor-server, else
// ~/.local/share/velunor-server.
std::string DataFolder() {
    if (const char* dir = std::getenv("VELUNOR_SERVER_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/velunor-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/velunor-server";
    return ".";
}

// An error in creating the folder is dropped, since opening the database inside it will then fail
// and be reported. A folder that already exists is no error.
std::string DefaultDb() {
    std::error_code ec;
    std::filesystem::create_directories(DataFolder(), ec);
    return "sqlite:" + DataFolder() + "/players.sqlite";
}

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: velunor-server [--listen HOST:PORT] [--db sqlite:PATH | postgresql://...] "
                 "[--max-players N] [--web DIR]\n"
                 "       velunor-server seed N [--db ...]\n"
                 "  --listen      address to answer on (default %s, loopback only)\n"
                 "  --db          storage (default sqlite: a file in the server's data folder)\n"
                 "  --max-players the longest player list sent (default 100)\n"
                 "  --web DIR     serves the game's web build in DIR at /play/\n"
                 "  seed N        adds N demo players to the storage and exits\n",
                 DEFAULT_LISTEN);
}

// The whole text has to be a number: "12x" stops at the x and is refused. A number too large for
// long long is clamped by strtoll to the largest value, which the max check then refuses. On
// failure out keeps its old value.
bool ParseCount(const std::string& text, long long max, long long& out) {
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > max) return false;
    out = v;
    return true;
}

// The storage forms OpenPlayerStore takes; what is wrong with `db`, or empty.
std::string DbProblem(const std::string& db) {
    if (db == "sqlite:") return "--db sqlite: names no file (sqlite:PATH)";
    if (db.rfind("sqlite:", 0) == 0 || db.rfind("postgresql://", 0) == 0 ||
        db.rfind("postgres://", 0) == 0)
        return "";
    return "--db takes sqlite:PATH or postgresql://…";
}

struct ServerCommand {
    bool help = false;
    bool version = false;
    bool seed = false;
    long long seedCount = 0;
    long long maxPlayers = 100;
    std::string db;  // empty: the default file in the data folder
    std::string host;
    int port = 0;
    std::shared_ptr<WebFolder> web;  // the web build served at /play/, when given
};

// Every option is checked before the server opens or creates anything, so that a refused
// command line leaves no storage behind. nullopt once the reason is on stderr.
std::optional<ServerCommand> Parse(const std::vector<std::string>& args) {
    ServerCommand c;
    std::string listen = DEFAULT_LISTEN;
    auto refuse = [](const std::string& why) -> std::optional<ServerCommand> {
        std::fprintf(stderr, "velunor-server: %s\n", why.c_str());
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            c.help = true;
            return c;
        }
        if (a == "--version") {
            c.version = true;
            return c;
        }
        const bool takesValue = a == "--listen" || a == "--db" || a == "--web" ||
                                a == "--max-players" || (a == "seed" && i == 0);
        if (!takesValue) {
            return refuse("unknown option " + a + " (velunor-server --help lists the options)");
        }
        if (i + 1 >= args.size()) return refuse(a + " needs a value");
        v = args[++i];
        if (a == "--listen") {
            listen = v;
        } else if (a == "--db") {
            c.db = v;
            if (std::string why = DbProblem(c.db); !why.empty()) return refuse(why);
        } else if (a == "--web") {
            std::string why;
            if (!(c.web = WebFolder::Open(v, &why))) return refuse(why);
        } else if (a == "--max-players") {
            if (!ParseCount(v, 100000, c.maxPlayers))
                return refuse("--max-players takes a number from 1 to 100000");
        } else {
            c.seed = true;
            if (!ParseCount(v, 10000000, c.seedCount))
                return refuse("seed takes a number of players from 1 to 10000000");
        }
    }
    if (!ParseListenAddress(listen, &c.host, &c.port)) return refuse("--listen takes HOST:PORT");
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    auto command = Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!command) return 2;
    const ServerCommand& c = *command;
    if (c.help) {
        Usage(stdout);
        return 0;
    }
    if (c.version) {
        std::printf("velunor-server %s\n", VELUNOR_VERSION);
        return 0;
    }
    const std::string db = c.db.empty() ? DefaultDb() : c.db;

    // SIGTERM and SIGINT are taken by a thread of their own (sigwait), so stopping never runs
    // inside a signal handler. Blocked before any other thread starts, so all inherit it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    auto store = OpenPlayerStore(db, &error, c.seed ? 1 : 8);
    if (!store) {
        std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
        return 1;
    }
    if (c.seed) {
        if (!SeedPlayers(*store, static_cast<std::size_t>(c.seedCount), &error)) {
            std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
            return 1;
        }
        std::printf("seeded %lld demo players\n", c.seedCount);
        return 0;
    }

    GameServerOptions options;
    options.maxPlayers = static_cast<std::size_t>(c.maxPlayers);
    options.web = c.web;
    GameServer server(*store, options);
    int bound = server.Bind(c.host, c.port, &error);
    if (bound < 0) {
        std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
        return 1;
    }
    const bool v6 = c.host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d\n", v6 ? "[" : "", c.host.c_str(), v6 ? "]" : "",
                bound);
    std::fflush(stdout);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    bool served = server.Serve();
    // Serve only ends through Stop, or when the listener fails: wake the stopper either way.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    std::printf("stopped\n");
    return served ? 0 : 1;
}
