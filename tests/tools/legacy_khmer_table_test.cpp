// The Limon character table compiled into the converter is generated from the TSV of
// tools/data/.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/file_io.h"
#include "tools/legacy_khmer_table_gen.h"

using Velunor::Tools::GenerateLegacyKhmerTable;

namespace {

TEST(LegacyKhmerTableTest, TheCompiledTableIsUpToDateWithTheTsv) {
    auto tsv =
        platform::ReadFileText(std::string(VELUNOR_SOURCE_DATA_DIR) + "/legacy-khmer-map.tsv");
    ASSERT_TRUE(tsv) << "cannot read legacy-khmer-map.tsv";
    // Two steps up from the fixture folder reach the source root, so the macro must hold a path
    // without a trailing slash: parent_path() of "a/b/" is only "a/b".
    const std::filesystem::path source =
        std::filesystem::path(VELUNOR_FIXTURE_DIR).parent_path().parent_path();
    auto compiled =
        platform::ReadFileText((source / "platform/text/legacy_khmer_table.inc").string());
    ASSERT_TRUE(compiled);
    std::string error;
    auto generated = GenerateLegacyKhmerTable(*tsv, &error);
    ASSERT_TRUE(generated) << error;
    // The whole text is compared, so a hand edit to the .inc file, even in a comment or in
    // spacing, fails here just as a changed TSV row does.
    EXPECT_EQ(*generated, *compiled) << "rerun `velunor-tools legacytable` from the source folder";
}

TEST(LegacyKhmerTableTest, RowsBecomeSortedEntriesWithTheirVariantFlag) {
    const std::string header =
        "legacy\tlegacy_code_point\tcp1252_byte\tunicode\tunicode_code_points\trole\tnotes\n";
    std::string error;
    // The rows go in with 0xFA ahead of 0x6B, so finding k before ú below shows sorting rather
    // than input order. The CRLF ending and the blank line must not upset the parse.
    auto table =
        GenerateLegacyKhmerTable(header +
                                     "ú\tU+00FA\t0xFA\tុ\tU+17BB\tdependent vowel\tU, deep form\n"
                                     "k\tU+006B\t0x6B\tក\tU+1780\tbase consonant\tKA\r\n"
                                     "\n",
                                 &error);
    ASSERT_TRUE(table) << error;
    auto k = table->find("{0x006B, 1, {0x1780}, LegacyRole::BaseConsonant, false},  // 'k'");
    auto u = table->find("{0x00FA, 1, {0x17BB}, LegacyRole::DependentVowel, true},  // 'ú'");
    // Both finds are checked first because npos is the largest size_t: a missing ú entry would
    // otherwise still pass k < u.
    ASSERT_NE(k, std::string::npos);
    ASSERT_NE(u, std::string::npos);
    EXPECT_LT(k, u);

    struct Bad {
        std::string tsv;
        std::string reason;
    };
    for (const Bad& bad : std::vector<Bad>{
             {"", "line 1: no header row"},
             {"legacy\trole\n", "line 1: the header must name"},
             {header + "k\tU+6B\t0x6B\tក\tU+1780\tbase consonant\t\n",
              "line 2: bad legacy code point"},
             {header + "k\tU+006B\t0x6B\tក\tU+17G0\tbase consonant\t\n",
              "line 2: bad Unicode code point"},
             {header + "k\tU+006B\t0x6B\tក\tU+1780\tletter\t\n", "line 2: unknown role \"letter\""},
             {header + "k\tU+006B\n", "line 2: too few columns"},
             {header, "no rows"},
         }) {
        // Cleared so that a message left by the previous case cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(GenerateLegacyKhmerTable(bad.tsv, &error));
        EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
    }
}

}  // namespace
