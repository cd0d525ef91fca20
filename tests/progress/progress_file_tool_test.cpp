/*
 * Runs the progress file tool in-process and checks its exit status, its two output streams and
 * the files it leaves on disk. Every call goes through RunTool, which captures both streams, so no
 * child process is needed. Input files come from the tool's own write command, from recorded
 * fixtures or from hand-built bytes, and results are judged by parsing the JSON that show prints
 * or by reading the file back. Each test gets its own temporary folder, so tests share no files
 * and need no particular order.
 */
#include "progress/progress_file_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "platform/nrbf_fixture.h"
#include "platform/store/file_io.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// args holds only what follows the program name, so an empty vector stands for a call without
// arguments.
Outcome RunTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = ProgressFileTool::Run(args, out, err);
    return {status, out.str(), err.str()};
}

class ProgressFileToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps test processes running at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() /
                  ("velunor-progress-tool-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // With an error_code, remove_all reports failure through ec instead of throwing, so a
        // failed cleanup does not fail the test.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string File(const std::string& name) const { return (folder_ / name).string(); }
    static std::string Text(const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    // Writes a progress file with the tool and returns what `show` makes of it.
    json Shown(const std::string& file) {
        // ASSERT macros return without a value and compile only in void functions, hence EXPECT
        // below. After a failed show the code still reaches parse, which throws on empty text and
        // so ends the test.
        Outcome shown = RunTool({"show", file});
        EXPECT_EQ(shown.status, 0) << shown.err;
        return json::parse(shown.out);
    }

    fs::path folder_;
};

}  // namespace

TEST_F(ProgressFileToolTest, WrittenFileShowsWithTypes) {
    std::string file = File("savedprogress.gd");
    // The first '=' ends the key and the first ':' after it ends the type; the rest is the value,
    // so name=string:a=b:c stores "a=b:c". The coins value lies outside the 32-bit range and has
    // to travel as a long.
    Outcome written = RunTool({"write", file, "high_score=float:340", "level_unlock_index=int:5",
                               "name=string:a=b:c", "sound=bool:true", "coins=long:-9000000000",
                               "ratio=double:0.25"});
    ASSERT_EQ(written.status, 0) << written.err;

    auto table = platform::nrbf::ReadTable(*platform::ReadFileBytes(file));
    ASSERT_TRUE(table);
    EXPECT_EQ(*table.Get().Find("high_score"), platform::nrbf::Value(340.0f));

    Outcome shown = RunTool({"show", file});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(json::parse(shown.out), json::parse(R"({
        "high_score": {"type": "float", "value": 340},
        "level_unlock_index": {"type": "int", "value": 5},
        "name": {"type": "string", "value": "a=b:c"},
        "sound": {"type": "bool", "value": true},
        "coins": {"type": "long", "value": -9000000000},
        "ratio": {"type": "double", "value": 0.25}
    })"));
    // Keys come out in the file's order.
    auto ordered = nlohmann::ordered_json::parse(shown.out);
    // Plain json sorts its keys, so the comparison above says nothing about order. Sorted, the
    // first key would be coins and the last sound; ordered_json keeps the printed order instead.
    EXPECT_EQ(ordered.begin().key(), "high_score");
    EXPECT_EQ((--ordered.end()).key(), "ratio");
}

