// The game server's requests from raw bytes: the HTTP reader (head and body caps, both body
// framings, pipelined requests) and then every route, on a SQLite storage in memory. Whatever
// arrives, the reader either refuses it with a status of its own or gives a request; each
// request gets a status the server gives; every game path answers JSON.

#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/fuzz_support.h"
#include "server/game_server.h"
#include "server/http_request_reader.h"

namespace {

struct Fixture {
    std::unique_ptr<PlayerStore> store;
    std::unique_ptr<GameServer> server;
    Fixture() {
        std::string error;
        store = OpenSqliteStore(":memory:", &error, 1);
        if (!store) fuzz::Fail(error.c_str(), __FILE__, __LINE__);
        store->Put({{"demo-0001", "Demo", "5|1|2"}, {"demo-0002", "ដារ៉ា", "9|3|4"}}, &error);
        GameServerOptions options;
        options.maxPlayers = 10;
        server = std::make_unique<GameServer>(*store, options);
    }
};

bool KnownStatus(int status) {
    for (int s : {200, 301, 304, 400, 403, 404, 405, 413, 500}) {
        if (status == s) return true;
    }
    return false;
}

}  // namespace

VELUNOR_FUZZ_TARGET(input) {
    static Fixture fixture;
    HttpLimits limits;
    limits.maxHeadBytes = 2048;  // small caps, so that inputs of fuzzing size reach them
    limits.maxHeaders = 16;
    limits.maxBodyBytes = 1024;
    std::string in(input);
    for (int requests = 0; requests < 8; ++requests) {
        HttpRequestReader reader(limits);
        int status = 0;
        const std::size_t before = in.size();
        const auto state = reader.Step(in, &status);
        if (state == HttpRequestReader::State::Refused) {
            FUZZ_CHECK(status == 400 || status == 413 || status == 431 || status == 501);
            return;
        }
        if (state == HttpRequestReader::State::More) {
            FUZZ_CHECK(in.size() <= limits.maxHeadBytes + 2 * limits.maxBodyBytes + 4096 ||
                       reader.headRead());
            return;
        }
        FUZZ_CHECK(in.size() < before || before == 0);
        const httplib::Request& req = reader.request();
        FUZZ_CHECK(req.body.size() <= limits.maxBodyBytes);
        FUZZ_CHECK(req.headers.size() <= limits.maxHeaders);
        httplib::Response res;
        fixture.server->Answer(req, res);
        FUZZ_CHECK(KnownStatus(res.status));
        if (req.path.rfind("/games/", 0) == 0)
            FUZZ_CHECK(!nlohmann::json::parse(res.body, nullptr, false).is_discarded());
    }
}
