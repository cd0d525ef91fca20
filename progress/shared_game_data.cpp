/*
 * Keeps the player's progress in one instance that outlives scene changes, and moves it between
 * fields, the progress file and the preferences. InitLocalData fills the fields from the current
 * language's table, and SaveData writes three of them back under the same keys. SaveData writes
 * whatever the fields hold, so calling it before InitLocalData replaces the stored progress with
 * the defaults. Booster counts and the two switches bypass the file: their setters store them in
 * the preferences at once. The remaining functions turn progress and per-level lists into text and
 * back, with "|" inside an entry and "*" between entries.
 */
#include "progress/shared_game_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/store/nrbf.h"
#include "platform/store/player_prefs.h"
#include "progress/records/record_strings.h"
#include "progress/save_load.h"

KRO_SharedGameData* KRO_SharedGameData::sharedGameData = nullptr;

namespace {

constexpr const char* KEY_HIGH_SCORE = "high_score";
constexpr const char* KEY_TOTAL_MEDAL = "total_medal";
constexpr const char* KEY_LEVEL_UNLOCK_INDEX = "level_unlock_index";

// Built anew for each load and save, so after a language change InitLocalData has to run before
// SaveData, or one language's progress lands in the other's file.
std::string ProgressFileName() {
    return "data_dictionary_" + KRO_Locale::LocaleString();
}

using records::ParseFloat;
using records::ParseInt;
using records::Split;

// A stored value as the runtime would write it as text.
std::string ValueText(const platform::nrbf::Value& v) {
    using platform::nrbf::Kind;
    // Going through text lets a count load whether the file holds it as an integer, a
    // floating-point number or a string. Other kinds give an empty text.
    switch (v.GetKind()) {
        case Kind::Int32:
            return std::to_string(*v.As<std::int32_t>());
        case Kind::Int64:
            return std::to_string(*v.As<std::int64_t>());
        case Kind::Float:
            return KRO_SharedGameData::FormatFloat(*v.As<float>());
        case Kind::Double: {
            char buf[64];
            // Fifteen significant digits keep the representation error out of the text: 0.1 prints
            // as 0.1, not as 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.15G", *v.As<double>());
            return buf;
        }
        case Kind::Bool:
            return *v.As<bool>() ? "True" : "False";
        case Kind::String:
            return *v.As<std::string>();
        default:
            return {};
    }
}

// Scores and medals are counts: 0 or more, and no more than a float counts in steps of one
// (beyond 2^24 adding a medal would change nothing, and printing or rounding an infinity is
// undefined).
constexpr float MAX_STORED_COUNT = 16777216.0f;

// A stored score or medal count in its valid range: NaN reads as 0, negatives as 0 and
// anything too large (infinity included) as the largest count. One log line per value moved.
float InRange(const char* key, float value) {
    // NaN is sorted out first because it fails the comparisons clamp relies on. -3 becomes 0 and
    // 20000000 becomes 16777216.
    float valid = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, MAX_STORED_COUNT);
    // NaN compares unequal to everything, so a NaN that was replaced by 0 is logged as well.
    if (valid != value) {
        platform::Debug::Log(std::string("Progress file value \"") + key + "\" of " +
                             KRO_SharedGameData::FormatFloat(value) +
                             " is out of range; it reads as " +
                             KRO_SharedGameData::FormatFloat(valid));
    }
    return valid;
}

// A booster count from the preferences (2 when absent); a negative count reads as 0.
int StoredBoosters(const char* key) {
    // The default is returned without being stored, so it holds until a setter writes a count. A
    // stored 0 stays 0.
    if (!platform::PlayerPrefs::HasKey(key)) return 2;
    int count = platform::PlayerPrefs::GetInt(key);
    if (count >= 0) return count;
    platform::Debug::Log(std::string("Preference \"") + key + "\" of " + std::to_string(count) +
                         " is below 0; it reads as 0");
    return 0;
}

}  // namespace

void KRO_SharedGameData::Awake() {
    // The first instance wins; a later copy removes its whole object.
    if (!sharedGameData) {
        sharedGameData = this;
        // Loading a scene, as a round's restart does, leaves this object and its fields in place.
        platform::GameObject::DontDestroyOnLoad(gameObject());
    } else if (sharedGameData != this) {
        platform::GameObject::Destroy(gameObject());
    }
}

void KRO_SharedGameData::OnDestroy() {
    // A surplus copy also comes through here when it is destroyed; without the test it would clear
    // the pointer to the live instance.
    if (sharedGameData == this) sharedGameData = nullptr;
}

void KRO_SharedGameData::InitLocalData() {
    platform::nrbf::Table table = SaveLoad::LoadDictionary(ProgressFileName());
    // The fallback serves both a missing key and a value that does not parse as a number.
    auto readFloat = [&](const char* key, float fallback) {
        const platform::nrbf::Value* v = table.Find(key);
        if (!v) return fallback;
        return ParseFloat(ValueText(*v)).value_or(fallback);
    };
    highScore = InRange(KEY_HIGH_SCORE, readFloat(KEY_HIGH_SCORE, 0));
    totalMedal = InRange(KEY_TOTAL_MEDAL, readFloat(KEY_TOTAL_MEDAL, 0));
    levelUnlockIndex = 1;
    // Parsed as an integer, with 1 for a missing or unreadable value; the clamp below then lifts 0
    // and negatives to 1.
    if (const platform::nrbf::Value* v = table.Find(KEY_LEVEL_UNLOCK_INDEX))
        levelUnlockIndex = ParseInt(ValueText(*v)).value_or(1);
    // Levels count from 1: an edited or damaged file must not lock every level of the map.
    levelUnlockIndex = std::max(levelUnlockIndex, 1);
    iceTimerBooster = StoredBoosters("iceTimerBooster");
    handBooster = StoredBoosters("handBooster");
}

