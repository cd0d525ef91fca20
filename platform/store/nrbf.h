#pragma once
// Reading and writing the binary object streams of the .NET runtime's BinaryFormatter
// ([MS-NRBF]). Players' progress files were first written by that runtime, so ours must be
// byte-compatible with it both ways. Only the shapes progress files use are written: a
// Hashtable of strings to boxed primitives / strings / nested tables, a generic List of
// Hashtables, and a lone byte array. The reader accepts every record a file of those shapes
// can hold, whichever way the runtime chose to write it.
//
// How stream objects map to values:
//   System.Collections.Hashtable        -> Table (keys must be strings)
//   System.Collections.Generic.List`1   -> List (ListForm::GenericList)
//   object[] / string[] / T[] arrays     -> List (ObjectArray / StringArray / PrimitiveArray /
//                                           ClassArray)
//   byte[]                               -> Bytes
//   boxed primitives (System.Int32 ...)  -> the primitive
//   any other class                      -> Object, a generic member map (class name, library)
// Primitive types without a Value of their own are widened when read: Byte, SByte, Int16,
// UInt16 to int32; UInt32 and UInt64 (when it fits) to int64; Char and Decimal to their text;
// DateTime and TimeSpan to their raw 64-bit tick values.
//
// What the writer chooses where the runtime's own choice depends on history:
//   Hashtable: LoadFactor 0.72, HashSize and Version as a new Hashtable() would have them
//     after n inserts (see HashtableBucketCount / HashtableVersion); keys in insertion order
//     (the runtime's order follows its string hash and carries no meaning).
//   List<Hashtable>: as built by Add (slots 4, 8, 16, ... with the spare ones null; _version
//     = the count). It is a system class of the core library ("mscorlib"), like Hashtable, so
//     no BinaryLibrary record is written; classes from other libraries (an Object with a
//     library, e.g. the game's structs) get one before their first use.
//   Structs inside struct arrays and as members are written in place with negative ids, as
//     the runtime writes value types; everything else is referenced and written afterwards.
//
// Damaged or hostile input never crashes the reader: it returns an Error naming the byte
// position and what was wrong. Nesting is limited to MAX_DEPTH levels, and the memory reading
// a file takes is limited to 16 bytes per byte of the file plus 8 MiB, whatever it holds (shared
// references, null runs, class records reused for many members): a file that would need more
// is refused. Every file of the game's own shapes up to 200 KB fits.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform::nrbf {

inline constexpr int MAX_DEPTH = 64;

class Value;
struct TableEntry;

using Bytes = std::vector<std::uint8_t>;

// Key-value pairs in insertion order with unique keys: what the game keeps in a Hashtable.
class Table {
  public:
    Table() = default;
    Table(std::initializer_list<std::pair<std::string, Value>> entries);
    // Defined below TableEntry: clang instantiates the members of the entry vector where the
    // implicit ones would be declared, and TableEntry (which holds a Value) is not complete yet.
    Table(const Table& other);
    Table(Table&& other) noexcept;
    Table& operator=(const Table& other);
    Table& operator=(Table&& other) noexcept;
    ~Table();

    std::size_t Size() const;
    bool Empty() const;
    bool Contains(std::string_view key) const;
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    // Adds the key at the end, or replaces the value of an existing key where it stands.
    void Set(std::string key, Value value);
    bool Erase(std::string_view key);

    const std::vector<TableEntry>& Entries() const { return entries_; }
    std::vector<TableEntry>::const_iterator begin() const;
    std::vector<TableEntry>::const_iterator end() const;

    // Same entries in the same order.
    bool operator==(const Table& other) const;

  private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const;
    };
    std::vector<TableEntry> entries_;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

// How a list is written. The reader records the form it found, so that a file read and
// written again keeps the runtime types its owner expects. Items that do not fit the form
// (say an int in a string[]) make the writer fall back to object[].
enum class ListForm : std::uint8_t {
    GenericList,     // List<Hashtable>: the category files
    ObjectArray,     // object[]
    StringArray,     // string[]
    PrimitiveArray,  // int[], float[], ... (elementClass names the type, e.g. "System.Single")
    ClassArray,      // an array of one class, e.g. SerializableVector2[] or Hashtable[]
};

