#pragma once
// The reference game server's HTTP side: the three game paths under "/games/mirrowen/api/" and
// a picture route standing in for the social network's picture address.
//
//   GameServer server(*store, {});
//   int port = server.Bind("127.0.0.1", 0, &error);   // 0: any free port
//   server.Serve();                                    // until Stop(), from any thread
//
//   POST login.php            method=login  social_id name [secret]  ->
//   {"code":200,"data":{…,"data":"1|2|3"}}  (a new player's also with "secret")
//                             method=update social_id data [secret]  -> {"code":200}
//   GET  get_all_players.php                                    -> [{"social_id","name","data"}, …]
//   best first POST get_all_players.php  method=getUserGlobalRankMatchingId user_id ->
//   {"code":200,"rank":N,…} GET  /graph/<id>/picture?type=small|normal|large[&format=jpeg]   -> a
//   PNG (or JPEG) identicon
//
// With options.web, "/play/…" serves the game's web build (see web_folder.h).
//
// Bad input is answered with 400 and {"code":400,"message":why}; an unknown player with 404; a
// login or update of a player that has a secret, without it, with 403. The list is served from
// memory, built again after a change here and at least twice a second (for changes made by
// other servers on the same storage).

#include <cstddef>
#include <memory>
#include <string>

#include "server/player_store.h"

class WebFolder;
namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

struct GameServerOptions {
    std::size_t maxPlayers = 100;          // the longest player list the server sends
    int threads = 64;                      // requests answered at once (connections: many more)
    std::shared_ptr<const WebFolder> web;  // the game's web build, at /play/; none: no /play/
};

class GameServer {
  public:
    GameServer(PlayerStore& store, GameServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds the address; returns the port (the chosen one for port 0) or -1 with `error`.
    int Bind(const std::string& host, int port, std::string* error);
    // Answers requests until Stop(); returns false when it could not serve.
    bool Serve();
    void Stop();
    bool running() const;

    // Answers one request as a connection would have it answered (routing, the cached list,
    // refusals), without any connection: for fuzzing the routes.
    void Answer(const httplib::Request& req, httplib::Response& res);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "HOST:PORT", "[v6]:PORT" or ":PORT" (loopback); false for anything else.
bool ParseListenAddress(const std::string& text, std::string* host, int* port);
