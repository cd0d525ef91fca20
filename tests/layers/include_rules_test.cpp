/*
 * Tests the layer rules on the real source tree and on small made-up ones. The fixture tests write
 * a few files, pass a table to CheckWith and compare the described violations as text, which pins
 * file, line, wording and order at once. The table tests call ParseTable directly and need no
 * files.
 */
#include "layers/include_rules.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which ParseTable refuses because it lists no
// layer.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Described(const std::vector<layers::Violation>& found) {
    std::vector<std::string> out;
    for (const auto& v : found) out.push_back(layers::Describe(v));
    return out;
}

TEST(LayerRules, TheSourceTreeKeepsItsLayers) {
    const fs::path root = VELUNOR_SOURCE_ROOT;
    std::string error;
    auto table = layers::ParseTable(ReadFile(root / "layers.txt"), &error);
    // Has to be an ASSERT: the lines below dereference the table.
    ASSERT_TRUE(table) << error;
    // Every folder the build makes a library of is a layer, so none escapes the check.
    for (const char* folder : {"platform/text",
                               "platform/engine",
                               "platform/store",
                               "platform/image",
                               "platform/net",
                               "platform/services",
                               "platform/ui",
                               "platform/headless",
                               "platform/desktop",
                               "core",
                               "progress",
                               "progress/records",
                               "online",
                               "ads",
                               "round",
                               "screens",
                               "scenes",
                               "bot",
                               "tools",
                               "app",
                               "server"})
        EXPECT_EQ(layers::LayerOf(*table, std::string(folder) + "/any.cpp"), folder);
    // Both "platform/engine" and "platform/engine/debug" hold this path; the longer name wins.
    EXPECT_EQ(layers::LayerOf(*table, "platform/engine/debug.cpp"), "platform/engine/debug");
    // Layers match from the start of the path, so a "core" folder below "tests" is not the core
    // layer.
    EXPECT_EQ(layers::LayerOf(*table, "tests/core/app_context_test.cpp"), "");

    // Gathered into one string so that a failure shows all violations together.
    std::string report;
    for (const auto& line : Described(layers::Check(*table, root))) report += line + "\n";
    EXPECT_EQ(report, "") << "layers.txt says who may include whom";
}

// A tree of its own, written into a temporary folder for the test.
class LayerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process share the path in turn.
        root_ = fs::temp_directory_path() / ("velunor-layers-" + std::to_string(::getpid()));
        // Clears what a run that never reached TearDown may have left; a missing folder is no
        // error. The folder itself is made by the first Write.
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Check reads it.
        std::ofstream(root_ / path) << text;
    }
    std::vector<std::string> CheckWith(const std::string& tableText) {
        std::string error;
        auto table = layers::ParseTable(tableText, &error);
        // ASSERT_TRUE does not compile in a function that returns a value, so a refused table is
        // recorded as a failure and the next line returns an empty list instead of dereferencing
        // it.
        EXPECT_TRUE(table) << error;
        return table ? Described(layers::Check(*table, root_)) : std::vector<std::string>{};
    }

    fs::path root_;
};

// Two branches over a common bottom: mid reaches base and base/log, side reaches only base/log,
// and neither reaches the other. The top layer reaches everything, and the last line lets one file
// of mid cross over to side.
constexpr const char* TABLE =
    "base/log:          # the bottom\n"
    "base: base/log\n"
    "mid: base          # builds on base\n"
    "side: base/log\n"
    "top: mid side\n"
    "mid/odd.cpp -> side  # an exception\n";

TEST_F(LayerFixture, DownwardAndTransitiveIncludesPass) {
    Write("base/a.h", "#pragma once\n#include \"base/b.h\"\n");
    Write("base/b.h", "#pragma once\n#include \"base/log.h\"\n");
    Write("mid/m.cpp", "#include \"mid/m.h\"\n#include \"base/a.h\"\n");
    // The top layer lists only mid and side; base comes through mid.
    Write("top/t.cpp", "#include \"base/a.h\"\n#include \"side/s.h\"\n#include <vector>\n");
    // Needed even though the test is about clean trees: without this include the table's exception
    // would be reported as unused. The header side/s.h is never written, since only the include's
    // path is looked at.
    Write("mid/odd.cpp", "#include \"side/s.h\"\n");
    Write("tests/x.cpp", "#include \"top/t.h\"\n");  // no layer: anything goes
    EXPECT_EQ(CheckWith(TABLE), std::vector<std::string>{});
}

