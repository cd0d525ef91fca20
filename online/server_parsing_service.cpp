/*
 * Sends the game server its requests: progress pushes, logins, the rank question and the player
 * list. They share POST, which starts WaitForRequest as a routine; the answer then passes through
 * the calling method's lambda, and for all but a push through a reader that checks the JSON,
 * before it reaches the caller's callback. Failed requests and unreadable replies arrive as
 * nullopt, or as false for a push. Pushes and logins also hand on the HTTP status, so that a
 * refusal can be told from a lost connection.
 */
#include "online/server_parsing_service.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "online/online_settings.h"
#include "online/server_replies.h"
#include "platform/engine/debug.h"
#include "platform/net/reachability.h"
#include "progress/shared_game_data.h"

using platform::Debug;
using Json = nlohmann::json;

using server_replies::Excerpt;
using server_replies::Member;
using server_replies::ScalarText;

// The medal count is read out of the record text. social_id and name stay nullopt when absent; the
// leaderboard then fetches no picture, or shows NAMELESS.
KRO_Player::KRO_Player(std::optional<std::string> social_id_, std::optional<std::string> name_,
                       const std::optional<std::string>& data)
    : social_id(std::move(social_id_)),
      name(std::move(name_)),
      medal(KRO_SharedGameData::GetMedalFrom(data)) {
    // "nan" or "inf" would make the leaderboard's sort meaningless.
    if (!std::isfinite(medal)) medal = 0;
}

// The URLs are fixed here, so later changes to the settings do not reach this object. The rank
// question shares the list's address: the list is a GET, the rank a POST with a "method" field.
DUXServerParsingService::DUXServerParsingService()
    : URL_GET_USERS(OnlineSettings::ServerBase() + PATH_USERS),
      URL_GET_ALL_PLAYERS(OnlineSettings::ServerBase() + PATH_ALL_PLAYERS),
      URL_GET_PLAYER_RANK(OnlineSettings::ServerBase() + PATH_ALL_PLAYERS) {}

// Without fields this sends a GET. With no network the callback runs before POST returns, with
// nullopt and status 0, and the result is null; a caller must therefore have its own state ready
// before it calls.
std::shared_ptr<platform::HttpRequest> DUXServerParsingService::POST(
    const std::string& url, const std::optional<platform::HttpForm>& fields,
    ReplyCallback onComplete, bool logReply) {
    if (!platform::Network::IsReachable()) {
        if (onComplete) onComplete(std::nullopt, 0);
        return nullptr;
    }
    auto request = fields ? platform::Http::Post(url, *fields) : platform::Http::Get(url);
    StartRoutine(WaitForRequest(request, std::move(onComplete), logReply));
    return request;
}

// The parameters are taken by value because a coroutine keeps them in its frame; references to the
// caller's objects could dangle once it is suspended at the wait.
platform::Routine DUXServerParsingService::WaitForRequest(
    std::shared_ptr<platform::HttpRequest> request, ReplyCallback onComplete, bool logReply) {
    // Tested again when the routine's body runs; a network lost by then ends it without waiting
    // for the request.
    if (!platform::Network::IsReachable()) {
        if (onComplete) onComplete(std::nullopt, 0);
        co_return;
    }
    co_await platform::WaitFor(request);
    if (!request->hasError()) {
        // A reply may be megabytes long: the log gets its start and its size.
        Debug::Log("results respone  : " +
                   (logReply ? Excerpt(request->text())
                             : "(" + std::to_string(request->text().size()) + " bytes)"));
        if (onComplete) onComplete(request->text(), request->responseCode());
    } else {
        Debug::Log(Excerpt(request->error()));
        // The error text goes only to the log, but the status is passed on: PlayerSync gives up on
        // a 403 and retries other failures.
        if (onComplete) onComplete(std::nullopt, request->responseCode());
    }
}

// For callers that need neither a secret nor the status. The wrapper handed on is never null, so
// the null test has to sit inside it.
void DUXServerParsingService::PushPlayerData(const std::string& player_id,
                                             const std::string& completed_info,
                                             PushCallback onComplete) {
    PushPlayerData(player_id, completed_info, {},
                   [onComplete = std::move(onComplete)](bool ok, long) {
                       if (onComplete) onComplete(ok);
                   });
}

