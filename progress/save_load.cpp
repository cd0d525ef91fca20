/*
 * Stores the player's tables in "saved" files and measures the used part of a level grid. Saves go
 * through WriteBytes and loads through ReadFile, and the two share the set in HeldBack. A load
 * that cannot open a player file, or finds it damaged and cannot move it aside, puts the path
 * there, and WriteBytes refuses that path until a later load clears it. The protection therefore
 * needs a file to be loaded before it is saved. OtherSize and GridSize touch no files; they read a
 * table already in memory through FindUsedLines.
 */
#include "progress/save_load.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "platform/engine/debug.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/save_status.h"

namespace nrbf = platform::nrbf;
using platform::Debug;

platform::nrbf::Value SerializableVector2::ToValue() const {
    return nrbf::Object{CLASS_NAME, LIBRARY, nrbf::Table{{"x", x}, {"y", y}}};
}

// Only the class name is checked, not the library. Both members must be there as float, double or
// 32-bit int; a missing member or one of another kind, a 64-bit int included, gives nullopt.
std::optional<SerializableVector2> SerializableVector2::FromValue(const nrbf::Value& value) {
    const nrbf::Object* o = value.As<nrbf::Object>();
    if (!o || o->className != CLASS_NAME) return std::nullopt;
    auto number = [&](std::string_view name) -> std::optional<float> {
        const nrbf::Value* v = o->members.Find(name);
        if (!v) return std::nullopt;
        if (auto* f = v->As<float>()) return *f;
        if (auto* d = v->As<double>()) {
            // Beyond the float range the cast is undefined: such a double is an infinity.
            if (std::abs(*d) > std::numeric_limits<float>::max())
                return *d > 0 ? std::numeric_limits<float>::infinity()
                              : -std::numeric_limits<float>::infinity();
            return static_cast<float>(*d);
        }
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

// Player files that exist but could not be read (or moved aside when damaged): writing over
// them would lose what they hold, so every save of them is held back for the run.
std::set<std::string>& HeldBack() {
    // Paths are compared as text, so loads and saves must build them the same way, as
    // PersistentFilePath does.
    static std::set<std::string> paths;
    return paths;
}

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool WriteBytes(const std::string& path, const nrbf::Bytes& bytes) {
    // Nothing is logged here because ReadFile logged the hold when it set it. SaveStatus is still
    // told, so a refused save counts as a failed one.
    if (HeldBack().count(path)) {
        platform::SaveStatus::Failed(path);
        return false;
    }
    std::string error;
    std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (platform::WriteFileAtomic(path, content, &error)) {
        platform::SaveStatus::Succeeded(path);
        return true;
    }
    Debug::Log("Could not save " + path + ": " + error);
    platform::SaveStatus::Failed(path);
    return false;
}

enum class OnDamage { SetAside, Keep };

// Reads and decodes `path` with `decode`; nullopt when the file is missing or unusable (the
// latter logged, and the file handled as `onDamage` says). A player file that is there but
// cannot be read, or damaged and cannot be moved aside, is held back from writing.
template <class Decode>
auto ReadFile(const std::string& path, Decode decode, OnDamage onDamage)
    -> std::optional<std::decay_t<decltype(decode(nrbf::Bytes{}).Get())>> {
    // Probes and shipped files (OnDamage::Keep) leave the hold of a player file as it is.
    const bool playerFile = onDamage == OnDamage::SetAside;
    if (playerFile) HeldBack().erase(path);
    platform::FileRead file = platform::ReadWholeFile(path);
    if (file.status == platform::FileRead::Status::Missing) return std::nullopt;
    if (file.status == platform::FileRead::Status::Unreadable) {
        std::string line = "Saved file " + path + " cannot be opened (" + file.error + ")";
        if (playerFile) {
            // The hold lasts until the next player load of this path, which drops it first and
            // judges the file afresh.
            HeldBack().insert(path);
            line += "; starting empty, and nothing is saved over it in this run";
        } else {
            line += ", starting empty";
        }
        Debug::Log(line);
        return std::nullopt;
    }
    auto decoded = decode(file.Bytes());
    if (decoded) return std::move(decoded).Get();
    std::string line =
        "Saved file " + path + " cannot be read (" + decoded.GetError().Describe() + ")";
    if (playerFile) {
        std::string error;
        if (auto aside =
                platform::SetAsideDamagedFile(path, &error, SaveLoad::damagedFileClock())) {
            // The damaged file is out of the way now, so no hold is needed and the next save can
            // create a fresh file.
            line += "; kept as " + *aside + ", starting empty";
        } else {
            HeldBack().insert(path);
            line += "; could not move it aside (" + error +
                    "), starting empty, and nothing is saved over it in this run";
        }
    } else {
        line += ", starting empty";
    }
    Debug::Log(line);
    return std::nullopt;
}

std::vector<nrbf::Table> TablesAmong(const nrbf::Table& dic) {
    std::vector<nrbf::Table> tables;
    for (const auto& entry : dic)
        if (const nrbf::Table* t = entry.value.As<nrbf::Table>()) tables.push_back(*t);
    return tables;
}

// Each decoder fixes both the shape ReadFile asks for and the type it returns: one table, a list
// of tables, or any root value.
auto DecodeTable = [](std::span<const std::uint8_t> b) { return nrbf::ReadTable(b); };
auto DecodeList = [](std::span<const std::uint8_t> b) { return nrbf::ReadTableList(b); };
auto DecodeAny = [](std::span<const std::uint8_t> b) { return nrbf::Read(b); };

}  // namespace

// A replaceable clock, which must not be null: ReadFile calls it when it moves a damaged player
// file aside and passes the seconds on to SetAsideDamagedFile.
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

// Missing, damaged and unreadable files all come back as an empty table; the difference shows only
// in the log and in whether a later save is held back.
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

// TablesAmong drops the keys and any entry that is not a table, and what is written is a list, so
// the file is read back with Load, not with LoadDictionary.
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

// A probe: it takes any root value, and Keep leaves a damaged file in place and an existing hold
// untouched.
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

// Existence decides, not content: a player file holding an empty list still hides the shipped one.
std::vector<SaveLoad::Table> SaveLoad::LoadFileFromResourceOrDocumentDirectory(
    const std::string& category) {
    return IsFileExist(category) ? Load(category) : LoadFromResource(category);
}

// Writes an empty list instead of deleting the file, so IsFileExist is true afterwards and the
// shipped tables do not come back. On a held path it fails like any other save.
bool SaveLoad::ResetCategory(const std::string& category) {
    return WriteBytes(PersistentFilePath(category), nrbf::WriteTableList({}));
}

namespace {

struct UsedLines {
    int firstColumn = -1, lastColumn = -1;  // -1: none used
    int firstRow = -1, lastRow = -1;
    int columns = 0, rows = 0;
};

// A count from the file, clamped to the int range.
int IntOf(const nrbf::Value* v) {
    // Only the two integer kinds count; a missing value or one of another kind reads as 0.
    if (!v) return 0;
    if (auto* i = v->As<std::int32_t>()) return *i;
    if (auto* l = v->As<std::int64_t>())
        return static_cast<int>(std::clamp<std::int64_t>(*l, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    return 0;
}

// The first line from `from` on, stepping by `step`, that is not wholly empty; -1 when all
// are. Only lines holding empty cells can be wholly empty, so this takes at most as many steps
// as `emptyIn` has lines, whatever counts the file gives.
int FirstUsed(int from, int step, int lines, int cellsPerLine, const std::map<int, int>& emptyIn) {
    if (cellsPerLine == 0) return -1;  // lines without cells are all empty
    for (int line = from; line >= 0 && line < lines; line += step) {
        auto it = emptyIn.find(line);
        if (it == emptyIn.end() || it->second < cellsPerLine) return line;
    }
    return -1;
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
                // Compared as floats first, so that NaN and huge values never reach the cast.
                if (!cell || !(cell->x >= 0 && cell->x < static_cast<float>(u.columns)) ||
                    !(cell->y >= 0 && cell->y < static_cast<float>(u.rows)))
                    continue;
                int column = static_cast<int>(cell->x), row = static_cast<int>(cell->y);
                if (column < u.columns && row < u.rows) empty.emplace(column, row);
            }
        }
    }
    std::map<int, int> emptyInColumn, emptyInRow;
    // The set has already removed repeated cells, so a line's count reaches its number of cells
    // only when each of them is listed as empty.
    for (auto [column, row] : empty) {
        ++emptyInColumn[column];
        ++emptyInRow[row];
    }
    // A column has as many cells as there are rows, and a row as many as there are columns, hence
    // the swapped arguments. The scans stepping by -1 start at the far end and find the last used
    // line.
    u.firstColumn = FirstUsed(0, 1, u.columns, u.rows, emptyInColumn);
    u.lastColumn = FirstUsed(u.columns - 1, -1, u.columns, u.rows, emptyInColumn);
    u.firstRow = FirstUsed(0, 1, u.rows, u.columns, emptyInRow);
    u.lastRow = FirstUsed(u.rows - 1, -1, u.rows, u.columns, emptyInRow);
    return u;
}

}  // namespace

// The first used column and row, which is also the width of the empty margin before them. With 6
// columns of which 0 and 5 are empty, x is 1. A grid with nothing used gives its full column and
// row counts instead.
SerializableVector2 SaveLoad::OtherSize(const Table& dict) {
    UsedLines u = FindUsedLines(dict);
    return {static_cast<float>(u.firstColumn < 0 ? u.columns : u.firstColumn),
            static_cast<float>(u.firstRow < 0 ? u.rows : u.firstRow)};
}

// The span from the first to the last used line, both included, so empty lines between them count.
// With 6 columns of which 0 and 5 are empty, x is 4 - 1 + 1 = 4. A grid with nothing used gives 0
// by 0.
SerializableVector2 SaveLoad::GridSize(const Table& dict) {
    UsedLines u = FindUsedLines(dict);
    return {static_cast<float>(u.firstColumn < 0 ? 0 : u.lastColumn - u.firstColumn + 1),
            static_cast<float>(u.firstRow < 0 ? 0 : u.lastRow - u.firstRow + 1)};
}
