#pragma once
// How the game-server client reads replies it cannot trust: every reader bounds the nesting it
// accepts, never writes a member back out as JSON, and reads no more rows than it shows.
//
//   auto read = server_replies::ReadPlayersStreaming(reply, 100);
//   if (read.outcome == PlayerListRead::Outcome::Declined)
//       read = server_replies::ReadPlayersTree(reply, 100);
//
// The two list readers follow the same rules and give the same players for every reply the
// streaming one does not decline (the fuzz target "player_list" holds them to it):
// - the reply is a JSON array, nested no deeper than MAX_DEPTH levels where it is read;
// - at most `maxRows` elements are read, and nothing after them (not even its syntax);
// - an element that is not an object is skipped, and so is a player whose "social_id", "name"
//   or "data" is an array or an object, or holds ill-formed UTF-8 (see MarkIllFormedUtf8);
// - a member named twice counts with its later value, as in the tree;
// - a member's text is a string as it is, a whole number or yes/no value as its JSON text, and
//   null counts as absent.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/server_parsing_service.h"

struct PlayerListRead {
    enum class Outcome {
        List,      // players holds the rows read
        NotAList,  // no JSON array (or not JSON at all)
        TooDeep,   // nested deeper than MAX_DEPTH within the rows read
        Declined,  // streaming only: a shape it leaves to the tree (a fraction in a member)
    };
    Outcome outcome = Outcome::NotAList;
    std::vector<KRO_Player> players;
    std::size_t skipped = 0;  // elements read that gave no player
    bool capped = false;      // the reply had more elements than were read
    // NotAList because the JSON reader met an ill-formed UTF-8 byte (MarkIllFormedUtf8 helps).
    bool illFormedUtf8 = false;
};

namespace server_replies {

// A player list is two levels deep; the login and rank replies three. Anything deeper is refused
// before it is built, so no reader, writer or destructor ever recurses far.
constexpr int MAX_DEPTH = 16;

// The JSON reader stops at the first ill-formed UTF-8 byte and would lose the whole reply for
// one bad name. Each such byte is replaced by U+FFFF, a noncharacter that no player's text
// holds, so that the row it sits in can be skipped alone. Gives no text when all is well-formed.
std::optional<std::string> MarkIllFormedUtf8(const std::string& text);

PlayerListRead ReadPlayersStreaming(const std::string& reply, std::size_t maxRows);
PlayerListRead ReadPlayersTree(const std::string& reply, std::size_t maxRows);

// A reply read into a tree no deeper than MAX_DEPTH; none for a reply that is not JSON or nests
// deeper.
std::optional<nlohmann::json> ParseBounded(const std::string& reply);

// A member's value for the reply handlers: strings as they are, whole numbers and yes/no values
// as their JSON text; absent for a missing member, null, an array or an object.
std::optional<std::string> ScalarText(const nlohmann::json* node);
const nlohmann::json* Member(const nlohmann::json& object, const char* key);

// At most `bytes` bytes of a text for the log, cut on a character boundary, with the full size
// when cut: one reply never writes more than a line's worth.
std::string Excerpt(const std::string& text, std::size_t bytes = 200);

}  // namespace server_replies
