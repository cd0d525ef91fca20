/*
 * Gives each test an empty storage of the kind it asks for and removes it again afterwards. A
 * TestStorage first works out an address, either a file in a new folder or a newly created
 * database in the cluster that all tests of the process share, and the store is opened only when
 * Open is called. A test can therefore prepare the database by hand between the two steps.
 * Cleaning up runs the other way: the store closes first, then its database or folder goes.
 */
#pragma once
// The server tests' storages: a SQLite file in a temporary folder, or a database of its own in
// the throwaway PostgreSQL cluster (the one ctest starts, or one this process starts when run
// by hand).

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "server/player_store.h"

namespace server_tests {

// Returns what the command printed, without trailing line ends. A non-zero exit gives an empty
// string even if something was printed, so callers take empty as failure.
inline std::string RunScript(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (::pclose(pipe) != 0) return "";
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The cluster's address ("postgresql:///postgres?host=…"); empty when none could be started.
inline const std::string& ClusterUri() {
    // The initialiser of a static runs once per process, so every later call gets the same
    // address, or the same empty string after a failed start.
    static std::string uri = [] {
        if (const char* given = std::getenv("VELUNOR_TEST_PG"); given && *given)
            return std::string(given);
        // Static, so the exit handler below can use it without a capture: atexit takes a plain
        // function pointer.
        static const std::string dir = "/tmp/velunor-pg-own-" + std::to_string(::getpid());
        std::string started =
            RunScript(std::string("'") + VELUNOR_PG_CLUSTER_SCRIPT + "' start " + dir);
        std::atexit(
            [] { RunScript(std::string("'") + VELUNOR_PG_CLUSTER_SCRIPT + "' stop " + dir); });
        return started;
    }();
    return uri;
}

// Succeeds only for statements that return no rows, since a query would end in PGRES_TUPLES_OK.
// Failures are also reported to the running test.
inline bool Sql(const std::string& uri, const std::string& statement) {
    PGconn* c = PQconnectdb(uri.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, statement.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) ADD_FAILURE() << PQerrorMessage(c);
        PQclear(r);
    } else {
        ADD_FAILURE() << PQerrorMessage(c);
    }
    // Needed after a failed connection too, because PQconnectdb hands out an object either way.
    PQfinish(c);
    return ok;
}

// A storage for one test, gone with the object.
class TestStorage {
  public:
    explicit TestStorage(const std::string& kind) : kind_(kind) {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart, the counter the storages within one
        // process.
        const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (kind == "sqlite") {
            dir_ = std::filesystem::temp_directory_path() / ("velunor-server-" + name);
            std::filesystem::create_directories(dir_);
            db = "sqlite:" + (dir_ / "players.sqlite").string();
        } else {
            const std::string& cluster = ClusterUri();
            if (cluster.empty()) {
                ADD_FAILURE() << "no PostgreSQL cluster could be started";
                return;
            }
            if (!Sql(cluster, "CREATE DATABASE " + name)) return;
            // Set only once the database exists, so the destructor never drops one that was not
            // created.
            database_ = name;
            db = cluster;
            db.replace(db.find("/postgres?"), 10, "/" + name + "?");
        }
    }
    ~TestStorage() {
        store.reset();
        if (!database_.empty()) Sql(ClusterUri(), "DROP DATABASE " + database_ + " WITH (FORCE)");
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    // The caller borrows the pointer; this object keeps ownership, and calling Open again destroys
    // the earlier store. Null means that opening failed.
    PlayerStore* Open() {
        std::string error;
        store = OpenPlayerStore(db, &error);
        EXPECT_TRUE(store) << error;
        return store.get();
    }

    std::string db;
    std::unique_ptr<PlayerStore> store;

  private:
    std::string kind_;
    std::filesystem::path dir_;
    std::string database_;
};

}  // namespace server_tests
