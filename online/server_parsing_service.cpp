#include "online/server_parsing_service.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "online/online_settings.h"
#include "platform/engine/debug.h"
#include "platform/net/reachability.h"
#include "progress/shared_game_data.h"

using platform::Debug;
using Json = nlohmann::json;

namespace {

// A node's text: strings as they are, numbers and other values as their JSON text; absent for
// a missing member or null.
std::optional<std::string> TextOf(const Json* node) {
    if (!node || node->is_null()) return std::nullopt;
    if (node->is_string()) return node->get<std::string>();
    return node->dump();
}

const Json* Member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

KRO_Player::KRO_Player(std::optional<std::string> social_id_, std::optional<std::string> name_,
                       const std::optional<std::string>& data)
    : social_id(std::move(social_id_)), name(std::move(name_)), medal(KRO_SharedGameData::GetMedalFrom(data)) {
    // "nan" or "inf" would make the leaderboard's sort meaningless.
    if (!std::isfinite(medal)) medal = 0;
}

DUXServerParsingService::DUXServerParsingService()
    : URL_GET_USERS(OnlineSettings::ServerBase() + PATH_USERS),
      URL_GET_ALL_PLAYERS(OnlineSettings::ServerBase() + PATH_ALL_PLAYERS),
      URL_GET_PLAYER_RANK(OnlineSettings::ServerBase() + PATH_ALL_PLAYERS) {}

std::shared_ptr<platform::HttpRequest> DUXServerParsingService::POST(const std::string& url,
                                                                     const std::optional<platform::HttpForm>& fields,
                                                                     ReplyCallback onComplete) {
    if (!platform::Network::IsReachable()) {
        if (onComplete) onComplete(std::nullopt);
        return nullptr;
    }
    auto request = fields ? platform::Http::Post(url, *fields) : platform::Http::Get(url);
    StartRoutine(WaitForRequest(request, std::move(onComplete)));
    return request;
}

platform::Routine DUXServerParsingService::WaitForRequest(std::shared_ptr<platform::HttpRequest> request,
                                                          ReplyCallback onComplete) {
    if (!platform::Network::IsReachable()) {
        if (onComplete) onComplete(std::nullopt);
        co_return;
    }
    co_await platform::WaitFor(request);
    if (!request->hasError()) {
        Debug::Log("results respone  : " + request->text());
        if (onComplete) onComplete(request->text());
    } else {
        Debug::Log(request->error());
        if (onComplete) onComplete(std::nullopt);
    }
}

void DUXServerParsingService::PushPlayerData(const std::string& player_id, const std::string& completed_info,
                                             PushCallback onComplete) {
    platform::HttpForm fields{{"social_id", player_id}, {"data", completed_info}, {"method", "update"}};
    POST(URL_GET_USERS, fields, [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
        if (!onComplete) return;
        onComplete(reply && !reply->empty());
        Debug::Log("Result: " + reply.value_or(""));
    });
}

void DUXServerParsingService::GetPlayerData(const std::string& player_id, const std::string& name,
                                            DataCallback onComplete) {
    platform::HttpForm fields{{"social_id", player_id}, {"name", name}, {"method", "login"}};
    POST(URL_GET_USERS, fields, [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
        if (!onComplete) return;
        if (!reply || reply->empty()) {
            Debug::Log("Result: " + reply.value_or(""));
            onComplete(std::nullopt);
            return;
        }
        Json json = Json::parse(*reply, nullptr, false);
        if (json.is_discarded()) {
            Debug::Log("login reply is not JSON");
            onComplete(std::nullopt);
            return;
        }
        Debug::Log("code: " + TextOf(Member(json, "code")).value_or(""));
        const Json* outer = Member(json, "data");
        std::string data = outer ? TextOf(Member(*outer, "data")).value_or("") : "";
        Debug::Log("data: " + data);
        onComplete(data);
    });
}

void DUXServerParsingService::GetPlayerRank(const std::string& player_id, RankCallback onComplete) {
    platform::HttpForm fields{{"user_id", player_id}, {"method", "getUserGlobalRankMatchingId"}};
    POST(URL_GET_PLAYER_RANK, fields, [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
        if (!onComplete) return;
        if (!reply || reply->empty()) {
            onComplete(std::nullopt);
            return;
        }
        // The reply is read, but the game takes nothing from it and the callback is not called.
        Json json = Json::parse(*reply, nullptr, false);
        if (json.is_discarded()) Debug::Log("rank reply is not JSON");
    });
}

void DUXServerParsingService::GetAllPlayers(PlayersCallback onComplete) {
    POST(URL_GET_ALL_PLAYERS, std::nullopt, [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
        if (!onComplete) return;
        if (!reply || reply->empty()) {
            Debug::Log("Result: " + reply.value_or(""));
            onComplete(std::nullopt);
            return;
        }
        onComplete(ParsePlayers(*reply));
    });
}

std::optional<std::vector<KRO_Player>> DUXServerParsingService::ParsePlayers(const std::string& reply) {
    Json json = Json::parse(reply, nullptr, false);
    if (!json.is_array()) {
        // Callers treat an absent list as a failed request.
        Debug::Log(json.is_discarded() ? "player list reply is not JSON" : "player list reply is not a JSON array");
        return std::nullopt;
    }
    std::vector<KRO_Player> players;
    players.reserve(json.size());
    std::size_t skipped = 0;
    for (const Json& element : json) {
        if (!element.is_object()) {
            ++skipped;
            continue;
        }
        auto name = TextOf(Member(element, "name"));
        Debug::Log("Name: " + name.value_or(""));
        players.emplace_back(TextOf(Member(element, "social_id")), std::move(name), TextOf(Member(element, "data")));
    }
    if (skipped) Debug::Log("player list: " + std::to_string(skipped) + " elements are not player objects; skipped");
    // The reply is that JSON text already; writing the tree out again would double the cost of
    // a long list.
    Debug::Log(reply);
    return players;
}
