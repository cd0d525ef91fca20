#include "platform/store/player_prefs.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/engine/debug.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/save_status.h"

namespace platform {
namespace {

using PrefValue = std::variant<int, float, std::string>;
using Clock = std::chrono::steady_clock;

// After a failed write the frame loop waits this long before it tries again, doubling up to
// the longest wait, so that a folder that cannot be written costs neither frames nor log lines.
constexpr std::chrono::milliseconds FIRST_RETRY{500};
constexpr std::chrono::milliseconds LONGEST_RETRY{30000};

struct PrefsState {
    bool loaded = false;
    bool dirty = false;
    // The file exists but could not be read or moved aside: it is never written over.
    bool heldBack = false;
    std::string path;
    std::map<std::string, PrefValue, std::less<>> values;

    // Write failures in a row, and when the frame loop may try again.
    int failures = 0;
    Clock::time_point retryAt{};
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

bool SameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    // Floats by their bits: NaN equals itself, -0 differs from 0, as the file would.
    if (auto* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

// An "int" entry: out-of-range values (in the file as larger integers or as floats) are
// clamped to the int range. nullopt when the value is no number.
std::optional<int> IntEntry(const std::string& key, const nlohmann::json& value,
                            const std::string& path) {
    constexpr auto LOWEST = std::numeric_limits<int>::min();
    constexpr auto HIGHEST = std::numeric_limits<int>::max();
    auto clamped = [&](int to) {
        Debug::Log("Preference \"" + key + "\" in " + path + " holds " + value.dump() +
                   ", outside the int range; it reads as " + std::to_string(to));
        return to;
    };
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(HIGHEST) ? clamped(HIGHEST) : static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v > HIGHEST) return clamped(HIGHEST);
        if (v < LOWEST) return clamped(LOWEST);
        return static_cast<int>(v);
    }
    if (value.is_number_float()) {
        // Integers beyond 64 bits arrive as floats.
        double v = value.get<double>();
        if (std::isnan(v)) return std::nullopt;
        if (v >= static_cast<double>(HIGHEST)) return clamped(HIGHEST);
        if (v <= static_cast<double>(LOWEST)) return clamped(LOWEST);
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// A "float" entry: a number beyond the float range reads as the nearest float.
std::optional<float> FloatEntry(const std::string& key, const nlohmann::json& value,
                                const std::string& path) {
    if (!value.is_number()) return std::nullopt;
    double v = value.get<double>();
    constexpr double HIGHEST = std::numeric_limits<float>::max();
    if (std::abs(v) <= HIGHEST) return static_cast<float>(v);
    float to = v > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    Debug::Log("Preference \"" + key + "\" in " + path + " holds " + value.dump() +
               ", outside the float range; it reads as " + nlohmann::json(to).dump());
    return to;
}

// Reads the entries of a parsed file into `values`; false when the file's shape is damaged.
bool ReadEntries(const nlohmann::json& doc, const std::string& path,
                 std::map<std::string, PrefValue, std::less<>>& values) {
    if (!doc.is_object()) return false;
    for (auto& [key, entry] : doc.items()) {
        if (!entry.is_object() || !entry.contains("type") || !entry.contains("value")) return false;
        const auto& type = entry["type"];
        const auto& value = entry["value"];
        if (type == "int") {
            auto v = IntEntry(key, value, path);
            if (!v) return false;
            values[key] = *v;
        } else if (type == "float") {
            if (value.is_null()) {
                // Earlier releases wrote a float beyond the float range (or NaN) as null.
                Debug::Log("Preference \"" + key + "\" in " + path +
                           " holds no number (null); it reads as absent");
                continue;
            }
            auto v = FloatEntry(key, value, path);
            if (!v) return false;
            values[key] = *v;
        } else if (type == "string" && value.is_string()) {
            values[key] = value.get<std::string>();
        } else {
            return false;
        }
    }
    return true;
}

void LoadFrom(PrefsState& s, const std::string& path) {
    s.values.clear();
    s.dirty = false;
    s.heldBack = false;
    s.loaded = true;
    s.path = path;
    s.failures = 0;
    RemoveStaleTemporaryFiles(PersistentDataPath());
    FileRead file = ReadWholeFile(path);
    if (file.status == FileRead::Status::Missing) return;
    if (file.status == FileRead::Status::Unreadable) {
        s.heldBack = true;
        Debug::Log("Preferences file " + path + " cannot be read (" + file.error +
                   "); the game goes on with default preferences and will not write over it");
        return;
    }
    nlohmann::json doc = nlohmann::json::parse(file.content, nullptr, false);
    if (ReadEntries(doc, path, s.values)) return;
    s.values.clear();
    std::string error;
    if (auto aside = SetAsideDamagedFile(path, &error)) {
        Debug::Log("Preferences file " + path + " is damaged; kept as " + *aside +
                   ", starting with empty preferences");
    } else {
        s.heldBack = true;
        Debug::Log("Preferences file " + path + " is damaged and could not be moved aside (" +
                   error +
                   "); the game goes on with default preferences and will not write over it");
    }
}

PrefsState& Loaded() {
    PrefsState& s = State();
    std::string path = PlayerPrefs::FilePath();
    if (!s.loaded || s.path != path) LoadFrom(s, path);
    return s;
}

template <class T>
std::optional<T> Get(std::string_view key) {
    auto& values = Loaded().values;
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

void Put(std::string_view key, PrefValue value) {
    PrefsState& s = Loaded();
    auto it = s.values.find(key);
    if (it != s.values.end() && SameValue(it->second, value)) return;
    s.values.insert_or_assign(std::string(key), std::move(value));
    s.dirty = true;
}

// JSON has no NaN or infinity: such a float is written as the nearest value a reader takes
// (infinities as the largest floats, NaN as 0), so one odd value never costs the whole file.
nlohmann::json FloatJson(float f) {
    if (std::isnan(f)) return 0.0f;
    if (std::isinf(f))
        return f > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    return f;
}

}  // namespace

std::string PlayerPrefs::FilePath() {
    return JoinPath(PersistentDataPath(), "prefs.json");
}

bool PlayerPrefs::HasKey(std::string_view key) {
    auto& values = Loaded().values;
    return values.find(key) != values.end();
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return Get<int>(key).value_or(defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Get<float>(key).value_or(defaultValue);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Get<std::string>(key).value_or(std::string(defaultValue));
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Put(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Put(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    PrefsState& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    PrefsState& s = Loaded();
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::dirty() {
    return State().dirty;
}

bool PlayerPrefs::Save() {
    PrefsState& s = State();
    if (!s.loaded || !s.dirty) return true;
    if (s.heldBack) {
        SaveStatus::Failed(s.path);
        return false;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : s.values) {
        nlohmann::json entry;
        if (auto* i = std::get_if<int>(&value)) {
            entry = {{"type", "int"}, {"value", *i}};
        } else if (auto* f = std::get_if<float>(&value)) {
            entry = {{"type", "float"}, {"value", FloatJson(*f)}};
        } else {
            entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        }
        doc[key] = std::move(entry);
    }
    std::string error;
    if (!WriteFileAtomic(s.path, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace),
                         &error)) {
        if (s.failures == 0)
            Debug::Log("Preferences could not be written to " + s.path + ": " + error +
                       "; the game goes on and tries again now and then");
        auto wait = std::min(LONGEST_RETRY, FIRST_RETRY * (1 << std::min(s.failures, 6)));
        ++s.failures;
        s.retryAt = Clock::now() + wait;
        SaveStatus::Failed(s.path);
        return false;
    }
    if (s.failures > 0) Debug::Log("Preferences are written to " + s.path + " again");
    s.failures = 0;
    s.dirty = false;
    SaveStatus::Succeeded(s.path);
    return true;
}

bool PlayerPrefs::SaveWhenDue() {
    PrefsState& s = State();
    if (!s.dirty) return true;
    if (s.heldBack) return false;
    if (s.failures > 0 && Clock::now() < s.retryAt) return false;
    return Save();
}

void PlayerPrefs::Reload() {
    PrefsState& s = State();
    LoadFrom(s, FilePath());
}

}  // namespace platform
