#pragma once
// The file store for key-value tables. Each table, or list of tables (a "category"), is one
// file "saved" + name + ".gd" in the .NET runtime's binary object format, so progress files
// written by earlier releases of the game load unchanged and ours load there.
//
//   player files:   PersistentDataPath()/saved<name>.gd
//   shipped files:  DataPath()/StreamingAssets/saved<name>.gd
//
// A player file that exists but cannot be decoded is never thrown away: it is logged, renamed
// to "saved<name>.gd.damaged-<unix seconds>" (with "-2", "-3"... when that name is taken) and
// the load starts from an empty table or list. A player file that is there but cannot be
// opened (no permission, a folder in its place), or is damaged and cannot be moved aside, is
// logged once and then held back: the load starts empty and every save of it is refused
// (reported to SaveStatus) for the rest of the run, so the file is never written over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/nrbf.h"

// A 2D point as the game stores it in tables, e.g. the empty cells of a grid (x the column,
// y the row). On file it is an instance of the game's struct of the same name.
struct SerializableVector2 {
    float x = 0;
    float y = 0;

    static constexpr const char* CLASS_NAME = "SerializableVector2";
    static constexpr const char* LIBRARY =
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    platform::nrbf::Value ToValue() const;
    // nullopt unless `value` is such an instance with numeric x and y.
    static std::optional<SerializableVector2> FromValue(const platform::nrbf::Value& value);
};

class SaveLoad {
  public:
    using Table = platform::nrbf::Table;

    // Replaces the player file for `fileName` with `dic`. False (logged) when it cannot be
    // written or is held back (see above); the old file is then untouched.
    static bool SaveDictionary(const Table& dic, const std::string& fileName);
    // The player file's table; an empty table when there is none (no file is created) or it
    // is damaged (see above). A file holding something other than one table counts as damaged.
    static Table LoadDictionary(const std::string& fileName);

    // Writes the player file of a category, logging "Save change file with name: <path>".
    static bool SaveChanged(const std::vector<Table>& allLevels, const std::string& category);
    // Writes the tables among `dic`'s values, in the table's order, as the category's player
    // file; values that are not tables are left out.
    static bool SaveChanged(const Table& dic, const std::string& category);
    // As the previous, into the shipped file (a tool for preparing the game's data), then logs
    // "Save change file with name: <path>".
    static bool SaveChangedToResource(const Table& dic, const std::string& category);

    // The category's player file; an empty list when there is none or it is damaged.
    static std::vector<Table> Load(const std::string& category);
    // The category's player file as whatever it holds; nullopt when it is missing or cannot
    // be decoded (logged, but left where it is: this is a probe).
    static std::optional<platform::nrbf::Value> LoadTest(const std::string& category);
    // The category's shipped file; an empty list when there is none or it cannot be decoded
    // (logged; shipped files are never moved).
    static std::vector<Table> LoadFromResource(const std::string& category);
    static bool IsFileExist(const std::string& category);
    // The player's own copy when there is one, else the shipped one.
    static std::vector<Table> LoadFileFromResourceOrDocumentDirectory(const std::string& category);
    // Replaces the category's player file with an empty list.
    static bool ResetCategory(const std::string& category);

    static std::string PersistentFilePath(const std::string& name);
    static std::string ResourceFilePath(const std::string& name);

    // The clock that stamps the names of damaged files, in unix seconds (the system clock
    // unless a test sets its own; null means the system clock too).
    static std::int64_t (*damagedFileClock)();

  private:
    friend class SaveLoadGridTest;

    // Over a grid table ("Rows", "Columns", "Empty": cells with x the column, y the row). A
    // column counts as unused when all "Rows" of its cells are empty, a row when all
    // "Columns" of its cells are.
    // The unused columns (x) and rows (y) before the first used ones.
    static SerializableVector2 OtherSize(const Table& dict);
    // The width (x) and height (y) of the block from the first to the last used column / row.
    static SerializableVector2 GridSize(const Table& dict);
};
