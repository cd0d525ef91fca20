/*
 * Turns reply text into players by two routes that share AddPlayer, so the same rules accept or
 * refuse a row in both. StreamingReader receives the parser's events, keeps its place in depth_
 * and slot_, and adds a player when an object directly inside the top-level array closes.
 * BoundedTreeBuilder counts elements and depth the same way but forwards the events to the
 * library's tree builder, after which ReadPlayersTree takes the members out through SlotOf.
 * MarkIllFormedUtf8 prepares a text for a further read, and HoldsMark then recognises the players
 * whose text it changed.
 */
#include "online/server_replies.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

using Json = nlohmann::json;

namespace server_replies {
namespace {

// U+FFFF in UTF-8.
constexpr const char* MARK = "\xEF\xBF\xBF";

// The length of the well-formed sequence at `at` (RFC 3629, as the JSON reader checks it), or 0.
std::size_t SequenceLength(const std::string& s, std::size_t at) {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the text fails the tail checks without a bounds test of its own.
    const auto byte = [&](std::size_t i) {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
    };
    const unsigned c = byte(at);
    const auto tail = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return tail(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned c1 = byte(at + 1);
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would encode a surrogate; both are ill-formed although they look like continuation
        // bytes.
        const bool ok1 = c == 0xE0   ? (c1 >= 0xA0 && c1 <= 0xBF)
                         : c == 0xED ? (c1 >= 0x80 && c1 <= 0x9F)
                                     : tail(at + 1);
        return ok1 && tail(at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned c1 = byte(at + 1);
        // After F0 a second byte below 90 is overlong, and after F4 one above 8F would pass
        // U+10FFFF, the last code point.
        const bool ok1 = c == 0xF0   ? (c1 >= 0x90 && c1 <= 0xBF)
                         : c == 0xF4 ? (c1 >= 0x80 && c1 <= 0x8F)
                                     : tail(at + 1);
        return ok1 && tail(at + 2) && tail(at + 3) ? 4 : 0;
    }
    // Left over are stray continuation bytes (80 to BF), C0 and C1, which could only start
    // overlong forms, and F5 to FF.
    return 0;
}

// Goes by the wording of the library's message, so a library version that words it differently
// would make this false and illFormedUtf8 would no longer be reported.
bool IsUtf8Error(const nlohmann::detail::exception& error) {
    return std::string_view(error.what()).find("ill-formed UTF-8") != std::string_view::npos;
}

bool HoldsMark(const std::optional<std::string>& text) {
    return text && text->find(MARK) != std::string::npos;
}

// One of the three members of a player as read so far.
struct Slot {
    std::optional<std::string> text;
    bool refused = false;  // an array or an object

    // Clears an earlier refusal, because the later of two equal keys wins: "name":[1],"name":"a"
    // ends as the text a.
    void Set(std::optional<std::string> value) {
        text = std::move(value);
        refused = false;
    }
    void Refuse() {
        text.reset();
        refused = true;
    }
};

// The rules both readers share once a player's three members are known.
bool AddPlayer(PlayerListRead& read, Slot& id, Slot& name, Slot& data) {
    // All checks come before the moves, so a refused player leaves both the list and the slots as
    // they were.
    if (id.refused || name.refused || data.refused || HoldsMark(id.text) || HoldsMark(name.text) ||
        HoldsMark(data.text))
        return false;
    read.players.emplace_back(std::move(id.text), std::move(name.text), data.text);
    return true;
}

// Reads the list straight into the records, without building the reply's tree.
class StreamingReader {
  public:
    StreamingReader(PlayerListRead& read, std::size_t maxRows) : read_(read), maxRows_(maxRows) {}

    bool null() { return Scalar(std::nullopt); }
    bool boolean(bool value) { return Scalar(std::string(value ? "true" : "false")); }
    bool number_integer(Json::number_integer_t value) { return Scalar(std::to_string(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Scalar(std::to_string(value)); }
    // A fraction is written in the tree's own number form: left to the tree.
    bool number_float(Json::number_float_t, const Json::string_t&) {
        // Depth 2 with a slot means a value directly in one of the three members. Elsewhere the
        // fraction's text is never used, so it passes as an empty scalar and the stream goes on.
        // An integer too large for 64 bits also arrives here as a float and is declined likewise.
        if (depth_ == 2 && slot_) return Stop(PlayerListRead::Outcome::Declined);
        return Scalar(std::nullopt);
    }
    bool string(Json::string_t& value) { return Scalar(std::move(value)); }
    bool binary(Json::binary_t&) { return false; }

    bool start_array(std::size_t) { return Open(false); }
    bool start_object(std::size_t) { return Open(true); }
    bool end_array() { return Close(); }
    bool end_object() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        illFormedUtf8_ = IsUtf8Error(error);
        return false;
    }
    bool key(Json::string_t& key) {
        // Keys of deeper objects must not move slot_: in {"data":{"name":"x"}} the inner name sits
        // at depth 3 and is ignored.
        if (depth_ == 2 && inPlayer_)
            slot_ = key == "social_id" ? &id_
                    : key == "name"    ? &name_
                    : key == "data"    ? &data_
                                       : nullptr;
        return true;
    }

  private:
    // A new element of the top-level value, unless the cap is reached (counted as the tree
    // builder counts them, so that both stop at the same place).
    bool Element() {
        if (depth_ != 1) return true;
        // The test runs when a further element begins, so with maxRows 100 a reply of exactly 100
        // elements is not capped, while the start of a 101st stops the parse. With maxRows 0 the
        // first element already stops it.
        if (elements_ == maxRows_) {
            read_.capped = true;
            capped_ = true;
            return false;
        }
        ++elements_;
        return true;
    }
    bool Scalar(std::optional<std::string> text) {
        // A bare value such as 42 is valid JSON and parses without error, so only this flag keeps
        // it from counting as a list.
        if (depth_ == 0) notArray_ = true;
        if (!Element()) return false;
        if (depth_ == 1) ++read_.skipped;
        if (depth_ == 2 && inPlayer_ && slot_) slot_->Set(std::move(text));
        return true;
    }
    bool Open(bool object) {
        if (depth_ == 0 && object) notArray_ = true;
        if (!Element()) return false;
        if (depth_ == 1) {
            // With an object at the top, the objects inside it are not players, hence the second
            // condition.
            inPlayer_ = object && !notArray_;
            // The slots are reused from one element to the next; without the reset a player
            // lacking a name would take over the previous player's.
            id_ = name_ = data_ = Slot{};
            slot_ = nullptr;
        } else if (depth_ == 2 && inPlayer_ && slot_) {
            slot_->Refuse();
        }
        // The level is counted before it is tested: the 16th nested container is accepted and the
        // 17th stops the parse.
        if (++depth_ > MAX_DEPTH) return Stop(PlayerListRead::Outcome::TooDeep);
        return true;
    }
    bool Close() {
        --depth_;
        if (depth_ == 1) {
            // Back at depth 1 an element has just ended. An array element never set inPlayer_, so
            // it counts as skipped, as does a player that AddPlayer refuses.
            if (!inPlayer_ || !AddPlayer(read_, id_, name_, data_)) ++read_.skipped;
            inPlayer_ = false;
        } else if (depth_ == 2) {
            slot_ = nullptr;
        }
        return true;
    }
    bool Stop(PlayerListRead::Outcome outcome) {
        stoppedAs_ = outcome;
        return false;
    }

  public:
    // Why the reader stopped early: the cap, or a rule; none when the reply ended or broke.
    bool capped_ = false;
    bool notArray_ = false;
    bool illFormedUtf8_ = false;
    std::optional<PlayerListRead::Outcome> stoppedAs_;

  private:
    PlayerListRead& read_;
    const std::size_t maxRows_;
    std::size_t elements_ = 0;
    int depth_ = 0;
    bool inPlayer_ = false;
    Slot id_, name_, data_;
    Slot* slot_ = nullptr;
};

// Builds the tree as the JSON library does, but refuses to nest deeper than MAX_DEPTH and stops
// after `maxRows` elements of the top-level array, which then holds exactly those.
class BoundedTreeBuilder {
  public:
    BoundedTreeBuilder(Json& root, std::size_t maxRows) : dom_(root, false), maxRows_(maxRows) {}

    // Element() must come first: once the cap is reached the event never gets to dom_, and the
    // tree keeps only the elements counted so far.
    bool null() { return Element() && dom_.null(); }
    bool boolean(bool value) { return Element() && dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) {
        return Element() && dom_.number_integer(value);
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return Element() && dom_.number_unsigned(value);
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return Element() && dom_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return Element() && dom_.string(value); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t size) { return Open() && dom_.start_object(size); }
    bool start_array(std::size_t size) { return Open() && dom_.start_array(size); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool key(Json::string_t& key) { return dom_.key(key); }
    // Not forwarded to dom_; the caller learns of the failure from sax_parse returning false and
    // must then disregard the partly built root.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        illFormedUtf8 = IsUtf8Error(error);
        return false;
    }

    bool capped = false;
    bool tooDeep = false;
    bool illFormedUtf8 = false;

  private:
    bool Element() {
        if (depth_ != 1) return true;
        if (elements_ == maxRows_) {
            capped = true;
            return false;
        }
        ++elements_;
        return true;
    }
    bool Open() {
        if (!Element()) return false;
        if (++depth_ > MAX_DEPTH) {
            tooDeep = true;
            return false;
        }
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    const std::size_t maxRows_;
    std::size_t elements_ = 0;
    int depth_ = 0;
};

Slot SlotOf(const Json& player, const char* key) {
    Slot slot;
    const Json* node = Member(player, key);
    // ScalarText gives no text for an array or object as well as for a missing member, so the
    // refusal has to be decided here, before that difference is lost.
    if (node && node->is_structured())
        slot.Refuse();
    else
        slot.Set(ScalarText(node));
    return slot;
}

}  // namespace

std::optional<std::string> MarkIllFormedUtf8(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = SequenceLength(text, at);
        if (n == 0) break;
        at += n;
    }
    // Well-formed text ends here after one pass and without a copy.
    if (at == text.size()) return std::nullopt;
    std::string marked = text.substr(0, at);
    while (at < text.size()) {
        const std::size_t n = SequenceLength(text, at);
        if (n == 0) {
            marked += MARK;
            // Moves on by one byte only, so that a good character after a broken sequence
            // survives: E2 82 41 becomes two marks followed by the letter A.
            ++at;
        } else {
            marked.append(text, at, n);
            at += n;
        }
    }
    return marked;
}

PlayerListRead ReadPlayersStreaming(const std::string& reply, std::size_t maxRows) {
    PlayerListRead read;
    // A player object of the server's takes some 60 to 80 characters.
    read.players.reserve(std::min(maxRows, reply.size() / 64 + 1));
    StreamingReader reader(read, maxRows);
    const bool parsed = Json::sax_parse(reply, &reader);
    // A stop by rule comes first because it also makes sax_parse return false, which would
    // otherwise read as NotAList. A capped parse returns false too, yet still counts as a list.
    if (reader.stoppedAs_)
        read.outcome = *reader.stoppedAs_;
    else if ((parsed || reader.capped_) && !reader.notArray_)
        read.outcome = PlayerListRead::Outcome::List;
    else
        read.outcome = PlayerListRead::Outcome::NotAList;
    // Players may have been added before the reply broke or was declined; they are dropped so that
    // a caller never sees half a list.
    if (read.outcome != PlayerListRead::Outcome::List) {
        read.players.clear();
        read.skipped = 0;
        read.capped = false;
        read.illFormedUtf8 =
            read.outcome == PlayerListRead::Outcome::NotAList && reader.illFormedUtf8_;
    }
    return read;
}

PlayerListRead ReadPlayersTree(const std::string& reply, std::size_t maxRows) {
    PlayerListRead read;
    Json root;
    BoundedTreeBuilder builder(root, maxRows);
    const bool parsed = Json::sax_parse(reply, &builder);
    if (builder.tooDeep) {
        read.outcome = PlayerListRead::Outcome::TooDeep;
        return read;
    }
    // After a cap sax_parse reports false although root holds a usable array, so failure counts
    // only without the cap. The outcome stays at its default, NotAList.
    if ((!parsed && !builder.capped) || !root.is_array()) {
        read.illFormedUtf8 = builder.illFormedUtf8;
        return read;
    }
    read.outcome = PlayerListRead::Outcome::List;
    read.capped = builder.capped;
    read.players.reserve(root.size());
    for (const Json& element : root) {
        if (!element.is_object()) {
            ++read.skipped;
            continue;
        }
        Slot id = SlotOf(element, "social_id");
        Slot name = SlotOf(element, "name");
        Slot data = SlotOf(element, "data");
        if (!AddPlayer(read, id, name, data)) ++read.skipped;
    }
    return read;
}

std::optional<Json> ParseBounded(const std::string& reply) {
    Json root;
    // SIZE_MAX puts the element cap out of reach, leaving the depth limit; exceeding that makes
    // sax_parse return false, so it needs no check of its own.
    BoundedTreeBuilder builder(root, SIZE_MAX);
    if (!Json::sax_parse(reply, &builder)) return std::nullopt;
    return root;
}

std::optional<std::string> ScalarText(const Json* node) {
    if (!node || node->is_null() || node->is_structured()) return std::nullopt;
    if (node->is_string()) return node->get<std::string>();
    if (node->is_binary()) return std::nullopt;
    // Only numbers and yes/no values get here, so dump neither recurses nor meets a string. A
    // fraction comes out in the library's own form, 1.50 as 1.5, which is why the streaming reader
    // leaves fractions to the tree.
    return node->dump();
}

// The pointer refers into `object` and holds only while that tree lives unchanged.
const Json* Member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string Excerpt(const std::string& text, std::size_t bytes) {
    // text[cut] is the first byte left out; if it continues a character, the cut moves back to
    // that character's start. With 200 bytes and a three-byte letter starting at 199, 199 bytes
    // are kept.
    std::size_t cut = std::min(bytes, text.size());
    // Back to the start of a character: never half a Khmer letter in the log.
    if (cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out = text.substr(0, cut);
    // One reply, one line: a raw line break from the server would start a line of its own.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    // The note comes on top of `bytes` and gives the size of the whole text, not of the part left
    // out.
    if (cut < text.size()) out += "… (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace server_replies
