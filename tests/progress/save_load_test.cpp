/*
 * Exercises SaveLoad against real files: saving and loading tables and lists of tables, choosing
 * between the player's copy and the shipped one, and handling files that are damaged or cannot be
 * opened. The folder paths, the debug log, the save status and the damaged-file clock are shared
 * by the whole process, so the tests redirect, clear or restore them around their work. Several
 * tests clear the log midway in order to count only the lines of the next step. A second fixture
 * checks the grid measurements on tables built in memory, with one recorded file at the end.
 */
#include "progress/save_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/debug.h"
#include "platform/nrbf_fixture.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/save_status.h"

namespace fs = std::filesystem;
using platform::Debug;
using platform::nrbf::Table;
using platform::nrbf::Value;

namespace {

// Gives each test fresh persistent and shipped-data folders, and puts the previous ones back.
class SaveLoadTest : public ::testing::Test {
  protected:
    // The previous paths must be read before they are replaced. Only root_ is created; the
    // persistent folder does not exist yet, which is what lets a test prove that loading creates
    // nothing. Clearing the log makes line counts start at zero.
    void SetUp() override {
        previousPersistent_ = platform::PersistentDataPath();
        previousData_ = platform::DataPath();
        root_ = fs::temp_directory_path() /
                ("velunor-save-load-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
        platform::SetPersistentDataPath((root_ / "persistent").string());
        platform::SetDataPath((root_ / "data").string());
        Debug::SetEcho(false);
        Debug::ClearLog();
    }
    // Puts the paths back so that later code in the process does not point into a deleted folder.
    void TearDown() override {
        platform::SetPersistentDataPath(previousPersistent_);
        platform::SetDataPath(previousData_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Persistent() const { return root_ / "persistent"; }

    // Directory iteration has no defined order, so the names are sorted to make them comparable. A
    // missing folder sets ec and gives an empty list.
    std::vector<std::string> PersistentFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Persistent(), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Bypasses SaveLoad to plant arbitrary bytes, and creates the parent folder because no save
    // may have done so yet. Binary mode keeps the bytes unchanged on every platform.
    static void WriteRaw(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    fs::path root_;
    std::string previousPersistent_;
    std::string previousData_;
};

// Mixes value types to test the round trip: 90000000000 does not fit 32 bits, best_word is not
// ASCII, and settings is a table inside the table.
Table Progress() {
    return Table{{"high_score", 340.0f},
                 {"total_medal", 12.0f},
                 {"level_unlock_index", 5},
                 {"play_seconds", std::int64_t{90000000000}},
                 {"best_word", "សួស្តី"},
                 {"tutorial_done", true},
                 {"settings", Table{{"volume", 0.5}}}};
}

}  // namespace

// A file that was never saved is a normal state, not an error: each loader returns its empty
// result, and nothing is logged.
TEST_F(SaveLoadTest, NeverSavedNameGivesEmptyTableAndCreatesNoFile) {
    EXPECT_TRUE(SaveLoad::LoadDictionary("progress").Empty());
    EXPECT_TRUE(SaveLoad::Load("levels").empty());
    EXPECT_FALSE(SaveLoad::LoadTest("levels"));
    EXPECT_FALSE(SaveLoad::IsFileExist("levels"));
    EXPECT_FALSE(fs::exists(Persistent()));
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(SaveLoadTest, SavedDictionaryLoadsBackWithItsFileNamedAfterTheName) {
    ASSERT_TRUE(SaveLoad::SaveDictionary(Progress(), "data_dictionary_KM"));
    EXPECT_EQ(PersistentFiles(), std::vector<std::string>{"saveddata_dictionary_KM.gd"});
    EXPECT_EQ(SaveLoad::LoadDictionary("data_dictionary_KM"), Progress());

    // Saving again replaces the file.
    ASSERT_TRUE(SaveLoad::SaveDictionary(Table{{"high_score", 1.0f}}, "data_dictionary_KM"));
    EXPECT_EQ(SaveLoad::LoadDictionary("data_dictionary_KM"), (Table{{"high_score", 1.0f}}));
    // Still one file, so the second save left no temporary or backup copy behind.
    EXPECT_EQ(PersistentFiles().size(), 1u);
}

TEST_F(SaveLoadTest, FileWrittenByTheRuntimeLoads) {
    auto bytes = nrbf_fixture::LoadFixture("hashtable_runtime.txt");
    ASSERT_TRUE(bytes);
    // The file is placed under the name a load of "progress" looks for: "saved", the name, then
    // ".gd".
    WriteRaw(Persistent() / "savedprogress.gd", *bytes);
    Table loaded = SaveLoad::LoadDictionary("progress");
    EXPECT_EQ(*loaded.Find("high_score"), Value(1250.5f));
    EXPECT_EQ(*loaded.Find("level_unlock_index"), Value(12));
}

TEST_F(SaveLoadTest, CategoriesSaveLogAndPreferThePlayersCopy) {
    // The "note" entry is not a table, so loading this file as a list skips it and yields two
    // levels, not three.
    Table shipped{{"level_1", Table{{"stars", 0}}},
                  {"note", "not a level"},
                  {"level_2", Table{{"stars", 0}}}};
    ASSERT_TRUE(SaveLoad::SaveChangedToResource(shipped, "levels"));
    std::string shippedPath = SaveLoad::ResourceFilePath("levels");
    EXPECT_EQ(fs::path(shippedPath), root_ / "data" / "StreamingAssets" / "savedlevels.gd");
    EXPECT_TRUE(Debug::Contains("Save change file with name: " + shippedPath));

    const std::vector<Table> shippedLevels{Table{{"stars", 0}}, Table{{"stars", 0}}};
    // IsFileExist asks about the player's copy alone; the shipped file just written does not
    // count. With no such copy, the combined loader falls back to the shipped one.
    EXPECT_FALSE(SaveLoad::IsFileExist("levels"));
    EXPECT_EQ(SaveLoad::LoadFromResource("levels"), shippedLevels);
    EXPECT_EQ(SaveLoad::LoadFileFromResourceOrDocumentDirectory("levels"), shippedLevels);

    const std::vector<Table> played{Table{{"stars", 3}}, Table{{"stars", 1}}};
    Debug::ClearLog();
    ASSERT_TRUE(SaveLoad::SaveChanged(played, "levels"));
    EXPECT_EQ(Debug::Lines(), std::vector<std::string>{"Save change file with name: " +
                                                       SaveLoad::PersistentFilePath("levels")});
    EXPECT_TRUE(SaveLoad::IsFileExist("levels"));
    EXPECT_EQ(SaveLoad::LoadFileFromResourceOrDocumentDirectory("levels"), played);
    // Saving the player's progress leaves the shipped file as it was.
    EXPECT_EQ(SaveLoad::LoadFromResource("levels"), shippedLevels);

    // The table form writes its table values in order, without a log line.
    Debug::ClearLog();
    // x is skipped because it is not a table. Placing b before a shows that the order is that of
    // insertion, not of the keys: stars 2 comes first, then 9.
    ASSERT_TRUE(SaveLoad::SaveChanged(
        Table{{"b", Table{{"stars", 2}}}, {"x", 1}, {"a", Table{{"stars", 9}}}}, "levels"));
    EXPECT_EQ(SaveLoad::Load("levels"),
              (std::vector<Table>{Table{{"stars", 2}}, Table{{"stars", 9}}}));
    EXPECT_TRUE(Debug::Lines().empty());

    // A reset writes an empty list instead of deleting the file. An empty result from Load alone
    // could not show this, since a missing file gives the same; the probe's kind can.
    ASSERT_TRUE(SaveLoad::ResetCategory("levels"));
    EXPECT_TRUE(SaveLoad::IsFileExist("levels"));
    EXPECT_TRUE(SaveLoad::Load("levels").empty());
    auto probe = SaveLoad::LoadTest("levels");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->GetKind(), platform::nrbf::Kind::List);
}

TEST_F(SaveLoadTest, DamagedFileIsMovedAsideAndLoadsEmpty) {
    // A clock that stands still unless told: 2026-12-24 00:00:00 UTC.
    static std::int64_t now;
    now = 1798070400;
    // Restores the clock in its destructor, so it also happens when an ASSERT leaves the test
    // early. The object has to exist before the clock is replaced, because it records the previous
    // function when it is created.
    struct RestoreClock {
        std::int64_t (*previous)() = SaveLoad::damagedFileClock;
        ~RestoreClock() { SaveLoad::damagedFileClock = previous; }
    } restore;
    // The clock is a plain function pointer, so the lambda cannot capture anything. It reads the
    // static variable, and assigning to that moves the time.
    SaveLoad::damagedFileClock = [] { return now; };
    std::vector<std::uint8_t> good = platform::nrbf::WriteTable(Progress());
    // The cut falls inside the class description. A 17-byte header, 1 byte of record type, a
    // 4-byte id, 1 length byte and the 28-character Hashtable name put the member count at byte
    // 51. It ends at byte 55, leaving 5 bytes, too few for seven member names. The 7 belongs to
    // the Hashtable class and is not the number of entries in Progress().
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 60);
    WriteRaw(Persistent() / "savedprogress.gd", truncated);

    EXPECT_TRUE(SaveLoad::LoadDictionary("progress").Empty());
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_NE(Debug::Lines()[0].find("savedprogress.gd"), std::string::npos);
    EXPECT_NE(Debug::Lines()[0].find("cannot be read (byte 51: member count 7 does not fit"),
              std::string::npos)
        << Debug::Lines()[0];

    std::vector<std::string> files = PersistentFiles();
    ASSERT_EQ(files, std::vector<std::string>{"savedprogress.gd.damaged-1798070400"});
    // Moving the file aside preserves its bytes, so whatever is left in it can still be examined.
    EXPECT_EQ(platform::ReadFileBytes((Persistent() / files[0]).string()), truncated);

    // More damaged files in the same second get names of their own; a later second its plain name.
    WriteRaw(Persistent() / "savedprogress.gd", {1, 2, 3});
    // Each load moves the bad file away, so the next WriteRaw creates a new one. Within the
    // unchanged second the names gain -2 and then -3.
    EXPECT_TRUE(SaveLoad::LoadDictionary("progress").Empty());
    WriteRaw(Persistent() / "savedprogress.gd", {4, 5});
    EXPECT_TRUE(SaveLoad::LoadDictionary("progress").Empty());
    now = 1798070401;
    WriteRaw(Persistent() / "savedprogress.gd", {6});
    EXPECT_TRUE(SaveLoad::LoadDictionary("progress").Empty());
    EXPECT_EQ(PersistentFiles(),
              (std::vector<std::string>{
                  "savedprogress.gd.damaged-1798070400", "savedprogress.gd.damaged-1798070400-2",
                  "savedprogress.gd.damaged-1798070400-3", "savedprogress.gd.damaged-1798070401"}));
    // The third damaged file holds the third content, so no earlier one was overwritten and the
    // numbers follow the order of arrival.
    EXPECT_EQ(
        platform::ReadFileBytes((Persistent() / "savedprogress.gd.damaged-1798070400-3").string()),
        (std::vector<std::uint8_t>{4, 5}));

    // A category file holding one table is the wrong shape for a list: also set aside.
    ASSERT_TRUE(SaveLoad::SaveDictionary(Progress(), "levels"));
    // Dictionaries and categories with the same name share one file, which is how a table ends up
    // where Load expects a list.
    EXPECT_TRUE(SaveLoad::Load("levels").empty());
    EXPECT_FALSE(SaveLoad::IsFileExist("levels"));
}

// A progress file that is there but cannot be opened (here a folder in its place; a file
// without read permission goes the same way) is never written over: the level the player
// reached may be in it.
TEST_F(SaveLoadTest, UnopenableFileLoadsEmptyAndIsNeverSavedOver) {
    // The status outlives a single test, so entries from earlier ones must go before the exact
    // list is compared below.
    platform::SaveStatus::Reset();
    const std::string path = SaveLoad::PersistentFilePath("data_dictionary_KM");
    // mkfifo does not create parent folders, and no save has made this one.
    fs::create_directories(Persistent());
    // A named pipe in the file's place neither blocks the load nor gets written over.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Opening a pipe for reading normally waits for a writer. None exists here, so a load that
    // simply opened the path would hang.
    EXPECT_TRUE(SaveLoad::LoadDictionary("data_dictionary_KM").Empty());
    EXPECT_FALSE(SaveLoad::SaveDictionary(Progress(), "data_dictionary_KM"));
    EXPECT_TRUE(fs::is_fifo(path));
    fs::remove(path);
    Debug::ClearLog();

    // The inner folder makes this one non-empty, and its survival shows that the failed saves did
    // not remove or replace what was there.
    fs::create_directories(fs::path(path) / "inside");
    EXPECT_TRUE(SaveLoad::LoadDictionary("data_dictionary_KM").Empty());
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_NE(Debug::Lines()[0].find(path + " cannot be opened (it is a folder)"),
              std::string::npos)
        << Debug::Lines()[0];

    EXPECT_FALSE(SaveLoad::SaveDictionary(Progress(), "data_dictionary_KM"));
    // A repeated failure adds no second log line and no second entry to the unsaved list.
    EXPECT_FALSE(SaveLoad::SaveDictionary(Progress(), "data_dictionary_KM"));
    EXPECT_TRUE(fs::is_directory(fs::path(path) / "inside"));
    EXPECT_EQ(Debug::Lines().size(), 1u) << "one line for the run";
    EXPECT_EQ(platform::SaveStatus::Unsaved(), std::vector<std::string>{path});

    // Once the file reads again (here: is gone), saving goes on as usual.
    fs::remove_all(path);
    // The load comes before the save on purpose of this check: it finds the path clear, and the
    // save that follows succeeds.
    EXPECT_TRUE(SaveLoad::LoadDictionary("data_dictionary_KM").Empty());
    EXPECT_TRUE(SaveLoad::SaveDictionary(Progress(), "data_dictionary_KM"));
    // A successful save takes the path off the unsaved list again.
    EXPECT_TRUE(platform::SaveStatus::AllSaved());
}

class SaveLoadGridTest : public ::testing::Test {
  protected:
    // Gives the number of wholly empty columns before the first used one as x, and the same for
    // rows as y.
    static SerializableVector2 OtherSize(const Table& t) { return SaveLoad::OtherSize(t); }
    // Gives the width in columns as x and the height in rows as y of the block from the first to
    // the last line that is not wholly empty.
    static SerializableVector2 GridSize(const Table& t) { return SaveLoad::GridSize(t); }

    // Takes rows before columns, while a cell is written column first: {3, 0} is column 3 of row
    // 0. The class and library names make the list an array of SerializableVector2 objects.
    static Table Grid(int rows, int columns, std::vector<SerializableVector2> empty) {
        platform::nrbf::List cells;
        cells.form = platform::nrbf::ListForm::ClassArray;
        cells.elementClass = SerializableVector2::CLASS_NAME;
        cells.elementLibrary = SerializableVector2::LIBRARY;
        for (const auto& cell : empty) cells.items.push_back(cell.ToValue());
        return Table{{"Rows", rows}, {"Columns", columns}, {"Empty", cells}};
    }

    // The expected numbers follow the grid in the order skipped columns, skipped rows, used
    // columns, used rows.
    struct Case {
        const char* name;
        Table grid;
        float otherX, otherY, sizeX, sizeY;
    };
    static void Expect(const Case& c) {
        SerializableVector2 other = OtherSize(c.grid), size = GridSize(c.grid);
        EXPECT_EQ(other.x, c.otherX) << c.name;
        EXPECT_EQ(other.y, c.otherY) << c.name;
        EXPECT_EQ(size.x, c.sizeX) << c.name;
        EXPECT_EQ(size.y, c.sizeY) << c.name;
    }
};

TEST_F(SaveLoadGridTest, CountsUnusedLeadingLinesAndTheUsedBlock) {
    // In "framed", three rows by four columns lose column 0, column 3 and row 0, leaving columns 1
    // to 2 and rows 1 to 2: skipped 1 and 1, used 2 by 2. In "inner gap", column 1 is empty but
    // lies between used ones, so the width stays 3. When everything is empty, all lines count as
    // skipped and the block is 0 by 0. Without an "Empty" key no cell counts as empty.
    const Case cases[] = {
        {"nothing empty", Grid(3, 4, {}), 0, 0, 4, 3},
        // Column 0, column 3 and row 0 empty; (3, 0) listed twice.
        {"framed",
         Grid(3, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 1}, {3, 2}}), 1, 1,
         2, 2},
        // A gap inside the used block still belongs to it.
        {"inner gap", Grid(2, 3, {{1, 0}, {1, 1}}), 0, 0, 3, 2},
        {"all empty", Grid(1, 2, {{0, 0}, {1, 0}}), 2, 1, 0, 0},
        {"no cells key", Table{{"Rows", 2}, {"Columns", 2}}, 0, 0, 2, 2},
    };
    for (const Case& c : cases) Expect(c);
}

// Counts and cells straight from a file: NaN or huge coordinates never reach an int cast,
// and no count is used to size anything, so the largest grid costs no more than its cells.
TEST_F(SaveLoadGridTest, HostileCountsAndCellsAreBounded) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    // As a float this rounds to 2147483648, so the expected values go through the same conversion.
    constexpr int MOST = std::numeric_limits<int>::max();
    // In the first case, counting {-1, 0} and {2, 0} would fill row 0 of a two-column grid and
    // give one skipped row; the expected 0 shows they are dropped. In the last case the row count
    // is limited to MOST and the column count of -5 becomes 0. A row without columns has no used
    // cell, so every row counts as skipped and the block is 0 by 0.
    const Case cases[] = {
        {"odd cells ignored",
         Grid(2, 2, {{NaN, 0}, {0, NaN}, {INF, 1}, {-INF, 1}, {1e30f, 0}, {-1, 0}, {2, 0}}), 0, 0,
         2, 2},
        {"largest counts", Grid(MOST, MOST, {{0, 0}, {5, 9}}), 0, 0, static_cast<float>(MOST),
         static_cast<float>(MOST)},
        {"largest counts, first column empty", Grid(1, MOST, {{0, 0}}), 1, 0,
         static_cast<float>(MOST - 1), 1},
        {"counts beyond int", Table{{"Rows", std::int64_t{1} << 40}, {"Columns", std::int64_t{-5}}},
         0, static_cast<float>(MOST), 0, 0},
    };
    for (const Case& c : cases) Expect(c);
}

TEST_F(SaveLoadGridTest, GridSurvivesASaveAndReadsTheRuntimesCells) {
    auto bytes = nrbf_fixture::LoadFixture("grid.txt");
    ASSERT_TRUE(bytes);
    auto grid = platform::nrbf::ReadTable(*bytes);
    ASSERT_TRUE(grid) << grid.GetError().Describe();
    // Cells (0, 1) and (3, 2) of a 3 x 4 grid: no line is wholly empty.
    EXPECT_EQ(GridSize(grid.Get()).x, 4);
    // cells points into grid, which must stay alive while it is used.
    const auto* cells = grid.Get().Find("Empty")->As<platform::nrbf::List>();
    ASSERT_TRUE(cells);
    auto first = SerializableVector2::FromValue(cells->items[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->y, 1);
    // Writes the parsed table and reads it again, comparing the tables and not the bytes, so the
    // two files may be encoded differently.
    EXPECT_EQ(platform::nrbf::ReadTable(platform::nrbf::WriteTable(grid.Get())).Get(), grid.Get());
}
