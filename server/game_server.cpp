/*
 * Routes game requests to a player store and turns the results into JSON. Each request first goes
 * to Quick, on the thread that read it, which answers only from the cached list or with a 404; the
 * rest goes to Dispatch on a worker, where the storage may be waited for. The player list is kept
 * as finished text, dropped whenever a player changes, and a version counter keeps out a list that
 * was read while a change came in. A store call that fails becomes a 500 for the client.
 */
#include "server/game_server.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/image/image_codec.h"
#include "server/http_front.h"
#include "server/identicon.h"
#include "server/player_secret.h"
#include "server/record_rules.h"
#include "server/web_folder.h"

using Json = nlohmann::json;

namespace {

constexpr const char* PATH_LOGIN = "/games/mirrowen/api/login.php";
constexpr const char* PATH_PLAYERS = "/games/mirrowen/api/get_all_players.php";
// Forms are a few short fields; anything much larger is refused unread.
constexpr std::size_t MAX_REQUEST_BYTES = 16 * 1024;

// Invalid UTF-8 in a name or record becomes the replacement character here; with the default error
// handler dump would throw. The -1 keeps the output on one line.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(Dump(body), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
    Reply(res, status, Json{{"code", status}, {"message", why}});
}

// The storage's own error text goes to stderr only; the client gets a fixed sentence.
void StorageFailed(httplib::Response& res, const std::string& error) {
    std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
    Refuse(res, 500, "the server cannot reach its storage");
}

Json PlayerJson(const PlayerRecord& p) {
    return Json{{"social_id", p.social_id}, {"name", p.name}, {"data", p.data}};
}

// The list as sent, shared by every request until an update changes it or it grows old (other
// servers and processes may write the same storage: none of them is seen here).
struct CachedList {
    std::string body;
    std::chrono::steady_clock::time_point built;
};
constexpr std::chrono::milliseconds LIST_MAX_AGE{500};

// rfind with position 0 can match only at the start. The slash in the prefix keeps a path such as
// "/player" out.
bool IsPlayPath(const std::string& path) {
    return path == "/play" || path.rfind("/play/", 0) == 0;
}

}  // namespace

struct GameServer::Impl {
    // Held by reference: the store has to outlive the server.
    PlayerStore& store;
    GameServerOptions options;
    std::unique_ptr<HttpFront> http;

    std::mutex listMutex;  // guards `list`
    std::shared_ptr<const CachedList> list;
    std::atomic<std::uint64_t> listVersion{0};  // bumped by every change of the players
    std::mutex rebuildMutex;                    // one rebuild at a time; the others wait for it

