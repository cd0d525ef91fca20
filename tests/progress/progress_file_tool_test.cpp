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

Outcome RunTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = ProgressFileTool::Run(args, out, err);
    return {status, out.str(), err.str()};
}

class ProgressFileToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("velunor-progress-tool-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string File(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

}  // namespace

TEST_F(ProgressFileToolTest, WrittenFileShowsWithTypes) {
    std::string file = File("savedprogress.gd");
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
    EXPECT_EQ(ordered.begin().key(), "high_score");
    EXPECT_EQ((--ordered.end()).key(), "ratio");
}

TEST_F(ProgressFileToolTest, CategoryFileShowsAsArray) {
    auto bytes = nrbf_fixture::LoadFixture("list_library.txt");
    ASSERT_TRUE(bytes);
    std::string file = File("savedlevels.gd");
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
    ASSERT_TRUE(platform::WriteFileAtomic(damaged, std::string("\0\1\0\0\0", 5)));
    const std::vector<std::vector<std::string>> cases = {
        {"show", File("missing.gd")},
        {"show", damaged},
        {"show"},
        {"write", File("x.gd"), "score=float:abc"},
        {"write", File("x.gd"), "score=int:99999999999"},
        {"write", File("x.gd"), "score=short:1"},
        {"write", File("x.gd"), "score"},
        {"write", File("x.gd"), "a=int:1", "a=int:2"},
        {"frobnicate"},
    };
    for (const auto& args : cases) {
        Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_TRUE(o.out.empty());
        ASSERT_FALSE(o.err.empty());
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
    EXPECT_FALSE(fs::exists(File("x.gd")));

    Outcome usage = RunTool({});
    EXPECT_EQ(usage.status, 0);
    EXPECT_NE(usage.out.find("usage:"), std::string::npos);
}
