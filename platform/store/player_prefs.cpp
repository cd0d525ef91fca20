#include "platform/store/player_prefs.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/engine/debug.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"

namespace platform {
namespace {

using PrefValue = std::variant<int, float, std::string>;

struct PrefsState {
    bool loaded = false;
    bool dirty = false;
    std::string path;
    std::map<std::string, PrefValue, std::less<>> values;
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

void LoadFrom(PrefsState& s, const std::string& path) {
    s.values.clear();
    s.dirty = false;
    s.loaded = true;
    s.path = path;
    auto text = ReadFileText(path);
    if (!text) return;
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    bool ok = doc.is_object();
    if (ok) {
        for (auto& [key, entry] : doc.items()) {
            if (!entry.is_object() || !entry.contains("type") || !entry.contains("value")) {
                ok = false;
                break;
            }
            const auto& type = entry["type"];
            const auto& value = entry["value"];
            if (type == "int" && value.is_number_integer()) {
                s.values[key] = value.get<int>();
            } else if (type == "float" && value.is_number()) {
                s.values[key] = value.get<float>();
            } else if (type == "string" && value.is_string()) {
                s.values[key] = value.get<std::string>();
            } else {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        s.values.clear();
        auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
        std::string aside = path + ".damaged-" + std::to_string(stamp);
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        Debug::Log("Preferences file " + path + " is damaged; kept as " + aside +
                   ", starting with empty preferences");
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
    s.values.insert_or_assign(std::string(key), std::move(value));
    s.dirty = true;
}

}  // namespace

std::string PlayerPrefs::FilePath() { return JoinPath(PersistentDataPath(), "prefs.json"); }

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

void PlayerPrefs::SetInt(std::string_view key, int value) { Put(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Put(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

void PlayerPrefs::DeleteKey(std::string_view key) {
    PrefsState& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    PrefsState& s = Loaded();
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::dirty() { return State().dirty; }

bool PlayerPrefs::Save() {
    PrefsState& s = State();
    if (!s.loaded || !s.dirty) return true;
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : s.values) {
        nlohmann::json entry;
        if (auto* i = std::get_if<int>(&value)) {
            entry = {{"type", "int"}, {"value", *i}};
        } else if (auto* f = std::get_if<float>(&value)) {
            entry = {{"type", "float"}, {"value", *f}};
        } else {
            entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        }
        doc[key] = std::move(entry);
    }
    std::string error;
    if (!WriteFileAtomic(s.path, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), &error)) {
        Debug::Log("Preferences could not be written to " + s.path + ": " + error);
        return false;
    }
    s.dirty = false;
    return true;
}

void PlayerPrefs::Reload() {
    PrefsState& s = State();
    LoadFrom(s, FilePath());
}

}  // namespace platform
