#include "progress/save_load.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/engine/debug.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"

namespace nrbf = platform::nrbf;
using platform::Debug;

platform::nrbf::Value SerializableVector2::ToValue() const {
    return nrbf::Object{CLASS_NAME, LIBRARY, nrbf::Table{{"x", x}, {"y", y}}};
}

std::optional<SerializableVector2> SerializableVector2::FromValue(const nrbf::Value& value) {
    const nrbf::Object* o = value.As<nrbf::Object>();
    if (!o || o->className != CLASS_NAME) return std::nullopt;
    auto number = [&](std::string_view name) -> std::optional<float> {
        const nrbf::Value* v = o->members.Find(name);
        if (!v) return std::nullopt;
        if (auto* f = v->As<float>()) return *f;
        if (auto* d = v->As<double>()) return static_cast<float>(*d);
        if (auto* i = v->As<std::int32_t>()) return static_cast<float>(*i);
        return std::nullopt;
    };
    auto x = number("x");
    auto y = number("y");
    if (!x || !y) return std::nullopt;
    return SerializableVector2{*x, *y};
}

namespace {

constexpr std::string_view SAVE_LOG = "Save change file with name: ";

bool WriteBytes(const std::string& path, const nrbf::Bytes& bytes) {
    std::string error;
    std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (platform::WriteFileAtomic(path, content, &error)) return true;
    Debug::Log("Could not save " + path + ": " + error);
    return false;
}

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Renames a damaged file to a name no other file has, so that nothing is lost.
std::string SetAside(const std::string& path, std::error_code& ec) {
    std::int64_t stamp = SaveLoad::damagedFileClock ? SaveLoad::damagedFileClock() : SystemSeconds();
    std::string base = path + ".damaged-" + std::to_string(stamp);
    std::string aside = base;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    std::filesystem::rename(path, aside, ec);
    return aside;
}

enum class OnDamage { SetAside, Keep };

// Reads and decodes `path` with `decode`; nullopt when the file is missing or unusable (the
// latter logged, and the file handled as `onDamage` says).
template <class Decode>
auto ReadFile(const std::string& path, Decode decode, OnDamage onDamage)
    -> std::optional<std::decay_t<decltype(decode(nrbf::Bytes{}).Get())>> {
    if (!platform::FileExists(path)) return std::nullopt;
    auto bytes = platform::ReadFileBytes(path);
    if (!bytes) {
        Debug::Log("Could not open saved file " + path + ", starting empty");
        return std::nullopt;
    }
    auto decoded = decode(*bytes);
    if (decoded) return std::move(decoded).Get();
    std::string line =
        "Saved file " + path + " cannot be read (" + decoded.GetError().Describe() + ")";
    if (onDamage == OnDamage::SetAside) {
        std::error_code ec;
        std::string aside = SetAside(path, ec);
        line += ec ? "; could not move it aside (" + ec.message() + ")" : "; kept as " + aside;
    }
    Debug::Log(line + ", starting empty");
    return std::nullopt;
}

std::vector<nrbf::Table> TablesAmong(const nrbf::Table& dic) {
    std::vector<nrbf::Table> tables;
    for (const auto& entry : dic)
        if (const nrbf::Table* t = entry.value.As<nrbf::Table>()) tables.push_back(*t);
    return tables;
}

auto DecodeTable = [](const nrbf::Bytes& b) { return nrbf::ReadTable(b); };
auto DecodeList = [](const nrbf::Bytes& b) { return nrbf::ReadTableList(b); };
auto DecodeAny = [](const nrbf::Bytes& b) { return nrbf::Read(b); };

}  // namespace

std::int64_t (*SaveLoad::damagedFileClock)() = SystemSeconds;

std::string SaveLoad::PersistentFilePath(const std::string& name) {
    return platform::JoinPath(platform::PersistentDataPath(), "saved" + name + ".gd");
}

std::string SaveLoad::ResourceFilePath(const std::string& name) {
    return platform::JoinPath(platform::DataPath(), "StreamingAssets/saved" + name + ".gd");
}

bool SaveLoad::SaveDictionary(const Table& dic, const std::string& fileName) {
    return WriteBytes(PersistentFilePath(fileName), nrbf::WriteTable(dic));
}

SaveLoad::Table SaveLoad::LoadDictionary(const std::string& fileName) {
    return ReadFile(PersistentFilePath(fileName), DecodeTable, OnDamage::SetAside)
        .value_or(Table{});
}

bool SaveLoad::SaveChanged(const std::vector<Table>& allLevels, const std::string& category) {
    std::string path = PersistentFilePath(category);
    if (!WriteBytes(path, nrbf::WriteTableList(allLevels))) return false;
    Debug::Log(std::string(SAVE_LOG) + path);
    return true;
}

