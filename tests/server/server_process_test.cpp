// velunor-server as a process: it answers once it has said where, SIGTERM stops it cleanly, and
// a kill -9 in the middle of writes loses nothing it had confirmed (SQLite). And the game's
// leaderboard command against it, pictures and all.

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "server/game_server.h"
#include "server/record_rules.h"
#include "server/seed.h"
#include "server_support.h"
#include "test_support.h"

using server_tests::TestStorage;

namespace {

// Logins and record updates are both posted here; the "method" field tells them apart.
constexpr const char* LOGIN = "/games/mirrowen/api/login.php";

// A velunor-server child with its stdout on a pipe.
struct ServerProcess {
    // Above 0 only while there is a child to signal and wait for.
    pid_t pid = -1;
    FILE* out = nullptr;
    int port = 0;

    // Starts the server on a port the system picks and blocks until its first line of output names
    // it, so a constructed object is ready for requests. If anything fails, port stays 0; tests
    // check that before going on.
    explicit ServerProcess(const std::string& db) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        // In the child, standard output becomes the pipe and the server replaces the test program.
        // Exec returns only on failure, and _exit then leaves without running the exit handlers or
        // flushing the buffers inherited from the test.
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(VELUNOR_SERVER_BINARY, VELUNOR_SERVER_BINARY, "--listen", "127.0.0.1:0", "--db",
                    db.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has just closed its write end, which leaves the child as the only writer.
        // Otherwise reading would never reach the end of the output after the child is gone.
        out = ::fdopen(fds[0], "r");
        char line[256];
        // Waits for a whole line or the end of the output. A child that dies early gives the end,
        // so the constructor does not hang on it.
        if (out && std::fgets(line, sizeof line, out)) {
            std::string text = line;
            auto colon = text.rfind(':');
            if (text.rfind("listening on http://127.0.0.1:", 0) == 0 && colon != std::string::npos)
                port = std::atoi(text.c_str() + colon + 1);
        }
    }
    // The exit status, or -1 for a signal.
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Once waited for, the number may be given to another process, so it is forgotten here and
        // the destructor will not signal it.
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Continues on the same stream after the line the constructor took. It reads to the end of the
    // output, so it is meant for after the child has ended; with a running server it would block.
    std::string Rest() {
        std::string text;
        char line[256];
        while (out && std::fgets(line, sizeof line, out)) text += line;
        return text;
    }
    // A test that fails halfway leaves through here, so the server is killed and also waited for,
    // leaving neither a running process nor a zombie.
    ~ServerProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out) std::fclose(out);
    }
};

