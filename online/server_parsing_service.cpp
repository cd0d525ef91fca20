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

// Reads a player list straight into the records, without building the reply's tree. It takes
// only the plain shape the server sends: an array whose elements are objects with members that
// are texts, whole numbers, yes/no values or null (and elements that are plain values, which are
// skipped). Anything else stops it, and the list is read through the tree instead, so that both
// ways give the same players.
class PlayerListReader {
  public:
    std::vector<KRO_Player> players;
    std::size_t skipped = 0;

    explicit PlayerListReader(std::size_t replyBytes) {
        // A player object of the server's takes some 60 to 80 characters.
        players.reserve(replyBytes / 64 + 1);
    }

    bool null() { return Value(std::nullopt); }
    bool boolean(bool value) { return Value(std::string(value ? "true" : "false")); }
    bool number_integer(Json::number_integer_t value) { return Value(std::to_string(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Value(std::to_string(value)); }
    // A fraction is written back in the tree's own number form: left to the tree.
    bool number_float(Json::number_float_t, const Json::string_t&) {
        return depth_ == IN_LIST && Skip();
    }
    bool string(Json::string_t& value) { return Value(std::move(value)); }
    bool binary(Json::binary_t&) { return false; }

    bool start_array(std::size_t) {
        if (depth_ != OUTSIDE) return false;
        depth_ = IN_LIST;
        return true;
    }
    bool end_array() {
        depth_ = DONE;
        return true;
    }
    bool start_object(std::size_t) {
        if (depth_ != IN_LIST) return false;
        depth_ = IN_PLAYER;
        social_id_.reset();
        name_.reset();
        data_.reset();
        slot_ = nullptr;
        return true;
    }
    bool key(Json::string_t& key) {
        slot_ = key == "social_id" ? &social_id_
                : key == "name"    ? &name_
                : key == "data"    ? &data_
                                   : nullptr;
        return true;
    }
    bool end_object() {
        players.emplace_back(std::move(social_id_), std::move(name_), data_);
        depth_ = IN_LIST;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    enum Depth { OUTSIDE, IN_LIST, IN_PLAYER, DONE };

    bool Skip() {
        ++skipped;
        return true;
    }
    // A member's text, as TextOf gives it; a later member of the same name wins, as in the tree.
    bool Value(std::optional<std::string> text) {
        if (depth_ == IN_LIST) return Skip();
        if (depth_ != IN_PLAYER) return false;
        if (slot_) *slot_ = std::move(text);
        return true;
    }

    Depth depth_ = OUTSIDE;
    std::optional<std::string> social_id_, name_, data_;
    std::optional<std::string>* slot_ = nullptr;
};

}  // namespace

KRO_Player::KRO_Player(std::optional<std::string> social_id_, std::optional<std::string> name_,
                       const std::optional<std::string>& data)
    : social_id(std::move(social_id_)),
      name(std::move(name_)),
      medal(KRO_SharedGameData::GetMedalFrom(data)) {
    // "nan" or "inf" would make the leaderboard's sort meaningless.
    if (!std::isfinite(medal)) medal = 0;
}

DUXServerParsingService::DUXServerParsingService()
    : URL_GET_USERS(OnlineSettings::ServerBase() + PATH_USERS),
      URL_GET_ALL_PLAYERS(OnlineSettings::ServerBase() + PATH_ALL_PLAYERS),
      URL_GET_PLAYER_RANK(OnlineSettings::ServerBase() + PATH_ALL_PLAYERS) {}

std::shared_ptr<platform::HttpRequest> DUXServerParsingService::POST(
    const std::string& url, const std::optional<platform::HttpForm>& fields,
    ReplyCallback onComplete) {
    if (!platform::Network::IsReachable()) {
        if (onComplete) onComplete(std::nullopt);
        return nullptr;
    }
    auto request = fields ? platform::Http::Post(url, *fields) : platform::Http::Get(url);
    StartRoutine(WaitForRequest(request, std::move(onComplete)));
    return request;
}

platform::Routine DUXServerParsingService::WaitForRequest(
    std::shared_ptr<platform::HttpRequest> request, ReplyCallback onComplete) {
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

void DUXServerParsingService::PushPlayerData(const std::string& player_id,
                                             const std::string& completed_info,
                                             PushCallback onComplete) {
    platform::HttpForm fields{
        {"social_id", player_id}, {"data", completed_info}, {"method", "update"}};
    POST(URL_GET_USERS, fields,
         [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
             if (!onComplete) return;
             onComplete(reply && !reply->empty());
             Debug::Log("Result: " + reply.value_or(""));
         });
}

void DUXServerParsingService::GetPlayerData(const std::string& player_id, const std::string& name,
                                            DataCallback onComplete) {
    platform::HttpForm fields{{"social_id", player_id}, {"name", name}, {"method", "login"}};
    POST(URL_GET_USERS, fields,
         [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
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
    POST(URL_GET_PLAYER_RANK, fields,
         [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
             if (!onComplete) return;
             if (!reply || reply->empty()) {
                 onComplete(std::nullopt);
                 return;
             }
             // The reply is read, but the game takes nothing from it and the callback is not
             // called.
             Json json = Json::parse(*reply, nullptr, false);
             if (json.is_discarded()) Debug::Log("rank reply is not JSON");
         });
}

void DUXServerParsingService::GetAllPlayers(PlayersCallback onComplete) {
    POST(URL_GET_ALL_PLAYERS, std::nullopt,
         [onComplete = std::move(onComplete)](std::optional<std::string> reply) {
             if (!onComplete) return;
             if (!reply || reply->empty()) {
                 Debug::Log("Result: " + reply.value_or(""));
                 onComplete(std::nullopt);
                 return;
             }
             onComplete(ParsePlayers(*reply));
         });
}

std::optional<std::vector<KRO_Player>> DUXServerParsingService::ParsePlayers(
    const std::string& reply) {
    std::vector<KRO_Player> players;
    std::size_t skipped = 0;
    PlayerListReader reader(reply.size());
    if (Json::sax_parse(reply, &reader)) {
        players = std::move(reader.players);
        skipped = reader.skipped;
    } else {
        Json json = Json::parse(reply, nullptr, false);
        if (!json.is_array()) {
            // Callers treat an absent list as a failed request.
            Debug::Log(json.is_discarded() ? "player list reply is not JSON"
                                           : "player list reply is not a JSON array");
            return std::nullopt;
        }
        players.reserve(json.size());
        for (const Json& element : json) {
            if (!element.is_object()) {
                ++skipped;
                continue;
            }
            players.emplace_back(TextOf(Member(element, "social_id")),
                                 TextOf(Member(element, "name")), TextOf(Member(element, "data")));
        }
    }
    for (const KRO_Player& p : players) Debug::Log("Name: " + p.name.value_or(""));
    if (skipped)
        Debug::Log("player list: " + std::to_string(skipped) +
                   " elements are not player objects; skipped");
    // The reply is that JSON text already; writing the tree out again would double the cost of
    // a long list.
    Debug::Log(reply);
    return players;
}
