#pragma once
// The client of the game's own HTTP server: the player list, and the login, push and rank
// requests. Each operation sends one request, waits for it in a routine on this component and
// hands the interpreted reply to the caller's callback, on the main thread. Without network the
// callback runs at once, inside the call, with the failure value.
//
//   GameSystem::Instance()->parsingService->GetAllPlayers([](auto players) { ... });
//
// The app context keeps the one instance for the whole run.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/net/http_client.h"

// One player of the server's list.
class KRO_Player {
  public:
    KRO_Player(std::optional<std::string> social_id, std::optional<std::string> name,
               const std::optional<std::string>& data);

    std::optional<std::string> social_id;
    std::optional<std::string> name;
    float medal = 0;
    // The player's place on the whole board, from a rank reply; 0 in the list's records.
    int rank = 0;
};

class DUXServerParsingService : public platform::Component {
  public:
    // The reply text (none on failure) and the HTTP status (0 when nothing came).
    using ReplyCallback = std::function<void(std::optional<std::string>, long)>;
    using PushCallback = std::function<void(bool)>;
    using PushStatusCallback = std::function<void(bool, long)>;
    using DataCallback = std::function<void(std::optional<std::string>)>;
    using RankCallback = std::function<void(std::optional<KRO_Player>)>;
    using PlayersCallback = std::function<void(std::optional<std::vector<KRO_Player>>)>;

    // Fixed paths under the game server's base address (a setting, read when the client is made).
    static constexpr const char* PATH_USERS = "/games/mirrowen/api/login.php";
    static constexpr const char* PATH_ALL_PLAYERS = "/games/mirrowen/api/get_all_players.php";
    DUXServerParsingService();
    const std::string URL_GET_USERS;
    const std::string URL_GET_ALL_PLAYERS;
    const std::string URL_GET_PLAYER_RANK;

    void PushPlayerData(const std::string& player_id, const std::string& completed_info,
                        PushCallback onComplete);
    void GetPlayerData(const std::string& player_id, const std::string& name,
                       DataCallback onComplete);
    // The player with its `rank` (from 1) as the server counts it; no player when the reply
    // names no rank.
    void GetPlayerRank(const std::string& player_id, RankCallback onComplete);
    void GetAllPlayers(PlayersCallback onComplete);

    // What a login reply tells a player who holds an identity of its own: the stored record
    // text (empty for a new player) and the secret the server made for a new player (empty
    // when it sent none).
    struct LoginReply {
        std::string data;
        std::string secret;
    };
    // The reply (none on failure) and the HTTP status (0 when nothing came).
    using LoginCallback = std::function<void(std::optional<LoginReply>, long)>;
    // GetPlayerData and PushPlayerData with the player's secret as form field "secret" (left
    // out when empty); the status says a refusal (403) from a failure of the network.
    void Login(const std::string& player_id, const std::string& name, const std::string& secret,
               LoginCallback onComplete);
    void PushPlayerData(const std::string& player_id, const std::string& completed_info,
                        const std::string& secret, PushStatusCallback onComplete);

    // The list reply read into at most `maxRows` players, in reply order; no list for a reply
    // that is not a JSON array (GetAllPlayers' reply handler, also measured on its own).
    static std::optional<std::vector<KRO_Player>> ParsePlayers(const std::string& reply,
                                                               std::size_t maxRows);
    static std::optional<LoginReply> ReadLoginReply(const std::string& reply);
    static std::optional<KRO_Player> ReadRankReply(const std::string& reply);

  private:
    // A GET when `fields` is absent. Returns the request, or none when nothing was sent.
    // `logReply` false keeps the reply's text out of the log (a login reply may carry the
    // player's secret).
    std::shared_ptr<platform::HttpRequest> POST(const std::string& url,
                                                const std::optional<platform::HttpForm>& fields,
                                                ReplyCallback onComplete, bool logReply = true);
    platform::Routine WaitForRequest(std::shared_ptr<platform::HttpRequest> request,
                                     ReplyCallback onComplete, bool logReply);
};
