/*
 * Checks the reader and writer of a binary object stream format, and the Table that holds keyed
 * values in it. Input comes from three sources: annotated text turned into bytes by nrbf_fixture,
 * fixture files in that same text form, and values built in memory by the helpers below. The write
 * tests compare output with bytes spelled out by hand, and the round-trip tests feed the writer's
 * output to the reader and compare the values. The read tests then go through damaged, deeply
 * nested and hugely expanding input, where the reader must return an error with a reason. Failures
 * print values through the PrintTo overloads, which gtest finds because they stand in the
 * namespace of the types they print.
 */
#include "platform/store/nrbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/nrbf_fixture.h"

namespace nrbf = platform::nrbf;
using nrbf::Bytes;
using nrbf::List;
using nrbf::ListForm;
using nrbf::Table;
using nrbf::Value;

namespace platform::nrbf {

// Readable failure output: a compact rendering of a value.
void PrintTo(const Value& v, std::ostream* os);

// Hands each entry's value to the Value overload, which calls back here for nested tables. That
// mutual recursion is why the Value overload is declared beforehand.
void PrintTo(const Table& t, std::ostream* os) {
    *os << "{";
    for (const auto& e : t) {
        *os << e.key << ": ";
        PrintTo(e.value, os);
        *os << ", ";
    }
    *os << "}";
}

// As<T>() gives a pointer that is tested before use, so the kinds are tried one after another and
// the matching one prints. A value that matches none of them, such as a null, shows just its kind
// name.
void PrintTo(const Value& v, std::ostream* os) {
    *os << KindName(v.GetKind()) << " ";
    if (auto* b = v.As<bool>()) *os << *b;
    if (auto* i = v.As<std::int32_t>()) *os << *i;
    if (auto* l = v.As<std::int64_t>()) *os << *l;
    if (auto* f = v.As<float>()) *os << *f;
    if (auto* d = v.As<double>()) *os << *d;
    if (auto* s = v.As<std::string>()) *os << '"' << *s << '"';
    if (auto* t = v.As<Table>()) PrintTo(*t, os);
    if (auto* b = v.As<Bytes>()) *os << b->size() << " bytes";
    // An object prints as its class name and its members in table form. The library name is left
    // out, so two objects that differ only there look alike in a failure message.
    if (auto* o = v.As<Object>()) {
        *os << o->className << " ";
        PrintTo(o->members, os);
    }
    // The form is printed as its number, since the enum has no text form here. Two lists with
    // equal items but different forms can thus be told apart in the output.
    if (auto* l = v.As<List>()) {
        *os << static_cast<int>(l->form) << " " << l->elementClass << " [";
        for (const Value& item : l->items) {
            PrintTo(item, os);
            *os << ", ";
        }
        *os << "]";
    }
}

}  // namespace platform::nrbf