TEST_F(LayerFixture, ReportsEveryEdgeTheTableDoesNotAllow) {
    Write("base/a.h", "#pragma once\n\n  #  include \"mid/m.h\"  // up\n");
    Write("base/log.cpp", "#include \"base/a.h\"\n");  // the log is below base
    Write("mid/m.cpp", "#include \"mid/m.h\"\n#include \"side/s.h\"\n");
    // The exception covers side but not top, so only the second include is reported. The message
    // lists mid's normal reach, without the exception.
    Write("mid/odd.cpp", "#include \"side/s.h\"\n#include \"top/t.h\"\n");
    // An include inside "#if 0" still counts, because the check does not evaluate conditions.
    Write("side/s.cpp", "#if 0\n#include \"elsewhere/e.h\"\n#endif\n");
    EXPECT_EQ(
        CheckWith(TABLE),
        (std::vector<std::string>{
            "base/a.h:3: #include \"mid/m.h\": base may not include mid (it may include: base, "
            "base/log)",
            "base/log.cpp:1: #include \"base/a.h\": base/log may not include base (it may "
            "include: base/log)",
            "mid/m.cpp:2: #include \"side/s.h\": mid may not include side (it may include: base, "
            "base/log, mid)",
            "mid/odd.cpp:2: #include \"top/t.h\": mid may not include top (it may include: "
            "base, base/log, mid)",
            "side/s.cpp:2: #include \"elsewhere/e.h\": it names no layer of layers.txt (includes "
            "are written from the top of the tree)",
        }));
}

TEST_F(LayerFixture, AnExceptionNoIncludeNeedsIsReported) {
    Write("mid/odd.cpp", "#include \"base/a.h\"\n");
    EXPECT_EQ(CheckWith(TABLE),
              std::vector<std::string>{
                  "mid/odd.cpp: its exception in layers.txt is not needed any more: remove it"});
}

TEST(LayerTable, RefusesWhatItCannotRead) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The first two cases show why no cycle can be written: closing one takes either a second line
    // for an earlier layer or a name not yet listed. In "@ = low" the empty name is refused before
    // the unknown member is looked at.
    const Case cases[] = {
        {"low:\nhigh: low\nlow: high\n", "layers.txt:3: low is listed twice"},
        {"high: low\nlow:\n",
         "layers.txt:1: \"low\" is not a layer listed above (the table goes bottom up)"},
        {"low:\n@g = low missing\n", "layers.txt:2: \"missing\" is not a layer listed above"},
        {"low:\nhigh: @nothing\n",
         "layers.txt:2: \"@nothing\" is not a layer listed above (the table goes bottom up)"},
        {"low:\nlow/x.cpp -> high\n", "layers.txt:2: \"high\" is not a layer listed above"},
        {"low high:\n", "layers.txt:1: a layer reads \"layer: layers it may include...\""},
        {"just words\n", "layers.txt:1: a layer reads \"layer: layers it may include...\""},
        {"@ = low\n", "layers.txt:1: a group reads \"@name = layers...\""},
        {"# only a comment\n\n", "layers.txt:2: no layer is listed"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the comparison.
        std::string error;
        EXPECT_FALSE(layers::ParseTable(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(LayerTable, GroupsAndTransitiveReach) {
    std::string error;
    auto table = layers::ParseTable(
        "a:\nb: a\nc:\n@low = b c\nd: @low   # comment\ne: d\nd/x.cpp -> e\n", &error);
    ASSERT_TRUE(table) << error;
    // Traced: b is {a, b} and c is {c}; d takes both through @low and adds itself; e takes d's
    // four and adds itself.
    EXPECT_EQ(table->allowed.at("e"), (std::set<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(table->allowed.at("c"), (std::set<std::string>{"c"}));
    // Naming e in the exception brings in e's whole reach, not just e.
    EXPECT_EQ(table->exceptions.at("d/x.cpp"), (std::set<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(layers::LayerOf(*table, "d/x.cpp"), "d");
    // The name "d" is a prefix of "dd/x.cpp", but the next character is neither "/" nor ".", so it
    // does not match.
    EXPECT_EQ(layers::LayerOf(*table, "dd/x.cpp"), "");
}

}  // namespace