TEST(ServerProcess, AnswersOnceListeningAndStopsCleanlyOnSigterm) {
    TestStorage storage("sqlite");
    ServerProcess server(storage.db);
    ASSERT_GT(server.port, 0);
    httplib::Client c("127.0.0.1", server.port);
    auto res =
        c.Post(LOGIN, httplib::Params{{"method", "login"}, {"social_id", "s1"}, {"name", "Sam"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    ::kill(server.pid, SIGTERM);
    // Unhandled, SIGTERM would end the process by signal and Wait would return -1. A 0 shows that
    // the server caught it and exited by itself. This must come before Rest, which needs the
    // output to be finished.
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_EQ(server.Rest(), "stopped\n");
}

// velunor-server run to its end with `args` and an environment of only HOME and XDG_DATA_HOME
// inside `home`: its exit status and standard error.
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& args,
                                     const std::filesystem::path& home) {
    // Everything exec needs is made before the fork.
    std::vector<std::string> env = {"HOME=" + home.string(),
                                    "XDG_DATA_HOME=" + (home / "xdg").string()};
    // The const_casts only satisfy the signature of execve, which does not change the strings. The
    // pointers lead into args and env, so neither may be altered until the child has been started.
    std::vector<char*> argv = {const_cast<char*>(VELUNOR_SERVER_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    // The same pair stands for every outcome: the exit status, -1 when there is none, and 127 when
    // the binary could not be run.
    if (::pipe(fds) != 0) return {-1, "no pipe"};
    pid_t pid = ::fork();
    if (pid == 0) {
        // Standard output is thrown away, so the child cannot stall on it and callers judge by the
        // status and standard error alone.
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execve(VELUNOR_SERVER_BINARY, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string err;
    char buffer[512];
    // Standard error is read to its end before the wait. The other way round, a child that filled
    // the pipe would block on writing while the parent waited for it to exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// Every option is checked before the server opens or creates anything: a refused command line
// leaves neither the data folder nor a database file behind.
TEST(ServerProcess, ARefusedOptionExitsWithTwoAndLeavesNoFile) {
    // The process number in the name keeps test programs running at the same time out of each
    // other's folder; the removal below clears what an earlier run with the same number may have
    // left.
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("velunor-server-refused-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    // The named database lies inside the home folder, so creating it would show up in the check
    // for an empty folder, just as the default data folder would.
    const std::string named = "sqlite:" + (home / "named.sqlite").string();
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // Some cases put a usable --db or seed before the bad option. They fail if the server acts on
    // options as it reads them instead of checking the whole line first.
    const Case cases[] = {
        {{"--listen", "nonsense"}, "--listen takes HOST:PORT\n"},
        {{"--listen", "127.0.0.1:70000"}, "--listen takes HOST:PORT\n"},
        {{"--db", named, "--listen", "nonsense"}, "--listen takes HOST:PORT\n"},
        {{"seed", "3", "--listen", "nonsense"}, "--listen takes HOST:PORT\n"},
        {{"--db", "nonsense"}, "--db takes sqlite:PATH or postgresql://"},
        {{"--db", "sqlite:"}, "--db sqlite: names no file"},
        {{"--max-players", "0"}, "--max-players takes a number from 1 to 100000\n"},
        {{"seed", "0", "--db", named}, "seed takes a number of players from 1 to 10000000\n"},
        {{"--db", named, "--listen"}, "--listen needs a value\n"},
        {{"--db", named, "--verbose"},
         "unknown option --verbose (velunor-server --help lists the options)\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        std::filesystem::create_directories(home);
        auto [code, err] = RunToEnd(c.args, home);
        // Status 2 is for a command line that is refused; failing to listen with good options
        // gives 1 in the next test.
        EXPECT_EQ(code, 2);
        // The message only has to start with the reason, because some reasons, such as the one
        // naming both --db forms, are just the beginning of the line.
        EXPECT_EQ(err.rfind("velunor-server: " + c.reason, 0), 0u) << err;
        // The streamed part is evaluated only when the check fails, so the iterator is read only
        // when the folder has an entry to name.
        EXPECT_TRUE(std::filesystem::is_empty(home))
            << std::filesystem::recursive_directory_iterator(home)->path();
        std::filesystem::remove_all(home);
    }
    // The same environment with usable options does create the default storage.
    std::filesystem::create_directories(home);
    // Shows that the empty folders above mean something: the server does follow this environment,
    // and with good options the file appears under XDG_DATA_HOME.
    EXPECT_EQ(RunToEnd({"seed", "2"}, home).first, 0);
    EXPECT_TRUE(std::filesystem::exists(home / "xdg/velunor-server/players.sqlite"));
    std::filesystem::remove_all(home);
}

// An address that cannot be had is refused with the system's reason; --version says which
// server this is.
TEST(ServerProcess, SaysWhyItCannotListenAndWhichVersionItIs) {
    TestStorage storage("sqlite");
    // Stays alive through the test and so holds its port, which makes the second server's attempt
    // fail with EADDRINUSE.
    ServerProcess first(storage.db);
    ASSERT_GT(first.port, 0);
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("velunor-server-listen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const std::string taken = "127.0.0.1:" + std::to_string(first.port);
    auto [code, err] = RunToEnd({"--listen", taken, "--db", storage.db}, home);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "velunor-server: cannot listen on 127.0.0.1:" + std::to_string(first.port) +
                       ": " + std::strerror(EADDRINUSE) + "\n");
    // Names under .invalid are reserved and never resolve. The reason after the colon depends on
    // the system's resolver, so only the text before it is compared.
    auto [unknown, why] = RunToEnd({"--listen", "no.such.host.invalid:8470"}, home);
    EXPECT_EQ(unknown, 1);
    EXPECT_NE(why.find("cannot listen on no.such.host.invalid:8470: "), std::string::npos) << why;
    EXPECT_EQ(RunToEnd({"--version"}, home), std::make_pair(0, std::string()));
    std::filesystem::remove_all(home);
}

TEST(ServerProcess, AKillDuringWritesLosesNothingConfirmed) {
    constexpr int PLAYERS = 8;
    TestStorage storage("sqlite");
    {
        PlayerStore* store = storage.Open();
        ASSERT_TRUE(store);
        for (int i = 0; i < PLAYERS; ++i)
            ASSERT_TRUE(store->Login("k" + std::to_string(i), "Kim", nullptr));
        // The test closes its own store before the server opens the same file, so the server
        // process alone has the database while it is being killed.
        storage.store.reset();
    }
    ServerProcess server(storage.db);
    ASSERT_GT(server.port, 0);

    // Each writer raises its player's medal count one by one and notes what was confirmed.
    std::atomic<int> confirmed[PLAYERS] = {};
    // Each confirmed entry is written by one writer only; total is shared by all of them and tells
    // the main thread when to kill the server.
    std::atomic<int> total{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < PLAYERS; ++i)
        writers.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server.port);
            c.set_read_timeout(5, 0);
            // 8 writers with up to 5000 updates each could make 40000, far more than the 300
            // awaited below, so the kill lands while they are still writing.
            for (int v = 1; v <= 5000; ++v) {
                // The medal count is the second field, so the seventh update sends "1|7|1".
                std::string data = "1|" + std::to_string(v) + "|1";
                auto res = c.Post(LOGIN, httplib::Params{{"method", "update"},
                                                         {"social_id", "k" + std::to_string(i)},
                                                         {"data", data}});
                if (!res) return;  // the server is gone
                if (res->status == 200) {
                    // Noted only after the 200 has arrived. An update that was stored but whose
                    // reply was lost in the kill is therefore not counted as confirmed.
                    confirmed[i] = v;
                    ++total;
                }
            }
        });
    // Gives up after 2000 naps of 5 ms, about 10 seconds, so a server that confirms nothing fails
    // the test instead of hanging it.
    for (int spins = 0; total < 300 && spins < 2000; ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(server.pid, SIGKILL);
    EXPECT_EQ(server.Wait(), -1);
    // Joined before the counts are read, because a reply received just before the kill may still
    // be on its way into them.
    for (auto& t : writers) t.join();
    EXPECT_GE(total, 300);

    PlayerStore* store = storage.Open();
    ASSERT_TRUE(store);
    auto best = store->Best(PLAYERS, nullptr);
    ASSERT_TRUE(best);
    ASSERT_EQ(best->size(), static_cast<std::size_t>(PLAYERS));
    for (const PlayerRecord& p : *best) {
        // Turns the id back into the writer's index: "k3" gives 3.
        const int i = std::stoi(p.social_id.substr(1));
        // At least, not exactly: with 41 confirmed, the stored count may be 42 when the last reply
        // never reached the writer. Less than 41 would be a lost confirmation.
        EXPECT_GE(RecordMedal(p.data), confirmed[i]) << p.social_id;
        EXPECT_TRUE(IsValidRecord(p.data)) << p.data;
    }
}

// The game's --leaderboard command against the reference server, on both storages.
class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, TheLeaderboardCommandShowsTheServersPlayersWithRoundPictures) {
    testing_support::TempDataFolder folder;
    TestStorage storage(GetParam());
    PlayerStore* store = storage.Open();
    ASSERT_TRUE(store);
    // 14 players are seeded but the server gives out at most 10, so the 10 lines expected below
    // also show the limit at work.
    ASSERT_TRUE(SeedPlayers(*store, 14, nullptr));
    GameServerOptions options;
    options.maxPlayers = 10;
    GameServer server(*store, options);
    const int port = server.Bind("127.0.0.1", 0, nullptr);
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.Serve(); });

    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // Runs the command inside the test process with temporary files for its output. The data
    // folder is the same for each run, so a later run finds what an earlier one stored.
    auto run = [&](const char* lang) {
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        int code = RunVelunorCommand(
            {"--headless", "--leaderboard", "--lang", lang, "--network", "on", "--data-dir",
             folder.path(), "--server", base, "--pictures", base + "/graph/"},
            out, err);
        std::string text;
        // The command left the position at the end of what it wrote; without going back, nothing
        // would be read.
        std::rewind(out);
        char line[512];
        while (std::fgets(line, sizeof line, out)) text += line;
        std::fclose(out);
        std::fclose(err);
        return std::pair{code, text};
    };
    auto [code, text] = run("km");
    EXPECT_EQ(code, 0);
    std::vector<std::string> lines;
    // Only text closed by a line break becomes a line, so an unfinished last line would be missing
    // from the count.
    for (std::size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(text.substr(at, next - at));
    ASSERT_EQ(lines.size(), 10u) << text;
    float previous = 1e9f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        for (std::size_t at = 0;;) {
            std::size_t tab = lines[i].find('\t', at);
            // At the last field tab is npos, and the huge length makes substr take the rest of the
            // line. Empty fields are kept, so the count of 4 stays reliable.
            fields.push_back(lines[i].substr(at, tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        ASSERT_EQ(fields.size(), 4u) << lines[i];
        EXPECT_EQ(fields[0], "#" + std::to_string(i + 1));
        EXPECT_FALSE(fields[1].empty());
        const float medals = std::stof(fields[2]);
        // Equal counts are allowed next to each other; the order must only never rise. The
        // starting value of 1e9 lets the first line pass.
        EXPECT_LE(medals, previous);
        previous = medals;
        EXPECT_EQ(fields[3], "200x200") << lines[i];
    }
    // The English menu shows the same board, its pictures now from the cache.
    auto english = run("en");
    EXPECT_EQ(english.first, 0);
    // Compared byte for byte with the Khmer run, so the language must not change the ranks, names,
    // medals or picture sizes printed.
    EXPECT_EQ(english.second, text);

    // The server must be fully stopped before the last run, which uses the same address and data
    // folder. What the earlier runs stored there must not make the command report success.
    server.Stop();
    serving.join();
    // Nobody answers: no list, exit code 1.
    EXPECT_EQ(run("km").first, 1);
}

// The storage's name becomes the end of the test's name, so a failure shows which one it was.
// GoogleTest accepts only letters, digits and underscores there, which a new value must respect.
INSTANTIATE_TEST_SUITE_P(Storages, EndToEnd, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