void DUXServerParsingService::PushPlayerData(const std::string& player_id,
                                             const std::string& completed_info,
                                             const std::string& secret,
                                             PushStatusCallback onComplete) {
    platform::HttpForm fields{
        {"social_id", player_id}, {"data", completed_info}, {"method", "update"}};
    // Left out rather than sent empty, as a device has no secret until a login reply has brought
    // one.
    if (!secret.empty()) fields.emplace_back("secret", secret);
    POST(URL_GET_USERS, fields,
         [onComplete = std::move(onComplete)](std::optional<std::string> reply, long status) {
             if (!onComplete) return;
             // True means only that some text came back, whatever the status, and an empty reply
             // counts as a failure. PlayerSync therefore also asks for status 200 before it takes
             // the record as stored.
             onComplete(reply && !reply->empty(), status);
             Debug::Log("Result: " + Excerpt(reply.value_or("")));
         });
}

void DUXServerParsingService::GetPlayerData(const std::string& player_id, const std::string& name,
                                            DataCallback onComplete) {
    // A null callback is passed on as null, which Login tests for. Wrapped in the lambda below it
    // would look valid and then be called.
    if (!onComplete) {
        Login(player_id, name, {}, nullptr);
        return;
    }
    Login(player_id, name, {},
          [onComplete = std::move(onComplete)](std::optional<LoginReply> reply, long) {
              // An empty record is still a record: the caller gets an empty text, and nullopt only
              // when the login failed or its reply was unreadable.
              onComplete(reply ? std::optional<std::string>(reply->data) : std::nullopt);
          });
}

void DUXServerParsingService::Login(const std::string& player_id, const std::string& name,
                                    const std::string& secret, LoginCallback onComplete) {
    platform::HttpForm fields{{"social_id", player_id}, {"name", name}, {"method", "login"}};
    if (!secret.empty()) fields.emplace_back("secret", secret);
    // The false at the end of this call makes the log show only the reply's size, since the text
    // may hold the player's secret.
    POST(
        URL_GET_USERS, fields,
        [onComplete = std::move(onComplete)](std::optional<std::string> reply, long status) {
            if (!onComplete) return;
            if (!reply || reply->empty()) {
                Debug::Log("Result: " + Excerpt(reply.value_or("")));
                onComplete(std::nullopt, status);
                return;
            }
            onComplete(ReadLoginReply(*reply), status);
        },
        false);
}

// The record sits two levels down. In {"code":1,"data":{"data":"abc","secret":"s"}} outer is the
// object under the first "data", inner is "abc", and the secret is read from beside it.
std::optional<DUXServerParsingService::LoginReply> DUXServerParsingService::ReadLoginReply(
    const std::string& reply) {
    auto json = server_replies::ParseBounded(reply);
    if (!json) {
        Debug::Log("login reply is not JSON, or nests too deep");
        return std::nullopt;
    }
    Debug::Log("code: " + Excerpt(ScalarText(Member(*json, "code")).value_or("")));
    LoginReply result;
    const Json* outer = Member(*json, "data");
    const Json* inner = outer ? Member(*outer, "data") : nullptr;
    if (inner && inner->is_structured()) {
        // A record is a text: an array or an object there is no player's data.
        Debug::Log("login reply: \"data\" is not a record");
        return std::nullopt;
    }
    // Where ScalarText yields no text the record is empty and the login still succeeds; only an
    // array or object in its place is refused.
    result.data = ScalarText(inner).value_or("");
    Debug::Log("data: " + Excerpt(result.data));
    // Kept out of the log: the secret is the player's key to the record.
    if (const Json* secret = outer ? Member(*outer, "secret") : nullptr;
        secret && secret->is_string())
        result.secret = secret->get<std::string>();
    return result;
}

// The player's id travels as "user_id" here, while logins and pushes name the same value
// "social_id". The status is dropped, so a caller sees a refusal as it sees any other failure.
void DUXServerParsingService::GetPlayerRank(const std::string& player_id, RankCallback onComplete) {
    platform::HttpForm fields{{"user_id", player_id}, {"method", "getUserGlobalRankMatchingId"}};
    POST(URL_GET_PLAYER_RANK, fields,
         [onComplete = std::move(onComplete)](std::optional<std::string> reply, long) {
             if (!onComplete) return;
             if (!reply || reply->empty()) {
                 onComplete(std::nullopt);
                 return;
             }
             onComplete(ReadRankReply(*reply));
         });
}