TEST_F(ProgressFileToolTest, CategoryFileShowsAsArray) {
    auto bytes = nrbf_fixture::LoadFixture("list_library.txt");
    ASSERT_TRUE(bytes);
    std::string file = File("savedlevels.gd");
    // The explicit size matters because the binary data contains zero bytes, at which a view built
    // from the pointer alone would stop.
    ASSERT_TRUE(platform::WriteFileAtomic(
        file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
    Outcome shown = RunTool({"show", file});
    ASSERT_EQ(shown.status, 0) << shown.err;
    json j = json::parse(shown.out);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[1]["level"], json::parse(R"({"type": "int", "value": 2})"));
}

TEST_F(ProgressFileToolTest, FailuresExitOneWithOneLine) {
    std::string damaged = File("saveddamaged.gd");
    // The length 5 is needed because the literal begins with a zero byte; without it the string
    // would be empty. The bytes are a stream header cut off after its first number.
    ASSERT_TRUE(platform::WriteFileAtomic(damaged, std::string("\0\1\0\0\0", 5)));
    // Two billion nulls in 22 bytes: refused at once instead of taking gigabytes.
    std::string nullRun = File("savednulls.gd");
    // The array length and the null run agree on 2000000000, so the input is consistent in itself
    // and cannot be turned down as a mismatch between the two.
    auto nulls = nrbf_fixture::Assemble(
        "00 i32 1 i32 -1 i32 1 i32 0 10 i32 1 i32 2000000000 0e i32 2000000000 0b");
    ASSERT_TRUE(nulls);
    ASSERT_TRUE(platform::WriteFileAtomic(nullRun, Text(*nulls)));
    // Bad values come in several kinds: not a number, outside the int range (99999999999 against a
    // maximum of 2147483647), an unknown type, no '=' at all, and one key given twice.
    const std::vector<std::vector<std::string>> cases = {
        {"show", File("missing.gd")},
        {"show", damaged},
        {"show"},
        {"write", File("x.gd"), "score=float:abc"},
        {"write", File("x.gd"), "score=int:99999999999"},
        {"write", File("x.gd"), "score=short:1"},
        {"write", File("x.gd"), "score"},
        {"write", File("x.gd"), "a=int:1", "a=int:2"},
        {"write", File("x.gd")},  // nothing to change
        {"show", nullRun},
        {"frobnicate"},
    };
    for (const auto& args : cases) {
        Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_TRUE(o.out.empty());
        // Must come before the newline check: for an empty string both find and size() - 1 give
        // npos, and that check would pass. With text present, the first newline being the last
        // character means exactly one complete line.
        ASSERT_FALSE(o.err.empty());
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
    // Rejected writes create no file, not even the one whose first assignment, a=int:1, is valid
    // by itself.
    EXPECT_FALSE(fs::exists(File("x.gd")));

    // Calling the tool with no arguments counts as asking for help, so it succeeds and prints to
    // out, unlike the unknown command above.
    Outcome usage = RunTool({});
    EXPECT_EQ(usage.status, 0);
    EXPECT_NE(usage.out.find("usage:"), std::string::npos);
}

// show on any file holding a class instance: the game's cell structs, and a progress file whose
// class name has one damaged byte (it no longer names a Hashtable, so it shows as an object).
TEST_F(ProgressFileToolTest, ShowPrintsClassInstances) {
    auto grid = nrbf_fixture::LoadFixture("grid.txt");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(platform::WriteFileAtomic(File("savedgrid.gd"), Text(*grid)));
    json cells = Shown(File("savedgrid.gd"))["Empty"]["value"];
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1], json::parse(R"({"type": "object", "class": "SerializableVector2",
        "value": {"x": {"type": "float", "value": 3}, "y": {"type": "float", "value": 2}}})"));

    auto progress = nrbf_fixture::LoadFixture("hashtable_runtime.txt");
    ASSERT_TRUE(progress);
    std::string bytes = Text(*progress);
    std::size_t name = bytes.find("System.Collections.Hashtable");
    ASSERT_NE(name, std::string::npos);
    // The name has 28 characters, so offset 27 is its final 'e'. Replacing one character by
    // another keeps the length stored before the name correct, and the rest of the file still
    // parses.
    bytes[name + 27] = 'f';
    ASSERT_TRUE(platform::WriteFileAtomic(File("saveddamaged.gd"), bytes));
    json shown = Shown(File("saveddamaged.gd"));
    // An object at the root is described by type and class at the top level, where a table would
    // have its own keys.
    EXPECT_EQ(shown["type"], "object");
    EXPECT_EQ(shown["class"], "System.Collections.Hashtablf");
}

// JSON has no numbers for NaN or the infinities, and the JSON library would print each of them as
// null. The tool prints them as strings, in the same spelling write accepts, while finite values
// such as 1.5 stay numbers.
TEST_F(ProgressFileToolTest, ShowTellsNaNAndTheInfinitiesApartAndWriteTakesThemBack) {
    std::string file = File("savedodd.gd");
    ASSERT_EQ(RunTool({"write", file, "a=float:NaN", "b=float:Infinity", "c=float:-Infinity",
                       "d=double:-Infinity", "e=float:1.5"})
                  .status,
              0);
    json shown = Shown(file);
    EXPECT_EQ(shown, json::parse(R"({
        "a": {"type": "float", "value": "NaN"},
        "b": {"type": "float", "value": "Infinity"},
        "c": {"type": "float", "value": "-Infinity"},
        "d": {"type": "double", "value": "-Infinity"},
        "e": {"type": "float", "value": 1.5}
    })"));
}

