/*
 * Turns the JSON text of the level data and of the word dictionary into typed records, and holds
 * the loaded levels for the rest of the program. Both parsers share one pattern: a document of the
 * wrong overall shape gives nullopt and a reason, while a bad entry inside a good document costs
 * only itself and a warning. The component runs the level parser once from Awake and publishes
 * itself through a static pointer, so its levels are there to read only after Awake has run.
 */
#include "core/words.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/store/resources.h"

using nlohmann::json;

namespace {

// The document, or nullopt with the parser's message.
std::optional<json> ParseJson(std::string_view text, std::string* error) {
    try {
        // The library reports malformed text by throwing; catching it here lets both parsers hand
        // back a plain nullopt instead.
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace

std::optional<KRO_LevelDataRef> KRO_LevelDataRef::Parse(std::string_view text, std::string* error,
                                                        std::vector<std::string>* warnings) {
    auto parsed = ParseJson(text, error);
    if (!parsed) return std::nullopt;
    const json& doc = *parsed;
    KRO_LevelDataRef out;
    // Callers may pass no warnings list; bad entries are then still skipped, only silently.
    auto warn = [&](const std::string& w) {
        if (warnings) warnings->push_back(w);
    };
    if (!doc.is_object()) {
        if (error) *error = "the document is not a JSON object";
        return std::nullopt;
    }
    auto levels = doc.find("levels");
    if (levels == doc.end()) return out;  // no member: no levels, as a field default
    if (!levels->is_array()) {
        if (error) *error = "\"levels\" is not an array";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < levels->size(); ++i) {
        const json& entry = (*levels)[i];
        if (!entry.is_object()) {
            warn("level entry " + std::to_string(i) + " is not an object");
            continue;
        }
        KRO_LevelData level;
        if (auto l = entry.find("level"); l != entry.end()) {
            // Numbers past INT64_MAX are held unsigned: reading them as int64 would wrap them.
            bool whole = l->is_number_integer() &&
                         (l->is_number_unsigned() ? l->get<std::uint64_t>() <= INT32_MAX
                                                  : l->get<std::int64_t>() >= INT32_MIN &&
                                                        l->get<std::int64_t>() <= INT32_MAX);
            // 2147483648 is refused as above INT32_MAX, and 3.0 because the parser holds it as a
            // floating-point number. The entry's words are dropped with it.
            if (!whole) {
                warn("level entry " + std::to_string(i) + " has no whole level number");
                continue;
            }
            level.level = l->get<std::int32_t>();
        }
        // An entry without "words" is kept with an empty list, and one without "level" keeps
        // number 0. A "words" member of another type drops the whole level, but a bad element
        // inside the array drops only that word.
        if (auto w = entry.find("words"); w != entry.end()) {
            if (!w->is_array()) {
                warn("level " + std::to_string(level.level) + ": \"words\" is not an array");
                continue;
            }
            for (const json& word : *w) {
                if (word.is_string())
                    level.words.push_back(word.get<std::string>());
                else
                    warn("level " + std::to_string(level.level) + ": a word is not a string");
            }
        }
        out.levels.push_back(std::move(level));
    }
    return out;
}

std::optional<std::map<std::string, Word>> ParseWordDictionary(std::string_view text,
                                                               std::string* error,
                                                               std::vector<std::string>* warnings) {
    auto parsed = ParseJson(text, error);
    if (!parsed) return std::nullopt;
    const json& doc = *parsed;
    if (!doc.is_object()) {
        if (error) *error = "the document is not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, Word> out;
    for (auto& [key, value] : doc.items()) {
        // For a value that is not an object, end() stands in for both lookups, so the test below
        // can refuse it without searching it.
        auto def = value.is_object() ? value.find("def") : value.end();
        auto word = value.is_object() ? value.find("word") : value.end();
        if (!value.is_object() || word == value.end() || !word->is_string() ||
            (def != value.end() && !def->is_string())) {
            if (warnings)
                warnings->push_back("entry \"" + key + "\" is not a word with a definition");
            continue;
        }
        // Only "word" is required: an entry without "def" is kept with an empty definition.
        out[key] = Word{def != value.end() ? def->get<std::string>() : std::string(),
                        word->get<std::string>()};
    }
    return out;
}

KRO_LevelDataShared* KRO_LevelDataShared::Ins = nullptr;

void KRO_LevelDataShared::Awake() {
    Ins = this;
    platform::GameObject::DontDestroyOnLoad(gameObject());
    LoadData();
}

void KRO_LevelDataShared::OnDestroy() {
    // A newer instance may have taken over the pointer in its own Awake; destroying the older one
    // must not clear it.
    if (Ins == this) Ins = nullptr;
}

std::int32_t KRO_LevelDataShared::LastLevel() const {
    // Takes the highest number, not the count or the last entry: levels 3, 12, 7 give 12. Starting
    // from 0 also means negative numbers cannot pull the result below it.
    std::int32_t last = 0;
    for (const KRO_LevelData& level : levels) last = std::max(last, level.level);
    return last;
}

void KRO_LevelDataShared::LoadData() {
    // Cleared before anything can fail, so each early return leaves an empty list rather than
    // levels from an earlier load.
    levels.clear();
    auto text = platform::Resources::LoadText("level-data");
    if (!text) {
        platform::Debug::Log("Resource \"level-data\" is missing; no Khmer levels are available");
        return;
    }
    std::string error;
    std::vector<std::string> warnings;
    auto parsed = KRO_LevelDataRef::Parse(*text, &error, &warnings);
    if (!parsed) {
        platform::Debug::Log("Resource \"level-data\" cannot be read: " + error);
        return;
    }
    for (const auto& w : warnings)
        platform::Debug::Log("Resource \"level-data\": " + w + "; skipped");
    levels = std::move(parsed->levels);
}