namespace {

// Assembles annotated text. EXPECT is used because ASSERT cannot appear in a function that returns
// a value; a malformed token is therefore reported with its position and the caller goes on with
// empty bytes.
Bytes Asm(std::string_view text) {
    std::string error;
    auto bytes = nrbf_fixture::Assemble(text, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(Bytes{});
}

// Same contract as Asm, for a fixture file: a missing or malformed file is a reported failure and
// yields empty bytes. Loops over the bytes must check for that themselves, or they would pass
// without testing anything.
Bytes Fixture(const std::string& name) {
    std::string error;
    auto bytes = nrbf_fixture::LoadFixture(name, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(Bytes{});
}

// The cut-and-flip test loads these first and uses the size of this list to tell them from the
// files it generates.
const std::vector<std::string> FIXTURES = {
    "hashtable_runtime.txt", "repeated_strings.txt",   "system_class_members.txt",
    "list_library.txt",      "list_null_multiple.txt", "grid.txt",
    "byte_array.txt",
};

// The first part of every Hashtable class record the runtime writes, up to the member values.
constexpr std::string_view HASHTABLE_RECORD = R"(
    04 i32 1 str "System.Collections.Hashtable" i32 7
    str "LoadFactor" str "Version" str "Comparer" str "HashCodeProvider"
    str "HashSize" str "Keys" str "Values"
    00 00 03 03 00 05 05
    0b 08 str "System.Collections.IComparer" str "System.Collections.IHashCodeProvider" 08
)";
// Names object 1 as the root, so the texts appended to it give id 1 to the object under test. It
// ends without white space, so what follows must begin with some; otherwise the next token would
// run into the final number.
constexpr std::string_view HEADER = "00 i32 1 i32 -1 i32 1 i32 0";

// The class and library names stay empty for the object and string arrays built here. The generic,
// primitive and class lists pass the name of their element type, and a class from a library passes
// that too.
List MakeList(ListForm form, std::vector<Value> items, std::string elementClass = {},
              std::string elementLibrary = {}) {
    List l;
    l.form = form;
    l.elementClass = std::move(elementClass);
    l.elementLibrary = std::move(elementLibrary);
    l.items = std::move(items);
    return l;
}

// Both members are floats, so Cell(0, 1) holds 0.0f and 1.0f, not integers. Tests also use Cell(0,
// 0).library to get the library name without repeating it.
nrbf::Object Cell(float x, float y) {
    return nrbf::Object{"SerializableVector2",
                        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                        Table{{"x", x}, {"y", y}}};
}

// One table with each value kind and list form the tests rely on. 2^40 does not fit in 32 bits, so
// a narrowed play_time would show; "mixed" has two adjacent nulls, which are written as a run;
// "levels" and "tables" hold tables in two different list forms. A new kind or form belongs here
// too, since the round-trip and truncation tests build on this table.
Table EveryKind() {
    return Table{
        {"high_score", 340.5f},
        {"level_unlock_index", std::int32_t{7}},
        {"play_time", std::int64_t{1} << 40},
        {"ratio", 0.125},
        {"sound_on", true},
        {"music_on", false},
        {"word", "ពាក្យ"},
        {"empty_text", ""},
        {"missing", nullptr},
        {"settings", Table{{"lang", "KM"}, {"inner", Table{{"deep", std::int32_t{-1}}}}}},
        {"photo", Bytes{0, 1, 2, 255}},
        {"levels", MakeList(ListForm::GenericList, {Table{{"a", 1}}, nullptr, Table{}},
                            "System.Collections.Hashtable")},
        {"mixed", MakeList(ListForm::ObjectArray, {1, "two", nullptr, nullptr, 3.0f, Table{}})},
        {"names", MakeList(ListForm::StringArray, {"a", nullptr, "b"})},
        {"scores", MakeList(ListForm::PrimitiveArray, {1.5f, 2.5f}, "System.Single")},
        {"Empty", MakeList(ListForm::ClassArray, {Cell(0, 1), Cell(3, 2), nullptr},
                           "SerializableVector2", Cell(0, 0).library)},
        {"tables",
         MakeList(ListForm::ClassArray, {Table{{"k", 1}}}, "System.Collections.Hashtable")},
        {"cell", Cell(5, 6)},
    };
}

}  // namespace

// Setting an existing key replaces its value, even with one of another type, and leaves it in
// place; a new key goes to the end. Erase tells whether the key was there.
TEST(NrbfTable, SetKeepsPlaceAndEraseReindexes) {
    Table t{{"a", 1}, {"b", 2}, {"c", 3}};
    t.Set("a", "one");
    ASSERT_EQ(t.Size(), 3u);
    EXPECT_EQ(t.Entries()[0].key, "a");
    EXPECT_EQ(*t.Find("a"), Value("one"));
    EXPECT_TRUE(t.Erase("a"));
    EXPECT_FALSE(t.Erase("a"));
    // Erasing "a" moved "c" from position 2 to 1. This lookup would fail if Find still went by the
    // positions from before the erase.
    EXPECT_EQ(*t.Find("c"), Value(3));
    t.Set("d", 4);
    EXPECT_EQ(t.Entries().back().key, "d");
    EXPECT_EQ(t.Find("x"), nullptr);
}

// Pins the whole output byte for byte. Ids run in order of first mention: the root is 1, the Keys
// and Values arrays 2 and 3, the key strings 4 to 6. The boxed numbers carry no id.
TEST(NrbfWrite, ProgressTableMatchesHandAnnotatedBytes) {
    Table progress{{"high_score", 340.0f}, {"total_medal", 12.0f}, {"level_unlock_index", 5}};
    // Length prefixes are written as raw hex instead of with str, so the expectation does not
    // depend on the assembler's own length encoding. For example, 1c is 28, the length of
    // "System.Collections.Hashtable".
    const Bytes expected = Asm(R"(
        00 01 00 00 00  ff ff ff ff  01 00 00 00  00 00 00 00   # header: root 1, -1, v1.0
        04 01 00 00 00                                          # SystemClassWithMembersAndTypes, id 1
        1c "System.Collections.Hashtable"
        07 00 00 00                                             # 7 members
        0a "LoadFactor"  07 "Version"  08 "Comparer"  10 "HashCodeProvider"
        08 "HashSize"  04 "Keys"  06 "Values"
        00 00 03 03 00 05 05                                    # binary types
        0b                                                      # LoadFactor: Single
        08                                                      # Version: Int32
        1c "System.Collections.IComparer"
        24 "System.Collections.IHashCodeProvider"
        08                                                      # HashSize: Int32
        ec 51 38 3f                                             # LoadFactor 0.72f
        04 00 00 00                                             # Version: 3 inserts + 1 growth
        0a 0a                                                   # Comparer, HashCodeProvider: null
        07 00 00 00                                             # HashSize 7
        09 02 00 00 00  09 03 00 00 00                          # Keys -> 2, Values -> 3
        10 02 00 00 00 03 00 00 00                              # ArraySingleObject 2, 3 items
        06 04 00 00 00 0a "high_score"
        06 05 00 00 00 0b "total_medal"
        06 06 00 00 00 12 "level_unlock_index"
        10 03 00 00 00 03 00 00 00                              # ArraySingleObject 3, 3 items
        08 0b 00 00 aa 43                                       # Single 340
        08 0b 00 00 40 41                                       # Single 12
        08 08 05 00 00 00                                       # Int32 5
        0b                                                      # MessageEnd
    )");
    EXPECT_EQ(nrbf::WriteTable(progress), expected);
}

// The nested table is not written inside the values array: the array holds a reference to id 5,
// and the object follows once both outer arrays are done. As a second Hashtable it names object 1
// for its class layout instead of repeating the member names. Its own arrays, 6 and 7, are written
// even though they are empty.
TEST(NrbfWrite, NestedTableIsReferencedAndReusesClassMetadata) {
    const Bytes expected = Asm(std::string(HEADER) + std::string(HASHTABLE_RECORD) + R"(
        f32 0.72 i32 1 0a 0a i32 3 09 i32 2 09 i32 3
        10 i32 2 i32 1 06 i32 4 str "t"
        10 i32 3 i32 1 09 i32 5                  # the nested table follows later
        01 i32 5 i32 1                           # ClassWithId: a Hashtable like object 1
           f32 0.72 i32 0 0a 0a i32 3 09 i32 6 09 i32 7
        10 i32 6 i32 0
        10 i32 7 i32 0
        0b
    )");
    EXPECT_EQ(nrbf::WriteTable(Table{{"t", Table{}}}), expected);
}

// An empty list still has an items array: object 2, of length zero, written after the list record
// that refers to it. Its element class is named there, although there is no item to show it.
TEST(NrbfWrite, EmptyTableListMatchesRuntimeLayout) {
    const Bytes expected = Asm(std::string(HEADER) + R"(
        04 i32 1 str "System.Collections.Generic.List`1[[System.Collections.Hashtable, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]"
        i32 3 str "_items" str "_size" str "_version"
        03 00 00 str "System.Collections.Hashtable[]" 08 08
        09 i32 2 i32 0 i32 0
        07 i32 2 00 i32 1 i32 0 03 str "System.Collections.Hashtable"
        0b
    )");
    EXPECT_EQ(nrbf::WriteTableList({}), expected);
}

// The 28 bytes are a 17-byte header (a type byte and four int32), 10 bytes of array record (type,
// id, length, element type) and the end byte. The sizes include an empty payload and 300, whose
// length needs more than one byte.
TEST(NrbfWrite, ByteArrayIsCountPlus28Bytes) {
    for (std::size_t n : {0u, 1u, 5u, 300u}) {
        Bytes payload(n);
        // 7 is odd, so the products modulo 256 pass through all byte values within 256 steps, and
        // the 300-byte payload contains each of them.
        for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
        Bytes file = nrbf::WriteByteArray(payload);
        EXPECT_EQ(file.size(), n + 28);
        auto back = nrbf::ReadByteArray(file);
        ASSERT_TRUE(back) << back.GetError().Describe();
        EXPECT_EQ(back.Get(), payload);
    }
    // A round trip alone would miss a mistake shared by writer and reader; the fixture gives an
    // independent expectation.
    EXPECT_EQ(nrbf::WriteByteArray(Bytes{0, 0x7f, 0x80, 0xff, 0x2a}), Fixture("byte_array.txt"));
}

// The version counts one for each insert and one for each growth. The table grows when an insert
// finds it already at its limit: 2 entries still fit in 3 buckets, the third forces 7 and gives
// version 3 + 1 = 4. With 100 entries there were five growths, hence 105.
TEST(NrbfWrite, HashtableSizingFollowsTheRuntime) {
    struct Case {
        std::size_t entries;
        int buckets;
        int version;
    };
    // Growth when the count reaches 0.72 x buckets: at 2 (3 -> 7), 5 (-> 17), 12 (-> 37),
    // 26 (-> 89), 64 (-> 197).
    for (Case c : {Case{0, 3, 0}, Case{2, 3, 2}, Case{3, 7, 4}, Case{5, 7, 6}, Case{6, 17, 8},
                   Case{100, 197, 105}}) {
        EXPECT_EQ(nrbf::HashtableBucketCount(c.entries), c.buckets) << c.entries;
        EXPECT_EQ(nrbf::HashtableVersion(c.entries), c.version) << c.entries;
    }
}

TEST(NrbfRoundTrip, TableKeepsKeysTypesAndValues) {
    Table original = EveryKind();
    auto back = nrbf::ReadTable(nrbf::WriteTable(original));
    // ASSERT rather than EXPECT, so a failed read ends the test with its reason before Get is
    // called for a value that does not exist.
    ASSERT_TRUE(back) << back.GetError().Describe();
    EXPECT_EQ(back.Get(), original);
    // Spot-check that equality saw the types, not just numbers.
    EXPECT_TRUE(back.Get().Find("high_score")->As<float>());
    EXPECT_TRUE(back.Get().Find("play_time")->As<std::int64_t>());
    EXPECT_TRUE(back.Get().Find("ratio")->As<double>());
}

TEST(NrbfRoundTrip, TableListAndOtherRoots) {
    // The empty table stands between two filled ones, so dropping it or merging it with a
    // neighbour would change the list.
    std::vector<Table> levels{Table{{"level", 1}, {"score", 2.5f}}, Table{}, EveryKind()};
    auto back = nrbf::ReadTableList(nrbf::WriteTableList(levels));
    ASSERT_TRUE(back) << back.GetError().Describe();
    EXPECT_EQ(back.Get(), levels);

    // The root need not be a table: strings, numbers, objects, byte arrays and lists each stand
    // alone as object 1. Write returns a result that can fail, unlike WriteTable and
    // WriteTableList, whose roots have a fixed shape.
    for (const Value& root :
         {Value("text"), Value(42), Value(2.5), Value(true), Value(std::int64_t{-3}),
          Value(Cell(1, 2)), Value(Bytes{1, 2}), Value(MakeList(ListForm::StringArray, {"x"}))}) {
        auto bytes = nrbf::Write(root);
        ASSERT_TRUE(bytes);
        auto read = nrbf::Read(bytes.Get());
        ASSERT_TRUE(read) << read.GetError().Describe();
        EXPECT_EQ(read.Get(), root) << nrbf::KindName(root.GetKind());
    }
    // A null cannot be the root. The reader takes the same view: a null record at the top level is
    // among the damaged streams below.
    EXPECT_FALSE(nrbf::Write(Value()));
}

// A string array has no way to hold the int 1, so the writer changes the form instead of dropping
// or converting the item. Only the form differs after reading; both items keep their type.
TEST(NrbfRoundTrip, ListItemsThatDoNotFitTheirFormFallBackToObjectArray) {
    Table t{{"odd", MakeList(ListForm::StringArray, {"a", 1})}};
    auto back = nrbf::ReadTable(nrbf::WriteTable(t));
    ASSERT_TRUE(back);
    const List* l = back.Get().Find("odd")->As<List>();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->form, ListForm::ObjectArray);
    EXPECT_EQ(l->items, (std::vector<Value>{"a", 1}));
}

