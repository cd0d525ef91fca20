#include "server/game_server.h"

#include <httplib.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/image/image_codec.h"
#include "server/identicon.h"
#include "server/record_rules.h"
#include "server/web_folder.h"

using Json = nlohmann::json;

namespace {

// Why the HTTP library could not listen on host:port (it only says that it could not): the
// same resolution and bind, tried once more to hear the system's reason.
std::string WhyCannotListen(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return ::gai_strerror(rc);
    std::string why = "no address to listen on";
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        bool bound = ::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1) == 0;
        if (!bound) why = std::strerror(errno);
        ::close(fd);
        if (bound) {
            why = "the address was taken or refused for a moment";
            break;
        }
    }
    ::freeaddrinfo(found);
    return why;
}

constexpr const char* PATH_LOGIN = "/games/mirrowen/api/login.php";
constexpr const char* PATH_PLAYERS = "/games/mirrowen/api/get_all_players.php";
// Forms are a few short fields; anything much larger is refused unread.
constexpr std::size_t MAX_REQUEST_BYTES = 16 * 1024;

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

void StorageFailed(httplib::Response& res, const std::string& error) {
    std::fprintf(stderr, "velunor-server: %s\n", error.c_str());
    Refuse(res, 500, "the server cannot reach its storage");
}

Json PlayerJson(const PlayerRecord& p) {
    return Json{{"social_id", p.social_id}, {"name", p.name}, {"data", p.data}};
}

}  // namespace

struct GameServer::Impl {
    PlayerStore& store;
    GameServerOptions options;
    httplib::Server http;
    std::atomic<bool> serving{false};
    std::atomic<int> listeningSocket{-1};
    std::atomic<bool> stopRequested{false};