std::optional<KRO_Player> DUXServerParsingService::ReadRankReply(const std::string& reply) {
    auto json = server_replies::ParseBounded(reply);
    if (!json || !json->is_object()) {
        Debug::Log("rank reply is not a JSON object");
        return std::nullopt;
    }
    const Json* rank = Member(*json, "rank");
    // The range test comes before the cast to int below, which could not hold 2147483648. A rank
    // written as 3.0 or "3" is refused as well, because only JSON integers pass.
    if (!rank || !rank->is_number_integer() || rank->get<long long>() < 1 ||
        rank->get<long long>() > INT32_MAX) {
        Debug::Log("rank reply: no rank");
        return std::nullopt;
    }
    // Absent fields, nulls and plain numbers get through; only arrays and objects make the whole
    // reply invalid.
    for (const char* key : {"social_id", "name", "data"})
        if (const Json* m = Member(*json, key); m && m->is_structured()) {
            Debug::Log(std::string("rank reply: \"") + key + "\" is not a text");
            return std::nullopt;
        }
    KRO_Player player(ScalarText(Member(*json, "social_id")), ScalarText(Member(*json, "name")),
                      ScalarText(Member(*json, "data")));
    // Set separately because the constructor takes no rank.
    player.rank = static_cast<int>(rank->get<long long>());
    Debug::Log("rank: " + std::to_string(player.rank));
    return player;
}

void DUXServerParsingService::GetAllPlayers(PlayersCallback onComplete) {
    POST(URL_GET_ALL_PLAYERS, std::nullopt,
         [onComplete = std::move(onComplete)](std::optional<std::string> reply, long) {
             if (!onComplete) return;
             if (!reply || reply->empty()) {
                 Debug::Log("Result: " + Excerpt(reply.value_or("")));
                 onComplete(std::nullopt);
                 return;
             }
             // The row cap goes into the parser, so a longer list is cut while it is read and not
             // afterwards.
             onComplete(ParsePlayers(*reply, OnlineSettings::MaxRows()));
         });
}

// Tries the streaming reader first and the tree reader only when the former declines. The result
// is nullopt when the reply as a whole is unusable, while single bad elements are merely counted
// in `skipped`.
std::optional<std::vector<KRO_Player>> DUXServerParsingService::ParsePlayers(
    const std::string& reply, std::size_t maxRows) {
    // The streaming reader leaves a few shapes to the tree.
    auto readList = [maxRows](const std::string& text) {
        PlayerListRead read = server_replies::ReadPlayersStreaming(text, maxRows);
        if (read.outcome == PlayerListRead::Outcome::Declined)
            read = server_replies::ReadPlayersTree(text, maxRows);
        return read;
    };
    PlayerListRead read = readList(reply);
    // One ill-formed name must not lose the other rows: its bytes are marked, its row skipped.
    // Only a reply that needs it is looked at byte by byte: the readers stop at the row cap.
    if (read.illFormedUtf8)
        if (auto marked = server_replies::MarkIllFormedUtf8(reply)) read = readList(*marked);
    switch (read.outcome) {
        case PlayerListRead::Outcome::List:
            break;
        case PlayerListRead::Outcome::TooDeep:
            // Callers treat an absent list as a failed request.
            Debug::Log("player list reply nests deeper than " +
                       std::to_string(server_replies::MAX_DEPTH) + " levels");
            return std::nullopt;
        // Also catches a reply that the tree reader declined in its turn.
        default:
            Debug::Log("player list reply is not a JSON array");
            return std::nullopt;
    }
    // A line per player, but never more than a screenful of them.
    constexpr std::size_t NAMES_LOGGED = 20;
    // A list of 25 players logs 20 names and then "and 5 more".
    for (std::size_t i = 0; i < read.players.size() && i < NAMES_LOGGED; ++i)
        Debug::Log("Name: " + Excerpt(read.players[i].name.value_or(""), 80));
    if (read.players.size() > NAMES_LOGGED)
        Debug::Log("Name: … and " + std::to_string(read.players.size() - NAMES_LOGGED) + " more");
    if (read.skipped)
        Debug::Log("player list: " + std::to_string(read.skipped) +
                   " elements are not player objects; skipped");
    if (read.capped)
        Debug::Log("player list: only the first " + std::to_string(maxRows) + " elements are read");
    // The reply is that JSON text already; writing the tree out again would double the cost of
    // a long list.
    Debug::Log(Excerpt(reply));
    // The move is needed: a member of a local object is not moved from implicitly on return, so
    // the whole list would be copied.
    return std::move(read.players);
}