TEST(NrbfRoundTrip, NullRunsUseTheRecordTheirLengthNeeds) {
    // One null is its own record, up to 255 a run with a one-byte count, from 256 on a run with
    // a four-byte count; a run in the middle of an array and one at its end read back alike.
    struct Case {
        std::size_t nulls;
        std::vector<std::uint8_t> record;  // how the run is written
    };
    const Case cases[] = {
        {1, {0x0a}},
        {2, {0x0d, 0x02}},
        {255, {0x0d, 0xff}},
        {256, {0x0e, 0x00, 0x01, 0x00, 0x00}},
        {257, {0x0e, 0x01, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        for (bool atEnd : {false, true}) {
            SCOPED_TRACE(std::to_string(c.nulls) + (atEnd ? " nulls at the end" : " nulls inside"));
            std::vector<Value> items{1};
            // resize adds default-constructed Values, which are nulls. With the leading 1 that
            // makes 1 + c.nulls items.
            items.resize(1 + c.nulls);
            if (!atEnd) items.push_back(2);
            List list = MakeList(ListForm::ObjectArray, items);
            auto bytes = nrbf::Write(Value(list));
            ASSERT_TRUE(bytes);
            // The run follows the first item (a boxed int: 08 08 01 00 00 00).
            const std::vector<std::uint8_t> first{0x08, 0x08, 0x01, 0x00, 0x00, 0x00};
            // The run is searched for together with the item before it, because a short record
            // such as 0a could also occur elsewhere in the file. The search does not show where
            // the run ends; comparing the value read back does.
            std::vector<std::uint8_t> expected = first;
            expected.insert(expected.end(), c.record.begin(), c.record.end());
            EXPECT_NE(std::search(bytes.Get().begin(), bytes.Get().end(), expected.begin(),
                                  expected.end()),
                      bytes.Get().end());
            auto back = nrbf::Read(bytes.Get());
            ASSERT_TRUE(back) << back.GetError().Describe();
            EXPECT_EQ(back.Get(), Value(list));
        }
    }
}

// Kinds 2 and 5 are refused by their kind even though a rank of 1 would make them plain lists. For
// kinds 3 and 4 the lower bound must be consumed but leaves no trace: the result equals that of
// kind 0.
TEST(NrbfRead, OneDimensionalArrayKindsAreReadAndRectangularOnesRefused) {
    // Kinds 0 single, 1 jagged, 2 rectangular and 3, 4, 5 the same with lower bounds, each at
    // rank 1 holding two strings; the kinds with lower bounds carry one (5 here) after the length.
    struct Case {
        int kind;
        const char* reason;  // null: readable
    };
    const Case cases[] = {{0, nullptr},
                          {1, nullptr},
                          {2, "multi-dimensional"},
                          {3, nullptr},
                          {4, nullptr},
                          {5, "multi-dimensional"},
                          {6, "unknown array kind 6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("array kind " + std::to_string(c.kind));
        // The kind is pasted after a "0" to form a two-digit hex token, which works for
        // single-digit kinds. The 01 that opens the last piece marks the elements as strings.
        std::string text = std::string(HEADER) + " 07 i32 1 0" + std::to_string(c.kind) +
                           " i32 1 i32 2" + (c.kind >= 3 ? " i32 5" : "") +
                           R"( 01 06 i32 2 str "a" 06 i32 3 str "b" 0b)";
        auto read = nrbf::Read(Asm(text));
        if (c.reason) {
            ASSERT_FALSE(read);
            EXPECT_NE(read.GetError().reason.find(c.reason), std::string::npos)
                << read.GetError().Describe();
            continue;
        }
        ASSERT_TRUE(read) << read.GetError().Describe();
        EXPECT_EQ(read.Get(), Value(MakeList(ListForm::StringArray, {"a", "b"})));
    }
}

TEST(NrbfRead, PlatformShapedFixturesDecode) {
    // On a failed read this reports the reason and returns an empty table, so the comparison that
    // follows fails too, but the remaining fixtures are still checked.
    auto table = [](const std::string& name) {
        auto t = nrbf::ReadTable(Fixture(name));
        EXPECT_TRUE(t) << name << ": " << (t ? "" : t.GetError().Describe());
        return t ? t.Get() : Table{};
    };
    EXPECT_EQ(table("hashtable_runtime.txt"),
              (Table{{"total_medal", 36.0f},
                     {"settings", Table{{"sound", true}, {"name", "Dara"}}},
                     {"level_unlock_index", 12},
                     {"high_score", 1250.5f}}));
    EXPECT_EQ(table("repeated_strings.txt"), (Table{{"first_word", "ភាសា"},
                                                    {"last_word", "ភាសា"},
                                                    {"language", "KM"},
                                                    {"language_copy", "language"}}));
    EXPECT_EQ(table("system_class_members.txt"), (Table{{"a", 1}, {"b", nullptr}, {"c", 2.5}}));

    // Two entries are looked up instead of comparing the whole table, so this check says nothing
    // about other keys in the fixture.
    Table grid = table("grid.txt");
    EXPECT_EQ(*grid.Find("Rows"), Value(3));
    EXPECT_EQ(*grid.Find("Empty"), Value(MakeList(ListForm::ClassArray, {Cell(0, 1), Cell(3, 2)},
                                                  "SerializableVector2", Cell(0, 0).library)));

    auto list = nrbf::ReadTableList(Fixture("list_library.txt"));
    ASSERT_TRUE(list) << list.GetError().Describe();
    EXPECT_EQ(list.Get(), (std::vector<Table>{Table{{"level", 1}, {"score", 10.0f}},
                                              Table{{"level", 2}, {"score", 0.0f}}}));
    auto nulls = nrbf::ReadTableList(Fixture("list_null_multiple.txt"));
    ASSERT_TRUE(nulls) << nulls.GetError().Describe();
    EXPECT_EQ(nulls.Get(), (std::vector<Table>{Table{{"name", nullptr}}}));

    auto bytes = nrbf::ReadByteArray(Fixture("byte_array.txt"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.Get(), (Bytes{0, 0x7f, 0x80, 0xff, 0x2a}));
}

// These streams are well formed and fail only because the root is not what the caller asked for.
// The last reason must mention the table that was found in place of the bytes.
TEST(NrbfRead, WrongRootShapeIsAnError) {
    EXPECT_FALSE(nrbf::ReadTable(Fixture("byte_array.txt")));
    EXPECT_FALSE(nrbf::ReadTableList(Fixture("hashtable_runtime.txt")));
    auto bytes = nrbf::ReadByteArray(Fixture("grid.txt"));
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.GetError().reason.find("table"), std::string::npos);
}

TEST(NrbfRead, DamagedStreamsGiveReasons) {
    // A Hashtable with one counted entry whose Keys and Values point to objects 2 and 3, which are
    // left undefined. Each case that starts from it supplies those arrays in its own broken way,
    // or leaves one out.
    const std::string table = std::string(HEADER) + std::string(HASHTABLE_RECORD) +
                              "f32 0.72 i32 1 0a 0a i32 3 09 i32 2 09 i32 3\n";
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // a part of the expected reason
    };
    // Each text breaks one rule, and the expected reason shows that this rule was the one that
    // stopped the reader. The huge counts claim 2147483647 items with a few bytes behind them. In
    // the string lengths, ff ff ff ff 07 decodes to the same number, 2^31 - 1, while a last byte
    // of 7f sets bits beyond the 32nd and makes the prefix itself invalid.
    const Case cases[] = {
        {"empty file", "", "ends inside"},
        {"not a stream", "42 i32 1", "not a .NET binary stream"},
        {"wrong version", "00 i32 1 i32 -1 i32 2 i32 0 0b", "version 2.0"},
        {"no end record", std::string(HEADER) + " 06 i32 1 str \"x\"", "end-of-message"},
        {"huge array count", std::string(HEADER) + " 10 i32 1 i32 2147483647 0a 0a", "ends inside"},
        {"huge primitive array", std::string(HEADER) + " 0f i32 1 i32 2147483647 08 00",
         "past the end"},
        {"huge member count", std::string(HEADER) + " 04 i32 1 str \"C\" i32 2147483647",
         "does not fit"},
        {"huge string", std::string(HEADER) + " 06 i32 1 ff ff ff ff 07 41", "past the end"},
        {"bad length prefix", std::string(HEADER) + " 06 i32 1 ff ff ff ff 7f",
         "bad length prefix"},
        {"negative length", std::string(HEADER) + " 10 i32 1 i32 -5 0b", "negative"},
        {"object id 0", std::string(HEADER) + " 06 i32 0 str \"x\" 0b", "id 0"},
        {"id used twice", std::string(HEADER) + " 06 i32 1 str \"x\" 06 i32 1 str \"y\" 0b",
         "used twice"},
        {"unknown record", std::string(HEADER) + " 10 i32 1 i32 1 63 0b",
         "unexpected record type 99"},
        {"null run too long", std::string(HEADER) + " 10 i32 1 i32 2 0d 03 0b", "overruns"},
        {"null run outside array",
         std::string(HEADER) + R"( 04 i32 1 str "C" i32 1 str "m" 02 0d 02 0b)",
         "outside an array"},
        {"missing root", "00 i32 5 i32 -1 i32 1 i32 0 06 i32 1 str \"x\" 0b", "root object 5"},
        {"dangling reference", table + "10 i32 2 i32 0 0b", "never defines"},
        {"key count mismatch", table + "10 i32 2 i32 1 06 i32 4 str \"k\" 10 i32 3 i32 0 0b",
         "1 keys but 0 values"},
        {"duplicate key",
         table + "10 i32 2 i32 2 06 i32 4 str \"k\" 09 i32 4 10 i32 3 i32 2 0a 0a 0b",
         "repeats the key"},
        {"key not a string", table + "10 i32 2 i32 1 08 08 i32 1 10 i32 3 i32 1 0a 0b",
         "not a string"},
        {"table contains itself",
         table + "10 i32 2 i32 1 06 i32 4 str \"k\" 10 i32 3 i32 1 09 i32 1 0b", "contains itself"},
        {"metadata not seen", std::string(HEADER) + " 01 i32 1 i32 7 0b", "has not appeared"},
        {"library not declared", std::string(HEADER) + " 05 i32 1 str \"C\" i32 0 i32 9 0b",
         "library 9"},
        {"multi-dimensional", std::string(HEADER) + " 07 i32 1 02 i32 2 i32 1 i32 1 02 0b",
         "multi-dimensional"},
        {"top-level null", std::string(HEADER) + " 0a 0b", "top level"},
        {"bad primitive type", std::string(HEADER) + " 0f i32 1 i32 1 04 00 0b",
         "primitive type 4"},
        {"list size beyond slots",
         std::string(HEADER) + R"( 04 i32 1 str "System.Collections.Generic.List`1[[X]]" i32 2
             str "_items" str "_size" 05 00 08 09 i32 2 i32 3 10 i32 2 i32 1 0a 0b)",
         "exceeds its 1 slots"},
    };
    for (const Case& c : cases) {
        auto result = nrbf::Read(Asm(c.text));
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.GetError().reason.find(c.reason), std::string::npos)
            << c.name << ": " << result.GetError().Describe();
        // Reasons must stay on one line, whatever text the file contains.
        EXPECT_EQ(result.GetError().reason.find('\n'), std::string::npos) << c.name;
    }
}

TEST(NrbfRead, NestingAndExpansionAreBounded) {
    // 200 structs each written inside the previous one.
    std::string deep(HEADER);
    // Type 02 lets the single member hold any object, so the next class record is read as its
    // value, one level further down.
    for (int i = 1; i <= 200; ++i)
        deep += " 04 i32 " + std::to_string(i) + " str \"C\" i32 1 str \"m\" 02";
    // The innermost member has no value, so this stream is broken at the bottom as well. Getting
    // "nested" as the reason proves the depth limit stops the reader before it arrives there.
    deep += " 0b";
    auto tooDeep = nrbf::Read(Asm(deep));
    ASSERT_FALSE(tooDeep);
    EXPECT_NE(tooDeep.GetError().reason.find("nested"), std::string::npos);

    // Arrays referencing the next one twice: 40 levels would expand to 2^40 values.
    std::string doubling(HEADER);
    // There is no cycle here, so a check for objects containing themselves does not help. Each
    // array adds 19 bytes to the file but doubles the number of values, so the limit must count
    // expanded values and not records.
    for (int i = 1; i <= 40; ++i)
        doubling += " 10 i32 " + std::to_string(i) + " i32 2 09 i32 " + std::to_string(i + 1) +
                    " 09 i32 " + std::to_string(i + 1);
    // Array 41 is empty and ends the chain, so no reference is left dangling.
    doubling += " 10 i32 41 i32 0 0b";
    auto expanded = nrbf::Read(Asm(doubling));
    ASSERT_FALSE(expanded);
    EXPECT_NE(expanded.GetError().reason.find("expands"), std::string::npos);

    // Two billion nulls in a few bytes.
    auto nulls =
        nrbf::Read(Asm(std::string(HEADER) + " 10 i32 1 i32 2000000000 0e i32 2000000000 0b"));
    ASSERT_FALSE(nulls);
    EXPECT_NE(nulls.GetError().reason.find("expands"), std::string::npos);
}

// What a file can make the reader take is bounded by its size, whatever it holds: each of
// these quarter-megabyte files would expand to hundreds of megabytes, and none is read. (The
// memory itself is measured by bench_nrbf_bench.)
TEST(NrbfRead, WhatAFileExpandsToIsBoundedByItsSize) {
    constexpr std::size_t SIZE = 256 * 1024;
    auto i32 = [](Bytes& b, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    };
    // Writes the length as a single byte, which is valid for texts under 128 bytes; the names used
    // here have at most four.
    auto str = [](Bytes& b, const std::string& s) {
        b.push_back(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    // An object[] of `count` items made of `item` repeated, after `prefix`.
    auto array = [&](std::int32_t count, const Bytes& prefix, const Bytes& item,
                     std::size_t repeats) {
        Bytes b = {0};
        for (std::int32_t v : {1, -1, 1, 0}) i32(b, v);
        b.push_back(0x10);
        i32(b, 1);
        i32(b, count);
        // The prefix is part of the array's content, not something before it, so the count passed
        // in must include the item it defines.
        b.insert(b.end(), prefix.begin(), prefix.end());
        for (std::size_t i = 0; i < repeats; ++i) b.insert(b.end(), item.begin(), item.end());
        b.push_back(0x0b);
        return b;
    };
    // A class of 200 bool members; its instances reuse it (ClassWithId) in 209 bytes each.
    Bytes wideClass = {0x0c};
    i32(wideClass, 3);
    str(wideClass, "Game");
    // Class record with id 2, belonging to library 3, declared just above. The names are followed
    // by 200 bytes saying "primitive", 200 saying "bool", the library id and the 200 values of
    // this first instance.
    wideClass.push_back(0x05);
    i32(wideClass, 2);
    str(wideClass, "Wide");
    i32(wideClass, 200);
    for (int m = 0; m < 200; ++m) str(wideClass, "m" + std::to_string(m));
    wideClass.insert(wideClass.end(), 200, 0x00);
    wideClass.insert(wideClass.end(), 200, 0x01);
    i32(wideClass, 3);
    wideClass.insert(wideClass.end(), 200, 0x01);
    Bytes instance = {0x01};
    i32(instance, 0);  // ids are patched below
    i32(instance, 2);
    instance.insert(instance.end(), 200, 0x01);
    const std::size_t instances = SIZE / instance.size();
    // The count is 1255: the defining instance and the 1254 that fit into SIZE at 209 bytes each.
    // The end byte that array() adds is removed so that the instances can follow, and is put back
    // after the loop.
    Bytes wide = array(static_cast<std::int32_t>(instances + 1), wideClass, {}, 0);
    wide.pop_back();
    for (std::size_t i = 0; i < instances; ++i) {
        Bytes one = instance;
        // Writes the id into bytes 1 to 4, after the record type. Ids start at 10 to stay clear of
        // 1 to 3, which the array, the class and the library use; a repeated id would be refused
        // for that reason instead.
        for (int k = 0; k < 4; ++k) one[1 + k] = static_cast<std::uint8_t>((10 + i) >> (8 * k));
        wide.insert(wide.end(), one.begin(), one.end());
    }
    wide.push_back(0x0b);
    // One 64 KB string and references to it.
    Bytes bigString = {0x06};
    i32(bigString, 2);
    bigString.insert(bigString.end(), {0x80, 0x80, 0x04});  // 65536 as a 7-bit encoded length
    bigString.insert(bigString.end(), 65536, 'x');
    Bytes reference = {0x09};
    i32(reference, 2);

    struct Case {
        const char* name;
        Bytes file;
    };
    // Each array count matches the items supplied, so a wrong count cannot be what stops the
    // reader. The runs amount to 131072 x 255, about 33 million nulls, and the 52428 references to
    // 65536 characters would come to some 3.4 GB if each were copied.
    const Case cases[] = {
        {"single nulls", array(SIZE, {}, {0x0a}, SIZE)},
        {"runs of 255 nulls", array(255 * (SIZE / 2), {}, {0x0d, 0xff}, SIZE / 2)},
        {"reused wide class", wide},
        {"references to one string", array(SIZE / 5 + 1, bigString, reference, SIZE / 5)},
    };
    for (const Case& c : cases) {
        auto r = nrbf::Read(c.file);
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.GetError().reason.find("expands"), std::string::npos)
            << c.name << ": " << r.GetError().Describe();
    }

    // The game's own shapes read well beyond their everyday sizes: a category file of 400
    // grid tables with 20 cells each (195 KB), a table of 5000 keys.
    std::vector<Table> grids;
    // Guards the limit from the other side: tightening it too far would reject these. y holds the
    // level number, so cells that ended up in another grid would make the comparison fail.
    for (int level = 0; level < 400; ++level) {
        List cells;
        cells.form = ListForm::ClassArray;
        cells.elementClass = "SerializableVector2";
        cells.elementLibrary =
            "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
        for (int c = 0; c < 20; ++c)
            cells.items.push_back(nrbf::Object{"SerializableVector2", cells.elementLibrary,
                                               Table{{"x", float(c)}, {"y", float(level)}}});
        grids.push_back(Table{{"Rows", 5}, {"Columns", 6}, {"Empty", cells}});
    }
    auto gridFile = nrbf::WriteTableList(grids);
    auto readGrids = nrbf::ReadTableList(gridFile);
    ASSERT_TRUE(readGrids) << gridFile.size() << " bytes: " << readGrids.GetError().Describe();
    EXPECT_EQ(readGrids.Get(), grids);
    Table keys;
    for (int k = 0; k < 5000; ++k) keys.Set("level_" + std::to_string(k), float(k));
    EXPECT_TRUE(nrbf::ReadTable(nrbf::WriteTable(keys)));
}

// Every cut and a spread of byte flips of every fixture: errors, never crashes or hangs (the
// sanitizers watch the memory side).
TEST(NrbfRead, TruncatedAndFlippedFilesNeverCrash) {
    std::vector<Bytes> files;
    for (const auto& name : FIXTURES) files.push_back(Fixture(name));
    files.push_back(nrbf::WriteTable(EveryKind()));
    files.push_back(nrbf::WriteTableList({EveryKind(), Table{{"a", 1}}}));
    for (std::size_t f = 0; f < files.size(); ++f) {
        const Bytes& file = files[f];
        // A fixture that failed to load is empty, and the loops below would then pass without
        // reading anything.
        ASSERT_FALSE(file.empty());
        // Runs from the empty file up to one byte short. Each such part lacks at least the last
        // byte, so reading must fail, and the reported offset may not lie beyond the bytes that
        // were there.
        for (std::size_t cut = 0; cut < file.size(); ++cut) {
            Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            auto r = nrbf::Read(part);
            ASSERT_FALSE(r) << "cut at " << cut;
            EXPECT_FALSE(r.GetError().reason.empty());
            EXPECT_LE(r.GetError().offset, cut);
        }
        // The fixtures were added first, so the index alone tells them from the two generated
        // files. Flipping costs four reads of the whole file for each byte.
        if (f >= FIXTURES.size()) continue;  // flips only for the hand-made fixtures
        for (std::size_t at = 0; at < file.size(); ++at) {
            for (std::uint8_t mask : {0x01, 0x10, 0x80, 0xff}) {
                Bytes flipped = file;
                flipped[at] ^= mask;
                auto r = nrbf::Read(flipped);
                // A flipped file may still read well, for instance when the changed byte lies
                // inside a number. So success is accepted, and a failure must come with a reason.
                if (!r) {
                    EXPECT_FALSE(r.GetError().reason.empty());
                }
            }
        }
    }
}