TEST_F(ProgressFileToolTest, WriteChangesTheGivenKeysAndKeepsTheOthers) {
    std::string file = File("saveddata_dictionary_KM.gd");
    ASSERT_EQ(RunTool({"write", file, "high_score=float:1200", "total_medal=float:12",
                       "level_unlock_index=int:30"})
                  .status,
              0);
    // total_medal exists already and keeps its place with a new value; bonus is new and goes to
    // the end. Comparing as ordered_json checks that order too.
    ASSERT_EQ(RunTool({"write", file, "total_medal=float:13", "bonus=int:1"}).status, 0);
    auto shown = nlohmann::ordered_json::parse(RunTool({"show", file}).out);
    EXPECT_EQ(shown, nlohmann::ordered_json::parse(R"({
        "high_score": {"type": "float", "value": 1200},
        "total_medal": {"type": "float", "value": 13},
        "level_unlock_index": {"type": "int", "value": 30},
        "bonus": {"type": "int", "value": 1}
    })"));

    // Through a link: the link stays and the file it points at is the one changed.
    fs::create_symlink("saveddata_dictionary_KM.gd", File("link.gd"));
    // The link's target is a bare file name, which resolves against the folder holding the link,
    // not the working directory.
    ASSERT_EQ(RunTool({"write", File("link.gd"), "bonus=int:2"}).status, 0);
    // symlink_status looks at the link itself; status would follow it and report a regular file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(File("link.gd"))));
    EXPECT_EQ(Shown(file)["bonus"]["value"], 2);
    // A key not named in the command survives, so write also read the old content through the
    // link.
    EXPECT_EQ(Shown(file)["level_unlock_index"]["value"], 30);
}

// A file write cannot read as a progress table is left as it is, unless --force; a file the
// user may not write (or marked read-only) is refused even then.
TEST_F(ProgressFileToolTest, WriteRefusesFilesItCannotDecodeOrMayNotWrite) {
    auto list = nrbf_fixture::LoadFixture("list_library.txt");
    ASSERT_TRUE(list);
    struct Case {
        const char* name;
        std::string content;  // empty: a read-only progress file
        const char* reason;
        bool forceReplaces;
    };
    // The first reason stops at "(byte", so the test requires that a position is reported without
    // fixing which one.
    const Case cases[] = {
        {"saveddamaged.gd", std::string("\0\1\0\0\0", 5), "is not a progress file (byte", true},
        {"savedlevels.gd", Text(*list), "the root object is a list", true},
        {"savedreadonly.gd", "", "it is read-only", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = File(c.name);
        std::string before = c.content;
        // The read-only case needs a valid file first, and permissions can be taken away only
        // after that write. TearDown can still delete it, since on POSIX removal depends on the
        // folder's permissions.
        if (before.empty()) {
            ASSERT_EQ(RunTool({"write", file, "level_unlock_index=int:30"}).status, 0);
            before = Text(*platform::ReadFileBytes(file));
            fs::permissions(file,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        } else {
            ASSERT_TRUE(platform::WriteFileAtomic(file, before));
        }
        Outcome refused = RunTool({"write", file, "level_unlock_index=int:2"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
        EXPECT_EQ(Text(*platform::ReadFileBytes(file)), before);

        // With --force the old content is dropped, not merged: the result holds just the one key
        // given here.
        Outcome forced = RunTool({"write", "--force", file, "level_unlock_index=int:2"});
        EXPECT_EQ(forced.status, c.forceReplaces ? 0 : 1) << forced.err;
        if (c.forceReplaces) {
            EXPECT_EQ(Shown(file),
                      json::parse(R"({"level_unlock_index": {"type": "int", "value": 2}})"));
        } else {
            EXPECT_EQ(Text(*platform::ReadFileBytes(file)), before);
        }
    }
    Outcome folder = RunTool({"write", folder_.string(), "a=int:1"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("it is a folder"), std::string::npos) << folder.err;
}