    Impl(PlayerStore& s, GameServerOptions o) : store(s), options(o) {
        HttpLimits limits;
        limits.maxBodyBytes = MAX_REQUEST_BYTES;
        limits.workers = options.threads > 0 ? options.threads : 1;
        // Both callbacks capture this, so an Impl must stay at one address, which the unique_ptr
        // in GameServer sees to. The first runs on workers and the second on the reading threads,
        // so they can run at the same time.
        http = std::make_unique<HttpFront>(
            [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); },
            limits,
            [this](const httplib::Request& req, httplib::Response& res) {
                return Quick(req, res);
            });
    }

    // Answers that need no storage and no file: served on the reading thread.
    bool Quick(const httplib::Request& req, httplib::Response& res) {
        // HEAD is treated as GET; the front leaves the body out when it sends the reply.
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (req.path == PATH_PLAYERS && get) {
            auto cached = FreshList();
            // Without a fresh list the storage has to be read, which may block, so a worker does
            // it in List.
            if (!cached) return false;
            res.status = 200;
            res.set_content(cached->body, "application/json");
            return true;
        }
        // These paths pass on whatever the method is: a GET of the login path, for example, gets
        // its 404 from Dispatch.
        if (req.path == PATH_PLAYERS || req.path == PATH_LOGIN || IsPlayPath(req.path) ||
            req.path.rfind("/graph/", 0) == 0)
            return false;
        Refuse(res, 404, "no such path");
        return true;
    }

    void Dispatch(const httplib::Request& request, httplib::Response& res) {
        // Two fields of the request are written below: ranges is emptied for the web folder, and
        // matches is filled by the picture route and read by Picture. The request object itself
        // must therefore not be a const one.
        auto& req = const_cast<httplib::Request&>(request);
        const bool get = req.method == "GET" || req.method == "HEAD";
        // Compiled once, at the first call. The group also takes slashes, so Picture checks the id
        // before using it.
        static const std::regex PICTURE(R"(/graph/(.+)/picture)");
        if (options.web && IsPlayPath(req.path)) {
            // Ranges are not served: the web build's files are fetched whole anyway (a server
            // may always answer a range with all).
            req.ranges.clear();
            options.web->Answer(req, res);
        } else if (req.path == PATH_LOGIN && req.method == "POST") {
            LoginOrUpdate(req, res);
        } else if (req.path == PATH_PLAYERS && get) {
            List(res);
        } else if (req.path == PATH_PLAYERS && req.method == "POST") {
            RankOf(req, res);
        } else if (get && std::regex_match(req.path, req.matches, PICTURE)) {
            Picture(req, res);
        } else {
            res.status = 404;
        }
        // Gives a JSON body to an error that was set as a bare status, like the 404 just above. A
        // reply with a body or a content provider of its own is left as it is.
        if (res.status >= 400 && res.body.empty() && !res.content_provider_)
            Refuse(res, res.status, res.status == 404 ? "no such path" : "refused");
    }

    // Null means that there is no list or that it is too old. The shared pointer keeps the text
    // alive for the caller even if PlayersChanged drops the list meanwhile.
    std::shared_ptr<const CachedList> FreshList() {
        std::lock_guard lock(listMutex);
        if (list && std::chrono::steady_clock::now() - list->built < LIST_MAX_AGE) return list;
        return nullptr;
    }

    void PlayersChanged() {
        // The version goes up before the list is dropped. List compares it under the same mutex,
        // so a rebuild that began earlier either sees the new number and keeps nothing, or has
        // stored its list already and loses it in the reset below.
        ++listVersion;
        std::lock_guard lock(listMutex);
        list.reset();
    }

    void LoginOrUpdate(const httplib::Request& req, httplib::Response& res) {
        const std::string method = req.get_param_value("method");
        const std::string id = req.get_param_value("social_id");
        std::string why, error;
        if (!IsValidSocialId(id, &why)) return Refuse(res, 400, why);
        if (method == "login") {
            const std::string name = req.get_param_value("name");
            if (!IsValidName(name, &why)) return Refuse(res, 400, why);
            return Login(req, res, id, name);
        }
        if (method == "update") {
            const std::string data = req.get_param_value("data");
            if (!IsValidRecord(data, &why)) return Refuse(res, 400, why);
            auto hash = store.SecretHash(id, &error);
            // The result has two layers: an empty outer one means that the storage failed, an
            // empty inner one that there is no such player. An empty string inside belongs to a
            // player made without a secret.
            if (!hash) return StorageFailed(res, error);
            if (!*hash) return Refuse(res, 404, "no player with this social_id");
            if (!Admitted(req, **hash)) return Refuse(res, 403, "wrong secret for this player");
            // RecordMedal and RecordScore only get data that IsValidRecord has accepted. The
            // player can vanish after its hash was read, so UnknownPlayer needs an answer here
            // too.
            switch (store.Update(id, data, RecordMedal(data), RecordScore(data), &error)) {
                case PlayerStore::UpdateResult::Stored:
                    PlayersChanged();
                    return Reply(res, 200, Json{{"code", 200}});
                case PlayerStore::UpdateResult::UnknownPlayer:
                    return Refuse(res, 404, "no player with this social_id");
                case PlayerStore::UpdateResult::Failed:
                    return StorageFailed(res, error);
            }
        }
        Refuse(res, 400, "method must be login or update");
    }

    // A player with a secret is only let in with it; one made without (a seeded demo player)
    // as before secrets existed.
    static bool Admitted(const httplib::Request& req, const std::string& storedHash) {
        return storedHash.empty() || PlayerSecretMatches(req.get_param_value("secret"), storedHash);
    }

    void Login(const httplib::Request& req, httplib::Response& res, const std::string& id,
               const std::string& name) {
        // A known id goes straight to the secret check and store.Login. A new one is created, and
        // its reply carries the secret. When two logins race for the same new id, the result of
        // Create tells which one made the player, and the other goes on to the secret check.
        std::string error;
        auto hash = store.SecretHash(id, &error);
        if (!hash) return StorageFailed(res, error);
        if (!*hash) {
            // A new player: its secret goes out in this reply and never again.
            const std::string secret = NewPlayerSecret();
            const std::string secretHash = HashPlayerSecret(secret);
            // An empty hash must not be stored: Admitted takes it for a player made without a
            // secret and would ask for none.
            if (secret.empty() || secretHash.empty())
                return StorageFailed(res, "no random source for a secret");
            auto created = store.Create(id, name, secretHash, &error);
            if (!created) return StorageFailed(res, error);
            // Taken meanwhile by another login: that one's secret is asked for below (unless
            // it is this very one, stored by a call that was repeated after a lost connection).
            hash = store.SecretHash(id, &error);
            if (!hash) return StorageFailed(res, error);
            if (*created || (*hash && **hash == secretHash)) {
                PlayersChanged();
                // The reply is put together without reading the player back, so this record has to
                // agree with the one the store gives a new player.
                Json data = PlayerJson({id, name, "0|0|1"});
                data["secret"] = secret;
                return Reply(res, 200, Json{{"code", 200}, {"data", data}});
            }
            if (!*hash) return StorageFailed(res, "the player vanished during its login");
        }
        if (!Admitted(req, **hash)) return Refuse(res, 403, "wrong secret for this player");
        auto record = store.Login(id, name, &error);
        if (!record) return StorageFailed(res, error);
        // The list shows names, and this login may have brought a new one.
        PlayersChanged();
        Reply(res, 200, Json{{"code", 200}, {"data", PlayerJson(*record)}});
    }

    void List(httplib::Response& res) {
        std::shared_ptr<const CachedList> cached = FreshList();
        if (!cached) {
            std::lock_guard rebuilding(rebuildMutex);
            cached = FreshList();  // built by the request this one waited for
            if (!cached) {
                // Taken before the storage is read, so that a change from this point on makes the
                // comparison below fail. Taken after the read, it would let a list without that
                // change be kept.
                const std::uint64_t version = listVersion;
                std::string error;
                auto best = store.Best(options.maxPlayers, &error);
                if (!best) return StorageFailed(res, error);
                Json players = Json::array();
                for (const PlayerRecord& p : *best) players.push_back(PlayerJson(p));
                auto built = std::make_shared<CachedList>();
                built->body = Dump(players);
                built->built = std::chrono::steady_clock::now();
                cached = built;
                // A change that landed during the read is not in it: sent, not kept.
                std::lock_guard lock(listMutex);
                if (version == listVersion) list = cached;
            }
        }
        res.status = 200;
        res.set_content(cached->body, "application/json");
    }

    void RankOf(const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("method") != "getUserGlobalRankMatchingId")
            return Refuse(res, 400, "method must be getUserGlobalRankMatchingId");
        const std::string id = req.get_param_value("user_id");
        std::string why, error;
        if (!IsValidSocialId(id, &why)) return Refuse(res, 400, why);
        auto rank = store.Rank(id, &error);
        if (!rank) return StorageFailed(res, error);
        // Two layers again: the outer one empty for a failed storage, the inner one for an unknown
        // player.
        if (!*rank) return Refuse(res, 404, "no player with this user_id");
        Json body = PlayerJson((*rank)->player);
        body["code"] = 200;
        body["rank"] = (*rank)->rank;
        Reply(res, 200, body);
    }

    static void Picture(const httplib::Request& req, httplib::Response& res) {
        // Nothing is looked up: the picture is made from the id and the size, so a valid id that
        // belongs to no player gets one as well.
        const std::string id = req.matches[1];
        std::string why;
        if (!IsValidSocialId(id, &why)) return Refuse(res, 400, why);
        const std::string type = req.has_param("type") ? req.get_param_value("type") : "large";
        int size = 0;
        if (type == "small")
            size = 50;
        else if (type == "normal")
            size = 100;
        else if (type == "large")
            size = 200;
        else
            return Refuse(res, 400, "type must be small, normal or large");
        platform::Picture picture = Identicon(id, size);
        if (req.get_param_value("format") == "jpeg") {
            auto bytes = platform::EncodeJpeg(picture);
            res.set_content(std::string(bytes.begin(), bytes.end()), "image/jpeg");
        } else {
            auto bytes = platform::EncodePng(picture);
            res.set_content(std::string(bytes.begin(), bytes.end()), "image/png");
        }
    }
};