    Impl(PlayerStore& s, GameServerOptions o) : store(s), options(o) {
        const int threads = options.threads > 0 ? options.threads : 1;
        http.new_task_queue = [threads] {
            return new httplib::ThreadPool(static_cast<std::size_t>(threads));
        };
        http.set_payload_max_length(MAX_REQUEST_BYTES);
        http.set_read_timeout(5, 0);
        http.set_write_timeout(5, 0);
        http.set_keep_alive_timeout(2);
        http.set_keep_alive_max_count(1000);
        // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a
        // second server bind the same port and take half of the connections.
        http.set_socket_options([this](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            // Replies go out in two writes (head, body): without this each waits for the
            // client's delayed acknowledgement. Accepted connections inherit it.
            ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            listeningSocket = sock;
        });

        http.Post(PATH_LOGIN, [this](const httplib::Request& req, httplib::Response& res) {
            LoginOrUpdate(req, res);
        });
        http.Get(PATH_PLAYERS,
                 [this](const httplib::Request&, httplib::Response& res) { List(res); });
        http.Post(PATH_PLAYERS, [this](const httplib::Request& req, httplib::Response& res) {
            RankOf(req, res);
        });
        http.Get(R"(/graph/(.+)/picture)",
                 [](const httplib::Request& req, httplib::Response& res) { Picture(req, res); });
        if (options.web) {
            const auto web = options.web;
            http.Get(R"(/play(/[\s\S]*)?)",
                     [web](const httplib::Request& req, httplib::Response& res) {
                         web->Answer(req, res);
                     });
            // Other methods are refused before any body is read. Ranges are dropped: httplib
            // miscounts one that lies past the end of a streamed reply, and the web build's
            // files are fetched whole anyway (a server may always answer a range with all).
            http.set_pre_routing_handler(
                [web](const httplib::Request& req, httplib::Response& res) {
                    const bool play = req.path == "/play" || req.path.rfind("/play/", 0) == 0;
                    if (!play) return httplib::Server::HandlerResponse::Unhandled;
                    const_cast<httplib::Request&>(req).ranges.clear();
                    if (req.method == "GET" || req.method == "HEAD")
                        return httplib::Server::HandlerResponse::Unhandled;
                    web->Answer(req, res);
                    return httplib::Server::HandlerResponse::Handled;
                });
        }
        // httplib gives every reply without a body "Content-Length: 0"; on a 304 that would
        // claim the cached copy is empty.
        http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.status == 304) res.headers.erase("Content-Length");
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty())
                Refuse(res, res.status, res.status == 404 ? "no such path" : "refused");
        });
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                      std::exception_ptr) { Refuse(res, 500, "internal error"); });
    }

    void LoginOrUpdate(const httplib::Request& req, httplib::Response& res) {
        const std::string method = req.get_param_value("method");
        const std::string id = req.get_param_value("social_id");
        std::string why, error;
        if (!IsValidSocialId(id, &why)) return Refuse(res, 400, why);
        if (method == "login") {
            const std::string name = req.get_param_value("name");
            if (!IsValidName(name, &why)) return Refuse(res, 400, why);
            auto record = store.Login(id, name, &error);
            if (!record) return StorageFailed(res, error);
            return Reply(res, 200, Json{{"code", 200}, {"data", PlayerJson(*record)}});
        }
        if (method == "update") {
            const std::string data = req.get_param_value("data");
            if (!IsValidRecord(data, &why)) return Refuse(res, 400, why);
            switch (store.Update(id, data, RecordMedal(data), RecordScore(data), &error)) {
                case PlayerStore::UpdateResult::Stored:
                    return Reply(res, 200, Json{{"code", 200}});
                case PlayerStore::UpdateResult::UnknownPlayer:
                    return Refuse(res, 404, "no player with this social_id");
                case PlayerStore::UpdateResult::Failed:
                    return StorageFailed(res, error);
            }
        }
        Refuse(res, 400, "method must be login or update");
    }

    void List(httplib::Response& res) {
        std::string error;
        auto best = store.Best(options.maxPlayers, &error);
        if (!best) return StorageFailed(res, error);
        Json list = Json::array();
        for (const PlayerRecord& p : *best) list.push_back(PlayerJson(p));
        Reply(res, 200, list);
    }

    void RankOf(const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("method") != "getUserGlobalRankMatchingId")
            return Refuse(res, 400, "method must be getUserGlobalRankMatchingId");
        const std::string id = req.get_param_value("user_id");
        std::string why, error;
        if (!IsValidSocialId(id, &why)) return Refuse(res, 400, why);
        auto rank = store.Rank(id, &error);
        if (!rank) return StorageFailed(res, error);
        if (!*rank) return Refuse(res, 404, "no player with this user_id");
        Json body = PlayerJson((*rank)->player);
        body["code"] = 200;
        body["rank"] = (*rank)->rank;
        Reply(res, 200, body);
    }

    static void Picture(const httplib::Request& req, httplib::Response& res) {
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
    int bound = port == 0 ? impl_->http.bind_to_any_port(host)
                          : (impl_->http.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        if (error)
            *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " +
                     WhyCannotListen(host, port);
        return -1;
    }
    // The HTTP library queues only five connections waiting to be accepted: many clients
    // connecting at once would see theirs dropped and stall for seconds. Listening again on the
    // bound socket only changes that queue's length.
    if (impl_->listeningSocket >= 0) ::listen(impl_->listeningSocket, SOMAXCONN);
    return bound;
}

bool GameServer::Serve() {
    impl_->serving = true;
    bool served = impl_->stopRequested ? true : impl_->http.listen_after_bind();
    impl_->serving = false;
    return served;
}

void GameServer::Stop() {
    impl_->stopRequested = true;
    // The listener may be just starting: keep asking until it has stopped.
    while (impl_->serving) {
        impl_->http.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
bool GameServer::running() const {
    return impl_->http.is_running();
}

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
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int n = std::stoi(p);
    if (n > 65535) return false;
    *host = h;
    *port = n;
    return true;
}
