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

bool ParseCount(const std::string& text, long long max, long long& out) {
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > max) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string listen = DEFAULT_LISTEN, db;
    std::shared_ptr<WebFolder> web;
    long long maxPlayers = 100, seedCount = 0;
    bool seed = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "velunor-server: %s needs a value\n", a.c_str());
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--listen") {
            if (!value(listen)) return 2;
        } else if (a == "--db") {
            if (!value(db)) return 2;
        } else if (a == "--web") {
            std::string why;
            if (!value(v)) return 2;
            if (!(web = WebFolder::Open(v, &why))) {
                std::fprintf(stderr, "velunor-server: %s\n", why.c_str());
                return 2;
            }
        } else if (a == "--max-players") {
            if (!value(v)) return 2;
            if (!ParseCount(v, 100000, maxPlayers)) {
                std::fprintf(stderr,
                             "velunor-server: --max-players takes a number from 1 to 100000\n");
                return 2;
            }
        } else if (a == "seed" && i == 0) {
            seed = true;
            if (!value(v)) return 2;
            if (!ParseCount(v, 10000000, seedCount)) {
                std::fprintf(stderr,
                             "velunor-server: seed takes a number of players from 1 to 10000000\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "velunor-server: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (db.empty()) db = DefaultDb();

    // SIGTERM and SIGINT are taken by a thread of their own (sigwait), so stopping never runs
    // inside a signal handler. Blocked before any other thread starts, so all inherit it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    auto store = OpenPlayerStore(db, &error, seed ? 1 : 8);
    if (!store) {
        std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
        return 1;
    }
    if (seed) {
        if (!SeedPlayers(*store, static_cast<std::size_t>(seedCount), &error)) {
            std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
            return 1;
        }
        std::printf("seeded %lld demo players\n", seedCount);
        return 0;
    }

    std::string host;
    int port = 0;
    if (!ParseListenAddress(listen, &host, &port)) {
        std::fprintf(stderr, "velunor-server: --listen takes HOST:PORT\n");
        return 2;
    }
    GameServerOptions options;
    options.maxPlayers = static_cast<std::size_t>(maxPlayers);
    options.web = web;
    GameServer server(*store, options);
    int bound = server.Bind(host, port, &error);
    if (bound < 0) {
        std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
        return 1;
    }
    const bool v6 = host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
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