GameServer::GameServer(PlayerStore& store, GameServerOptions options)
    : impl_(std::make_unique<Impl>(store, options)) {}
GameServer::~GameServer() {
    Stop();
}

int GameServer::Bind(const std::string& host, int port, std::string* error) {
    return impl_->http->Bind(host, port, error);
}

bool GameServer::Serve() {
    return impl_->http->Serve();
}

void GameServer::Stop() {
    impl_->http->Stop();
}
void GameServer::Answer(const httplib::Request& req, httplib::Response& res) {
    // Keeps the order in which the front calls the two. A status that no handler set becomes 200,
    // as it does when the front writes a reply out.
    if (!impl_->Quick(req, res)) impl_->Dispatch(req, res);
    if (res.status <= 0) res.status = 200;
}

bool GameServer::running() const {
    return impl_->http->running();
}

// Splits at the last colon, or after the closing bracket. "localhost:8080" gives "localhost" and
// 8080, and "[a:b]:80" gives "a:b" and 80; "a:b:80" is turned down because its host part "a:b"
// still holds a colon. The outputs are written only on success.
bool ParseListenAddress(const std::string& text, std::string* host, int* port) {
    std::string h, p;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        auto colon = text.rfind(':');
        if (colon == std::string::npos) return false;
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
        if (h.find(':') != std::string::npos) return false;
    }
    if (h.empty()) h = "127.0.0.1";
    // At most five digits get through, so stoi cannot overflow: 99999 passes here and fails the
    // next check. Port 0 is accepted and leaves the choice to the system.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int n = std::stoi(p);
    if (n > 65535) return false;
    *host = h;
    *port = n;
    return true;
}