bool SaveLoad::SaveChanged(const Table& dic, const std::string& category) {
    return WriteBytes(PersistentFilePath(category), nrbf::WriteTableList(TablesAmong(dic)));
}

bool SaveLoad::SaveChangedToResource(const Table& dic, const std::string& category) {
    std::string path = ResourceFilePath(category);
    if (!WriteBytes(path, nrbf::WriteTableList(TablesAmong(dic)))) return false;
    Debug::Log(std::string(SAVE_LOG) + path);
    return true;
}

std::vector<SaveLoad::Table> SaveLoad::Load(const std::string& category) {
    return ReadFile(PersistentFilePath(category), DecodeList, OnDamage::SetAside)
        .value_or(std::vector<Table>{});
}

std::optional<nrbf::Value> SaveLoad::LoadTest(const std::string& category) {
    return ReadFile(PersistentFilePath(category), DecodeAny, OnDamage::Keep);
}

std::vector<SaveLoad::Table> SaveLoad::LoadFromResource(const std::string& category) {
    return ReadFile(ResourceFilePath(category), DecodeList, OnDamage::Keep)
        .value_or(std::vector<Table>{});
}

bool SaveLoad::IsFileExist(const std::string& category) {
    return platform::FileExists(PersistentFilePath(category));
}

std::vector<SaveLoad::Table> SaveLoad::LoadFileFromResourceOrDocumentDirectory(
    const std::string& category) {
    return IsFileExist(category) ? Load(category) : LoadFromResource(category);
}

bool SaveLoad::ResetCategory(const std::string& category) {
    return WriteBytes(PersistentFilePath(category), nrbf::WriteTableList({}));
}

namespace {

struct UsedLines {
    int firstColumn = -1, lastColumn = -1;  // -1: none used
    int firstRow = -1, lastRow = -1;
    int columns = 0, rows = 0;
};

int IntOf(const nrbf::Value* v) {
    if (!v) return 0;
    if (auto* i = v->As<std::int32_t>()) return *i;
    if (auto* l = v->As<std::int64_t>()) return static_cast<int>(*l);
    return 0;
}

UsedLines FindUsedLines(const nrbf::Table& grid) {
    UsedLines u;
    u.rows = std::max(0, IntOf(grid.Find("Rows")));
    u.columns = std::max(0, IntOf(grid.Find("Columns")));
    std::set<std::pair<int, int>> empty;  // (column, row), each cell once
    if (const nrbf::Value* cells = grid.Find("Empty")) {
        if (const nrbf::List* list = cells->As<nrbf::List>()) {
            for (const nrbf::Value& item : list->items) {
                auto cell = SerializableVector2::FromValue(item);
                if (!cell) continue;
                int column = static_cast<int>(cell->x), row = static_cast<int>(cell->y);
                if (column >= 0 && column < u.columns && row >= 0 && row < u.rows)
                    empty.emplace(column, row);
            }
        }
    }
    std::vector<int> emptyInColumn(static_cast<std::size_t>(u.columns), 0);
    std::vector<int> emptyInRow(static_cast<std::size_t>(u.rows), 0);
    for (auto [column, row] : empty) {
        ++emptyInColumn[static_cast<std::size_t>(column)];
        ++emptyInRow[static_cast<std::size_t>(row)];
    }
    for (int c = 0; c < u.columns; ++c) {
        if (emptyInColumn[static_cast<std::size_t>(c)] == u.rows) continue;
        if (u.firstColumn < 0) u.firstColumn = c;
        u.lastColumn = c;
    }
    for (int r = 0; r < u.rows; ++r) {
        if (emptyInRow[static_cast<std::size_t>(r)] == u.columns) continue;
        if (u.firstRow < 0) u.firstRow = r;
        u.lastRow = r;
    }
    return u;
}

}  // namespace

SerializableVector2 SaveLoad::OtherSize(const Table& dict) {
    UsedLines u = FindUsedLines(dict);
    return {static_cast<float>(u.firstColumn < 0 ? u.columns : u.firstColumn),
            static_cast<float>(u.firstRow < 0 ? u.rows : u.firstRow)};
}

SerializableVector2 SaveLoad::GridSize(const Table& dict) {
    UsedLines u = FindUsedLines(dict);
    return {static_cast<float>(u.firstColumn < 0 ? 0 : u.lastColumn - u.firstColumn + 1),
            static_cast<float>(u.firstRow < 0 ? 0 : u.lastRow - u.firstRow + 1)};
}
