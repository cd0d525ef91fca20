// What the server accepts before anything reaches its storage: ids, names (invisible and
// direction-changing characters among them) and listening addresses.

#include <string>

#include <gtest/gtest.h>

#include "server/game_server.h"
#include "server/record_rules.h"

namespace {

// The edges of the range are what matter: 64 characters pass, while 65 and none at all fail.
// Printable here leaves out the space, so "a b" is refused.
TEST(ServerRules, IdsAreOneToSixtyFourPrintableCharacters) {
    EXPECT_TRUE(IsValidSocialId(std::string(64, 'a')));
    EXPECT_TRUE(IsValidSocialId("1c9f0e4b-2d7a"));
    EXPECT_FALSE(IsValidSocialId(std::string(65, 'a')));
    EXPECT_FALSE(IsValidSocialId(""));
    EXPECT_FALSE(IsValidSocialId("a b"));
    // The two escaped bytes are the UTF-8 form of é. Ids stay within ASCII, although names may
    // hold letters of other scripts.
    EXPECT_FALSE(IsValidSocialId("caf\xc3\xa9"));
}

// Two separate rules meet here. A name made up only of blanks or invisible characters is refused,
// yet a zero-width space or joiner beside visible letters passes. A direction control is refused
// wherever it stands, even with letters around it.
TEST(ServerRules, NamesShowSomethingAndNeverTurnTheTextAroundThem) {
    struct Case {
        const char* name;
        bool valid;
        const char* what;
    } cases[] = {
        {"Dara", true, "Latin"},
        {"ដារ៉ា", true, "Khmer"},
        {"ដារ៉ា\u200bសុខ", true, "Khmer words parted by a zero-width space"},
        {"שלום", true, "Hebrew letters run right to left inside the name only"},
        {"مریم", true, "Arabic letters"},
        {"a\u200db", true, "a joiner between letters"},
        {"\u202e", false, "only a right-to-left override"},
        {"\u200b", false, "only a zero-width space"},
        {"\ufeff", false, "only a byte order mark"},
        {"\u200b\u200c\u200d\u2060\ufeff", false, "only invisible characters"},
        {" \u200b ", false, "white space and invisible characters"},
        {"\u2800", false, "a blank Braille pattern"},
        {"\u3164\u3164", false, "Hangul fillers"},
        {"\U000e0041", false, "a tag character"},
        {"evil\u202egpj.exe", false, "an override inside a name"},
        {"a\u202ab", false, "a left-to-right embedding"},
        {"a\u202bb", false, "a right-to-left embedding"},
        {"a\u202cb", false, "a pop of an embedding"},
        {"a\u202db", false, "a left-to-right override"},
        {"a\u2066b", false, "a left-to-right isolate"},
        {"a\u2067b", false, "a right-to-left isolate"},
        {"a\u2068b", false, "a first-strong isolate"},
        {"a\u2069b", false, "a pop of an isolate"},
        {"a\u200e", false, "a left-to-right mark"},
        {"a\u200f", false, "a right-to-left mark"},
        {"a\u061c", false, "an Arabic letter mark"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a reason left by an earlier refusal cannot satisfy the
        // check that this one gave its own.
        std::string why;
        EXPECT_EQ(IsValidName(c.name, &why), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
}

// A colon must part host and port, and the port is plain digits from 0 to 65535: 65535 passes and
// 65536 fails. Signs, trailing letters and an empty port are refused too.
TEST(ServerRules, ListenAddresses) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        int port;
    } cases[] = {
        {":8470", true, "127.0.0.1", 8470},  // no host: loopback, never every interface
        {"127.0.0.1:80", true, "127.0.0.1", 80},
        {"0.0.0.0:8470", true, "0.0.0.0", 8470},
        {"localhost:1", true, "localhost", 1},
        {"[::1]:8470", true, "::1", 8470},
        {"[::]:0", true, "::", 0},
        {":65535", true, "127.0.0.1", 65535},
        {":65536", false, "", 0},
        {":", false, "", 0},
        {"8470", false, "", 0},
        {"::1:8470", false, "", 0},  // v6 without brackets
        {"[::1]8470", false, "", 0},
        {"[::1]:", false, "", 0},
        {"[::1", false, "", 0},
        {"host:-1", false, "", 0},
        {"host:+80", false, "", 0},
        {"host:123456", false, "", 0},
        {"host:80x", false, "", 0},
    };
    for (const Case& c : cases) {
        // Neither start value occurs in the table, so an accepted address passes only if the
        // parser wrote both outputs.
        std::string host = "unset";
        int port = -7;
        EXPECT_EQ(ParseListenAddress(c.text, &host, &port), c.valid) << c.text;
        // For refused addresses the table's host and port are only fillers; what the parser leaves
        // in the outputs is not checked.
        if (!c.valid) continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

}  // namespace