struct List {
    ListForm form = ListForm::ObjectArray;
    // The element type: the class of a ClassArray or PrimitiveArray, the type argument of a
    // GenericList as read (the writer always writes List<Hashtable>).
    std::string elementClass;
    // The library (assembly) of a ClassArray's element class; empty for the runtime's own.
    std::string elementLibrary;
    std::vector<Value> items;

    bool operator==(const List& other) const;
};

// An instance of a class the codec has no mapping for, kept as its members.
struct Object {
    std::string className;
    std::string library;  // empty for the runtime's own classes
    Table members;

    bool operator==(const Object& other) const;
};

enum class Kind : std::uint8_t {
    Null,
    Bool,
    Int32,
    Int64,
    Float,
    Double,
    String,
    Table,
    List,
    Bytes,
    Object,
};

// A short lower-case name of a kind ("float", "int", "table", ...).
const char* KindName(Kind kind);

class Value {
  public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : data_(v) {}
    Value(std::int32_t v) : data_(v) {}
    Value(std::int64_t v) : data_(v) {}
    Value(float v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(Table v);
    Value(List v);
    Value(Bytes v);
    Value(Object v);

    Kind GetKind() const { return static_cast<Kind>(data_.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }

    // The held value when it is a T, else nullptr.
    template <class T>
    const T* As() const {
        return std::get_if<T>(&data_);
    }
    template <class T>
    T* As() {
        return std::get_if<T>(&data_);
    }

    bool operator==(const Value& other) const;

  private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string,
                 Table, List, Bytes, Object>
        data_;
};

struct TableEntry {
    std::string key;
    Value value;
};

inline Table::Table(const Table& other) = default;
inline Table::Table(Table&& other) noexcept = default;
inline Table& Table::operator=(const Table& other) = default;
inline Table& Table::operator=(Table&& other) noexcept = default;
inline Table::~Table() = default;

inline std::size_t Table::Size() const {
    return entries_.size();
}
inline bool Table::Empty() const {
    return entries_.empty();
}

struct Error {
    std::size_t offset = 0;  // byte position in the file where the fault was found
    std::string reason;

    // "byte 42: <reason>"
    std::string Describe() const;
};

template <class T>
class Result {
  public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool Ok() const { return data_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    // Only when Ok().
    const T& Get() const& { return std::get<0>(data_); }
    T& Get() & { return std::get<0>(data_); }
    T&& Get() && { return std::get<0>(std::move(data_)); }
    // Only when !Ok().
    const Error& GetError() const { return std::get<1>(data_); }

  private:
    std::variant<T, Error> data_;
};

// Readers. Trailing bytes after the end-of-message record are ignored, as the runtime does.
Result<Value> Read(std::span<const std::uint8_t> bytes);
// The root must be a Hashtable.
Result<Table> ReadTable(std::span<const std::uint8_t> bytes);
// The root must be a list or array whose items are all Hashtables.
Result<std::vector<Table>> ReadTableList(std::span<const std::uint8_t> bytes);
// The root must be a byte[].
Result<Bytes> ReadByteArray(std::span<const std::uint8_t> bytes);

// Writers, laid out the way the runtime writes the same objects.
Bytes WriteTable(const Table& table);
Bytes WriteTableList(const std::vector<Table>& tables);
Bytes WriteByteArray(std::span<const std::uint8_t> bytes);
// Any root but null (the runtime cannot write a null root either); boxed primitives are
// written as their System.* class, as the runtime does.
Result<Bytes> Write(const Value& root);

// The Hashtable fields the runtime would write for a table built by `entries` inserts into a
// new Hashtable(): the bucket count and the change counter.
int HashtableBucketCount(std::size_t entries);
int HashtableVersion(std::size_t entries);

}  // namespace platform::nrbf