void KRO_SharedGameData::SaveData() {
    // The file is replaced by this fresh table, so a new progress value needs a line here as well
    // as in InitLocalData, or the next save drops it.
    platform::nrbf::Table table;
    table.Set(KEY_HIGH_SCORE, highScore);
    table.Set(KEY_TOTAL_MEDAL, totalMedal);
    table.Set(KEY_LEVEL_UNLOCK_INDEX, levelUnlockIndex);
    SaveLoad::SaveDictionary(table, ProgressFileName());
}

void KRO_SharedGameData::SetHandBooster(int value) {
    // Clamped before storing, so the field and the preference agree: -1 is kept and stored as 0.
    handBooster = std::max(value, 0);
    platform::PlayerPrefs::SetInt("handBooster", handBooster);
}

void KRO_SharedGameData::SetIceTimerBooster(int value) {
    iceTimerBooster = std::max(value, 0);
    platform::PlayerPrefs::SetInt("iceTimerBooster", iceTimerBooster);
}

bool KRO_SharedGameData::IsMusicOn() const {
    return !platform::PlayerPrefs::HasKey("music_status") ||
           platform::PlayerPrefs::GetInt("music_status") == 1;
}
void KRO_SharedGameData::SetIsMusicOn(bool on) {
    platform::PlayerPrefs::SetInt("music_status", on ? 1 : 0);
}
bool KRO_SharedGameData::IsSoundOn() const {
    return !platform::PlayerPrefs::HasKey("sound_status") ||
           platform::PlayerPrefs::GetInt("sound_status") == 1;
}
void KRO_SharedGameData::SetIsSoundOn(bool on) {
    platform::PlayerPrefs::SetInt("sound_status", on ? 1 : 0);
}

// ---- record strings -------------------------------------------------------------------------

std::string KRO_SharedGameData::FormatFloat(float value) {
    return records::FormatFloat(value);
}

std::string KRO_SharedGameData::GenStringFromData() const {
    // A best score of 1200 with 3 medals and level 5 gives "1200|3|5".
    return FormatFloat(highScore) + "|" + FormatFloat(totalMedal) + "|" +
           std::to_string(levelUnlockIndex);
}

float KRO_SharedGameData::GetHighScoreFrom(const std::string& data) {
    return records::HighScoreFrom(data);
}

float KRO_SharedGameData::GetMedalFrom(const std::optional<std::string>& data) {
    return records::MedalFrom(data);
}

std::int32_t KRO_SharedGameData::GetLevelUnlockIndexFrom(const std::string& data) {
    return records::LevelUnlockIndexFrom(data);
}

std::string KRO_SharedGameData::GenStringForStepInfoList(
    const std::map<std::string, std::int32_t>& table) {
    std::string out;
    // Entries come out in the map's text order, so key "10" precedes key "2". The table 0 to 12, 1
    // to 7 gives "0|12*1|7".
    for (const auto& [key, value] : table) {
        std::string entry = key + "|" + std::to_string(value);
        // An empty `out` marks the first entry reliably, since an entry holds at least its "|".
        out = out.empty() ? entry : out + "*" + entry;
    }
    return out;
}

std::string KRO_SharedGameData::GenStringForCompletedInfoList(
    const std::map<std::string, bool>& table) {
    std::string out;
    for (const auto& [key, value] : table) {
        std::string entry = key + "|" + (value ? "1" : "0");
        out = out.empty() ? entry : out + "*" + entry;
    }
    return out;
}

std::map<std::string, std::int32_t> KRO_SharedGameData::GenHashtableForStepInfoList(
    const std::string& stringData) {
    std::map<std::string, std::int32_t> table;
    if (stringData.empty()) return table;  // what the writer makes of an empty table
    // A bad piece is skipped on its own and the others still load: "0|12*x*1|7" gives 0 to 12 and
    // 1 to 7.
    for (const std::string& piece : Split(stringData, '*')) {
        auto parts = Split(piece, '|');
        if (parts.size() < 2) continue;  // no "|": not an entry
        auto value = ParseInt(parts[1]);
        if (!value) continue;
        table.emplace(parts[0], *value);  // a repeated key keeps its first value
    }
    return table;
}

std::map<std::string, bool> KRO_SharedGameData::GenHashtableForCompletedInfoList(
    const std::string& stringData) {
    std::map<std::string, bool> table;
    if (stringData.empty()) return table;
    for (const std::string& piece : Split(stringData, '*')) {
        auto parts = Split(piece, '|');
        if (parts.size() < 2) continue;
        // Exactly "1" means done; other text, "true" included, reads as not done. A repeated key
        // keeps its first value here too.
        table.emplace(parts[0], parts[1] == "1");
    }
    return table;
}

std::int32_t KRO_SharedGameData::CalculateScore(const std::map<std::string, bool>& list) {
    std::int32_t count = 0;
    // Keys are expected to be "0", "1", "2" and so on without gaps, as the lookup covers positions
    // 0 to size - 1. With 0 done, 1 not done and 2 done the result is 2.
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto it = list.find(std::to_string(i));
        if (it != list.end() && it->second) ++count;  // a missing position counts as not done
    }
    return count;
}
