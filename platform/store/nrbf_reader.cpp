// The reader of the runtime's binary object streams.

#include "platform/store/nrbf.h"

#include <bit>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <new>

#include "platform/store/nrbf_format.h"

namespace platform::nrbf {

using namespace format;

// ---------------------------------------------------------------------------------------------
// Reader
//
// Two passes. The parser walks the records once, checking every length against what is left
// of the file, and keeps each object as a node whose members and elements are slots: a
// primitive (by its position in the file), a null or run of nulls, a reference by id, or an
// object written in place. The resolver then turns the root node into a Value, following
// references in any direction, with limits on depth, cycles and total size.

namespace {

struct Failure {
    std::size_t offset;
    std::string reason;
};

[[noreturn]] void Fail(std::size_t offset, std::string reason) {
    throw Failure{offset, std::move(reason)};
}

// A piece of file text fit for a one-line message.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    if (text.size() > 40) out += "...";
    return out + "\"";
}

// What reading a file may cost in memory, in bytes: a small multiple of the file's size, with
// a floor for small files. The parser and the resolver charge what they keep (nodes, slots,
// names, values, table entries) before they make it, so a file that would expand beyond
// that (long null runs, shared references, members repeated by reused class records) fails
// instead of taking the memory.
class MemoryBudget {
  public:
    // Files of the game's own shapes take 12 (a progress file) to 55 (a category file of grids
    // with their cells) times their size, so the floor lets every such file up to 200 KB read,
    // far more than the game writes; with vector growth the peak stays under twice the limit.
    static constexpr std::size_t PER_FILE_BYTE = 16;
    static constexpr std::size_t FLOOR = 8 << 20;

    explicit MemoryBudget(std::size_t fileSize) : limit_(PER_FILE_BYTE * fileSize + FLOOR) {}

    void Charge(std::size_t bytes, std::size_t at) {
        if (bytes > limit_ - used_) Refuse(at);
        used_ += bytes;
    }
    // Charges `count` items of `each` bytes, without overflowing on hostile counts.
    void ChargeItems(std::size_t count, std::size_t each, std::size_t at) {
        if (count > (limit_ - used_) / each) Refuse(at);
        used_ += count * each;
    }

  private:
    [[noreturn]] static void Refuse(std::size_t at) {
        Fail(at,
             "the file expands to far more data than its size holds (shared references, "
             "null runs or repeated members)");
    }

    std::size_t limit_;
    std::size_t used_ = 0;
};

// A string's own bytes beyond the string object (short ones live inside it).
std::size_t HeapBytes(std::size_t length) {
    return length < 16 ? 0 : length + 1;
}

// A key or member name in a Table: its entry, and its copy in the table's index.
constexpr std::size_t TABLE_ENTRY_COST =
    sizeof(TableEntry) + sizeof(std::string) + 4 * sizeof(void*);

class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t Pos() const { return pos_; }
    std::size_t Left() const { return data_.size() - pos_; }
    void Need(std::size_t n, std::string_view what) const {
        if (Left() < n) Fail(pos_, "file ends inside " + std::string(what));
    }
    void Skip(std::size_t n, std::string_view what) {
        Need(n, what);
        pos_ += n;
    }
    std::uint8_t U8(std::string_view what) {
        Need(1, what);
        return data_[pos_++];
    }
    std::int32_t I32(std::string_view what) {
        Need(4, what);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return static_cast<std::int32_t>(v);
    }
    // A length-prefixed string: returns where its bytes start and how many there are.
    std::pair<std::size_t, std::size_t> StringSpan(std::string_view what) {
        std::size_t start = pos_;
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = U8(what);
            if (i == 4 && b > 0x07) Fail(start, "bad length prefix of " + std::string(what));
            length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        std::size_t at = pos_;
        if (length > Left())
            Fail(start, std::string(what) + " of " + std::to_string(length) +
                            " bytes runs past the end of the file");
        pos_ += length;
        return {at, length};
    }
    std::string Text(std::string_view what) {
        auto [at, length] = StringSpan(what);
        return std::string(reinterpret_cast<const char*>(data_.data() + at), length);
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

struct MemberType {
    BinaryType bin = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::string className;
    std::string library;
};

struct ClassMeta {
    std::string name;
    std::string library;
    bool hasTypes = false;
    std::vector<std::string> names;
    std::vector<MemberType> types;
};

enum class SlotKind : std::uint8_t { Primitive, Null, NullRun, Reference, Inline };

struct Slot {
    SlotKind kind = SlotKind::Null;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::int32_t number = 0;  // NullRun: how many; Reference: the object id
    std::size_t where = 0;    // Primitive: the value's position; Inline: the node; else the record
};

enum class NodeKind : std::uint8_t { String, Class, Array, PrimitiveArray };

// Kept small: a file may hold one node for every six of its bytes.
struct Node {
    NodeKind kind = NodeKind::String;
    ListForm form = ListForm::ObjectArray;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::int32_t id = 0;
    std::size_t offset = 0;   // where its record starts
    std::size_t dataPos = 0;  // String: its text; PrimitiveArray: its values
    std::size_t length = 0;   // String: bytes of text; arrays: items
    // Class: its ClassMeta; ClassArray: its element class (ArrayClass) + 1, or 0.
    std::size_t meta = 0;
    std::vector<Slot> slots;
};

// The element class of a class array.
struct ArrayClass {
    std::string name;
    std::string library;
};

bool IsPrimitiveType(std::uint8_t b) {
    return b >= 1 && b <= 16 && b != 4;
}

std::size_t FixedWidth(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        default:
            return 0;  // Char (UTF-8) and Decimal (text) vary
    }
}

std::size_t Utf8Length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Members whose type a record without type information leaves to the reader's knowledge of
// the class: the runtime writes them as bare values.
std::optional<PrimitiveType> KnownPrimitiveMember(std::string_view className,
                                                  std::string_view member) {
    if (className == HASHTABLE_CLASS) {
        if (member == "LoadFactor") return PrimitiveType::Single;
        if (member == "Version" || member == "HashSize") return PrimitiveType::Int32;
    } else if (className.starts_with(GENERIC_LIST_PREFIX)) {
        if (member == "_size" || member == "_version") return PrimitiveType::Int32;
    } else if (member == "m_value") {
        return PrimitiveByName(className);
    }
    return std::nullopt;
}

class Parser {
  public:
    Parser(std::span<const std::uint8_t> data, MemoryBudget& budget)
        : cur_(data), budget_(budget) {}

    // Parses the whole stream; returns the root object's id.
    std::int32_t Run();

    const std::vector<Node>& Nodes() const { return nodes_; }
    const std::vector<ClassMeta>& Metas() const { return metas_; }
    const std::vector<ArrayClass>& ArrayClasses() const { return arrayClasses_; }
    std::optional<std::size_t> NodeOf(std::int32_t id) const {
        auto it = byId_.find(id);
        if (it == byId_.end()) return std::nullopt;
        return it->second;
    }

  private:
    bool IsObjectRecord(std::uint8_t type) const {
        switch (static_cast<RecordType>(type)) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return true;
            default:
                return false;
        }
    }

    std::size_t AddNode(Node node) {
        if (node.id == 0) Fail(node.offset, "object id 0 is not allowed");
        // The node, and its entry in the id index.
        budget_.Charge(sizeof(Node) + 4 * sizeof(void*), node.offset);
        std::size_t index = nodes_.size();
        if (!byId_.emplace(node.id, index).second)
            Fail(node.offset, "object id " + std::to_string(node.id) + " is used twice");
        nodes_.push_back(std::move(node));
        return index;
    }

    std::int32_t Length(std::string_view what) {
        std::size_t at = cur_.Pos();
        std::int32_t n = cur_.I32(what);
        if (n < 0) Fail(at, "negative " + std::string(what) + " " + std::to_string(n));
        return n;
    }

    PrimitiveType ReadPrimitiveType(std::string_view what) {
        std::size_t at = cur_.Pos();
        std::uint8_t b = cur_.U8(what);
        if (!IsPrimitiveType(b)) Fail(at, "unknown primitive type " + std::to_string(b));
        return static_cast<PrimitiveType>(b);
    }

    void SkipPrimitive(PrimitiveType t) {
        if (std::size_t width = FixedWidth(t)) {
            cur_.Skip(width, "a primitive value");
        } else if (t == PrimitiveType::Char) {
            std::size_t at = cur_.Pos();
            std::size_t n = Utf8Length(cur_.U8("a char"));
            if (n == 0) Fail(at, "a char that is not UTF-8");
            cur_.Skip(n - 1, "a char");
        } else {
            cur_.StringSpan("a decimal");
        }
    }

    std::string LibraryName(std::size_t at, std::int32_t id) const {
        auto it = libraries_.find(id);
        if (it == libraries_.end())
            Fail(at, "library " + std::to_string(id) + " is used before it is declared");
        return it->second;
    }

    void ReadLibrary(std::size_t at) {
        std::int32_t id = cur_.I32("a library record");
        std::string name = cur_.Text("a library name");
        budget_.Charge(sizeof(std::string) + 4 * sizeof(void*) + HeapBytes(name.size()), at);
        if (!libraries_.emplace(id, std::move(name)).second)
            Fail(at, "library id " + std::to_string(id) + " is declared twice");
    }

    MemberType ReadTypeInfo(BinaryType bin) {
        MemberType t;
        t.bin = bin;
        switch (bin) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                t.primitive = ReadPrimitiveType("a member type");
                break;
            case BinaryType::SystemClass:
                t.className = cur_.Text("a class name");
                break;
            case BinaryType::Class: {
                t.className = cur_.Text("a class name");
                std::size_t at = cur_.Pos();
                t.library = LibraryName(at, cur_.I32("a library id"));
                break;
            }
            default:
                break;
        }
        return t;
    }

    BinaryType ReadBinaryType() {
        std::size_t at = cur_.Pos();
        std::uint8_t b = cur_.U8("member types");
        if (b > 7) Fail(at, "unknown member type " + std::to_string(b));
        return static_cast<BinaryType>(b);
    }

    Slot ParseSlot(int depth, bool inArray);
    std::size_t ParseObject(std::uint8_t type, std::size_t at, int depth);
    std::size_t ParseClass(RecordType type, std::size_t at, int depth);
    std::size_t ParseString(std::size_t at);
    std::size_t ParseSingleArray(RecordType type, std::size_t at, int depth);
    std::size_t ParseBinaryArray(std::size_t at, int depth);
    std::size_t ParsePrimitiveElements(std::size_t at, std::int32_t id, std::int32_t length,
                                       PrimitiveType t);
    std::vector<Slot> ParseElements(std::int32_t length, int depth);

    Cursor cur_;
    MemoryBudget& budget_;
    std::vector<Node> nodes_;
    std::vector<ClassMeta> metas_;
    std::vector<ArrayClass> arrayClasses_;
    std::unordered_map<std::int32_t, std::size_t> byId_;
    std::unordered_map<std::int32_t, std::size_t> metaById_;
    std::unordered_map<std::int32_t, std::string> libraries_;
};

std::int32_t Parser::Run() {
    if (cur_.U8("the stream header") != 0) Fail(0, "not a .NET binary stream (no header record)");
    std::int32_t root = cur_.I32("the stream header");
    cur_.I32("the stream header");  // header id: -1 from BinaryFormatter, unused here
    std::int32_t major = cur_.I32("the stream header");
    std::int32_t minor = cur_.I32("the stream header");
    if (major != 1 || minor != 0)
        Fail(9,
             "unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
    if (root == 0) Fail(1, "the stream names no root object");
    for (;;) {
        std::size_t at = cur_.Pos();
        std::uint8_t type = cur_.U8("the record list (no end-of-message record)");
        if (type == static_cast<std::uint8_t>(RecordType::MessageEnd)) return root;
        if (type == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
            ReadLibrary(at);
        } else if (IsObjectRecord(type)) {
            ParseObject(type, at, 0);
        } else {
            Fail(at, "record type " + std::to_string(type) + " cannot stand at the top level");
        }
    }
}

Slot Parser::ParseSlot(int depth, bool inArray) {
    for (;;) {
        std::size_t at = cur_.Pos();
        std::uint8_t type = cur_.U8("a member value");
        Slot slot;
        slot.where = at;
        switch (static_cast<RecordType>(type)) {
            case RecordType::BinaryLibrary:
                ReadLibrary(at);
                continue;
            case RecordType::MemberPrimitiveTyped:
                slot.kind = SlotKind::Primitive;
                slot.primitive = ReadPrimitiveType("a typed value");
                slot.where = cur_.Pos();
                SkipPrimitive(slot.primitive);
                return slot;
            case RecordType::MemberReference:
                slot.kind = SlotKind::Reference;
                slot.number = cur_.I32("a reference");
                if (slot.number == 0) Fail(at, "reference to object id 0");
                return slot;
            case RecordType::ObjectNull:
                slot.kind = SlotKind::Null;
                return slot;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple:
                if (!inArray) Fail(at, "a run of nulls outside an array");
                slot.kind = SlotKind::NullRun;
                slot.number = type == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256)
                                  ? cur_.U8("a null run")
                                  : cur_.I32("a null run");
                if (slot.number <= 0)
                    Fail(at, "a run of " + std::to_string(slot.number) + " nulls");
                return slot;
            case RecordType::MessageEnd:
                Fail(at, "the message ends inside an object");
            default:
                if (!IsObjectRecord(type))
                    Fail(at, "unexpected record type " + std::to_string(type));
                slot.kind = SlotKind::Inline;
                slot.where = ParseObject(type, at, depth + 1);
                return slot;
        }
    }
}

std::size_t Parser::ParseObject(std::uint8_t type, std::size_t at, int depth) {
    if (depth > MAX_DEPTH)
        Fail(at, "objects nested more than " + std::to_string(MAX_DEPTH) + " levels deep");
    auto record = static_cast<RecordType>(type);
    switch (record) {
        case RecordType::BinaryObjectString:
            return ParseString(at);
        case RecordType::BinaryArray:
            return ParseBinaryArray(at, depth);
        case RecordType::ArraySinglePrimitive: {
            std::int32_t id = cur_.I32("an array record");
            std::int32_t length = Length("array length");
            PrimitiveType t = ReadPrimitiveType("an array record");
            return ParsePrimitiveElements(at, id, length, t);
        }
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
            return ParseSingleArray(record, at, depth);
        default:
            return ParseClass(record, at, depth);
    }
}

std::size_t Parser::ParseClass(RecordType type, std::size_t at, int depth) {
    std::int32_t id = cur_.I32("a class record");
    std::size_t metaIndex = 0;
    if (type == RecordType::ClassWithId) {
        std::int32_t metaId = cur_.I32("a class record");
        auto it = metaById_.find(metaId);
        if (it == metaById_.end())
            Fail(at, "class record reuses the class of object " + std::to_string(metaId) +
                         ", which has not appeared");
        metaIndex = it->second;
    } else {
        ClassMeta meta;
        meta.name = cur_.Text("a class name");
        budget_.Charge(sizeof(ClassMeta) + 4 * sizeof(void*) + HeapBytes(meta.name.size()), at);
        std::size_t countAt = cur_.Pos();
        std::int32_t count = Length("member count");
        if (static_cast<std::size_t>(count) > cur_.Left())
            Fail(countAt, "member count " + std::to_string(count) + " does not fit the file");
        // No reserving by the declared count: the vectors grow with what is actually there.
        for (std::int32_t i = 0; i < count; ++i) {
            meta.names.push_back(cur_.Text("a member name"));
            budget_.Charge(sizeof(std::string) + HeapBytes(meta.names.back().size()), at);
        }
        meta.hasTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                        type == RecordType::ClassWithMembersAndTypes;
        if (meta.hasTypes) {
            std::vector<BinaryType> bins;
            for (std::int32_t i = 0; i < count; ++i) bins.push_back(ReadBinaryType());
            meta.types.reserve(bins.size());
            for (BinaryType b : bins) {
                meta.types.push_back(ReadTypeInfo(b));
                budget_.Charge(sizeof(MemberType) + HeapBytes(meta.types.back().className.size()) +
                                   HeapBytes(meta.types.back().library.size()),
                               at);
            }
        }
        if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
            std::size_t libAt = cur_.Pos();
            meta.library = LibraryName(libAt, cur_.I32("a library id"));
        }
        metaIndex = metas_.size();
        metas_.push_back(std::move(meta));
        metaById_.emplace(id, metaIndex);
    }

    Node node;
    node.kind = NodeKind::Class;
    node.id = id;
    node.offset = at;
    node.meta = metaIndex;
    std::size_t index = AddNode(std::move(node));

    // Members may hold nested records, which add metadata; index afresh each time.
    std::size_t count = metas_[metaIndex].names.size();
    budget_.ChargeItems(count, sizeof(Slot), at);
    std::vector<Slot> slots;
    slots.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ClassMeta& meta = metas_[metaIndex];
        std::optional<PrimitiveType> primitive;
        if (meta.hasTypes) {
            if (meta.types[i].bin == BinaryType::Primitive) primitive = meta.types[i].primitive;
        } else {
            primitive = KnownPrimitiveMember(meta.name, meta.names[i]);
        }
        if (primitive) {
            Slot slot;
            slot.kind = SlotKind::Primitive;
            slot.primitive = *primitive;
            slot.where = cur_.Pos();
            SkipPrimitive(*primitive);
            slots.push_back(slot);
        } else {
            slots.push_back(ParseSlot(depth, false));
        }
    }
    nodes_[index].slots = std::move(slots);
    return index;
}

std::size_t Parser::ParseString(std::size_t at) {
    Node node;
    node.kind = NodeKind::String;
    node.offset = at;
    node.id = cur_.I32("a string record");
    auto [pos, length] = cur_.StringSpan("a string");
    node.dataPos = pos;
    node.length = length;
    return AddNode(std::move(node));
}

std::vector<Slot> Parser::ParseElements(std::int32_t length, int depth) {
    auto total = static_cast<std::size_t>(length);
    std::vector<Slot> slots;
    std::size_t filled = 0;
    while (filled < total) {
        std::size_t at = cur_.Pos();
        Slot slot = ParseSlot(depth, true);
        if (slot.kind != SlotKind::Null && slot.kind != SlotKind::NullRun) {
            ++filled;
            budget_.Charge(sizeof(Slot), at);
            slots.push_back(slot);
            continue;
        }
        auto run =
            slot.kind == SlotKind::Null ? std::size_t{1} : static_cast<std::size_t>(slot.number);
        if (run > total - filled)
            Fail(at, "a run of " + std::to_string(run) + " nulls overruns an array of " +
                         std::to_string(total));
        filled += run;
        // Nulls next to each other become one run, so that the slots of an array stay few
        // however its nulls are written (filled never exceeds the int32 length).
        if (!slots.empty() &&
            (slots.back().kind == SlotKind::Null || slots.back().kind == SlotKind::NullRun)) {
            Slot& last = slots.back();
            last.number =
                (last.kind == SlotKind::Null ? 1 : last.number) + static_cast<std::int32_t>(run);
            last.kind = SlotKind::NullRun;
            continue;
        }
        budget_.Charge(sizeof(Slot), at);
        slots.push_back(slot);
    }
    return slots;
}

std::size_t Parser::ParseSingleArray(RecordType type, std::size_t at, int depth) {
    Node node;
    node.kind = NodeKind::Array;
    node.offset = at;
    node.id = cur_.I32("an array record");
    std::int32_t length = Length("array length");
    node.length = static_cast<std::size_t>(length);
    node.form =
        type == RecordType::ArraySingleString ? ListForm::StringArray : ListForm::ObjectArray;
    std::size_t index = AddNode(std::move(node));
    std::vector<Slot> slots = ParseElements(length, depth);
    nodes_[index].slots = std::move(slots);
    return index;
}

std::size_t Parser::ParseBinaryArray(std::size_t at, int depth) {
    std::int32_t id = cur_.I32("an array record");
    std::size_t kindAt = cur_.Pos();
    std::uint8_t arrayKind = cur_.U8("an array record");
    if (arrayKind > 5) Fail(kindAt, "unknown array kind " + std::to_string(arrayKind));
    std::size_t rankAt = cur_.Pos();
    std::int32_t rank = cur_.I32("an array record");
    // 0 single, 1 jagged, 2 rectangular, and the same three with lower bounds (3, 4, 5).
    if (arrayKind == 2 || arrayKind == 5 || rank != 1)
        Fail(rankAt, "multi-dimensional arrays are not read (rank " + std::to_string(rank) + ")");
    std::int32_t length = Length("array length");
    if (arrayKind >= 3) cur_.I32("an array's lower bound");
    MemberType element = ReadTypeInfo(ReadBinaryType());
    if (element.bin == BinaryType::Primitive)
        return ParsePrimitiveElements(at, id, length, element.primitive);

    Node node;
    node.kind = NodeKind::Array;
    node.offset = at;
    node.id = id;
    node.length = static_cast<std::size_t>(length);
    switch (element.bin) {
        case BinaryType::String:
            node.form = ListForm::StringArray;
            break;
        case BinaryType::SystemClass:
        case BinaryType::Class:
            node.form = ListForm::ClassArray;
            budget_.Charge(sizeof(ArrayClass) + HeapBytes(element.className.size()) +
                               HeapBytes(element.library.size()),
                           at);
            arrayClasses_.push_back({std::move(element.className), std::move(element.library)});
            node.meta = arrayClasses_.size();
            break;
        default:
            node.form = ListForm::ObjectArray;
            break;  // object[] and arrays of arrays
    }
    std::size_t index = AddNode(std::move(node));
    std::vector<Slot> slots = ParseElements(length, depth);
    nodes_[index].slots = std::move(slots);
    return index;
}

std::size_t Parser::ParsePrimitiveElements(std::size_t at, std::int32_t id, std::int32_t length,
                                           PrimitiveType t) {
    Node node;
    node.kind = NodeKind::PrimitiveArray;
    node.offset = at;
    node.id = id;
    node.primitive = t;
    node.length = static_cast<std::size_t>(length);
    node.dataPos = cur_.Pos();
    if (std::size_t width = FixedWidth(t)) {
        if (node.length > cur_.Left() / width)
            Fail(cur_.Pos(), "array of " + std::to_string(length) +
                                 " values runs past the end "
                                 "of the file");
        cur_.Skip(node.length * width, "an array");
    } else {
        for (std::size_t i = 0; i < node.length; ++i) SkipPrimitive(t);
    }
    return AddNode(std::move(node));
}

class Resolver {
  public:
    Resolver(const Parser& parser, std::span<const std::uint8_t> data, MemoryBudget& budget)
        : parser_(parser), data_(data), budget_(budget), onPath_(parser.Nodes().size(), false) {}

    Value Root(std::int32_t id) {
        auto node = parser_.NodeOf(id);
        if (!node) Fail(1, "the root object " + std::to_string(id) + " is not in the file");
        return FromNode(*node, 0);
    }

  private:
    void Charge(std::size_t bytes, std::size_t at) { budget_.Charge(bytes, at); }

    // The value of a slot. Each value costs its own size, unless it goes into an array whose
    // items were charged at once (`itemCharged`).
    Value FromSlot(const Slot& slot, int depth, bool itemCharged = false) {
        if (!itemCharged) Charge(sizeof(Value), slot.where);
        switch (slot.kind) {
            case SlotKind::Primitive:
                return Primitive(slot.primitive, slot.where);
            case SlotKind::Null:
            case SlotKind::NullRun:
                return Value();
            case SlotKind::Reference: {
                auto node = parser_.NodeOf(slot.number);
                if (!node)
                    Fail(slot.where, "reference to object " + std::to_string(slot.number) +
                                         ", which the file never defines");
                return FromNode(*node, depth + 1);
            }
            case SlotKind::Inline:
                return FromNode(slot.where, depth + 1);
        }
        return Value();
    }

    Value FromNode(std::size_t index, int depth) {
        const Node& node = parser_.Nodes()[index];
        if (depth > MAX_DEPTH)
            Fail(node.offset,
                 "objects nested more than " + std::to_string(MAX_DEPTH) + " levels deep");
        if (onPath_[index])
            Fail(node.offset, "object " + std::to_string(node.id) + " contains itself");
        onPath_[index] = true;
        Value v = Convert(node, depth);
        onPath_[index] = false;
        return v;
    }

    std::vector<Value> Elements(const Node& node, int depth) {
        budget_.ChargeItems(node.length, sizeof(Value), node.offset);
        std::vector<Value> items;
        items.reserve(node.length);
        for (const Slot& slot : node.slots) {
            if (slot.kind == SlotKind::NullRun)
                items.resize(items.size() + static_cast<std::size_t>(slot.number));
            else
                items.push_back(FromSlot(slot, depth, true));
        }
        return items;
    }

    std::uint64_t Raw(std::size_t pos, std::size_t width) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(data_[pos + i]) << (8 * i);
        return v;
    }

    // Decodes a primitive the parser has already bounds-checked; `pos` moves past it.
    Value Primitive(PrimitiveType t, std::size_t pos) { return PrimitiveAt(t, pos); }
    Value PrimitiveAt(PrimitiveType t, std::size_t& pos) {
        std::size_t at = pos;
        if (std::size_t width = FixedWidth(t)) {
            std::uint64_t raw = Raw(pos, width);
            pos += width;
            switch (t) {
                case PrimitiveType::Boolean:
                    return Value(raw != 0);
                case PrimitiveType::Byte:
                    return Value(static_cast<std::int32_t>(raw));
                case PrimitiveType::SByte:
                    return Value(static_cast<std::int32_t>(static_cast<std::int8_t>(raw)));
                case PrimitiveType::Int16:
                    return Value(static_cast<std::int32_t>(static_cast<std::int16_t>(raw)));
                case PrimitiveType::UInt16:
                    return Value(static_cast<std::int32_t>(raw));
                case PrimitiveType::Int32:
                    return Value(static_cast<std::int32_t>(raw));
                case PrimitiveType::UInt32:
                    return Value(static_cast<std::int64_t>(raw));
                case PrimitiveType::Single:
                    return Value(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
                case PrimitiveType::Double:
                    return Value(std::bit_cast<double>(raw));
                case PrimitiveType::UInt64:
                    if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        Fail(at, "UInt64 value " + std::to_string(raw) + " does not fit a long");
                    return Value(static_cast<std::int64_t>(raw));
                default:
                    return Value(static_cast<std::int64_t>(raw));  // Int64, ticks
            }
        }
        if (t == PrimitiveType::Char) {
            std::size_t n = Utf8Length(data_[pos]);
            std::string text(reinterpret_cast<const char*>(data_.data() + pos), n);
            pos += n;
            return Value(std::move(text));
        }
        // Decimal: its text, with the same length prefix as strings.
        Cursor c(data_);
        c.Skip(pos, "a decimal");
        auto [textAt, textLength] = c.StringSpan("a decimal");
        pos = c.Pos();
        Charge(HeapBytes(textLength), at);
        std::string text(reinterpret_cast<const char*>(data_.data() + textAt), textLength);
        return Value(std::move(text));
    }

    Value Convert(const Node& node, int depth) {
        switch (node.kind) {
            case NodeKind::String:
                Charge(HeapBytes(node.length), node.offset);
                return Value(std::string(reinterpret_cast<const char*>(data_.data() + node.dataPos),
                                         node.length));
            case NodeKind::PrimitiveArray: {
                if (node.primitive == PrimitiveType::Byte) {
                    Charge(node.length, node.offset);
                    auto first = data_.begin() + static_cast<std::ptrdiff_t>(node.dataPos);
                    return Value(Bytes(first, first + static_cast<std::ptrdiff_t>(node.length)));
                }
                List list;
                list.form = ListForm::PrimitiveArray;
                list.elementClass = std::string(SystemName(node.primitive));
                budget_.ChargeItems(node.length, sizeof(Value), node.offset);
                list.items.reserve(node.length);
                std::size_t pos = node.dataPos;
                for (std::size_t i = 0; i < node.length; ++i)
                    list.items.push_back(PrimitiveAt(node.primitive, pos));
                return Value(std::move(list));
            }
            case NodeKind::Array: {
                List list;
                list.form = node.form;
                if (node.meta > 0) {
                    const ArrayClass& element = parser_.ArrayClasses()[node.meta - 1];
                    Charge(HeapBytes(element.name.size()) + HeapBytes(element.library.size()),
                           node.offset);
                    list.elementClass = element.name;
                    list.elementLibrary = element.library;
                }
                list.items = Elements(node, depth);
                return Value(std::move(list));
            }
            case NodeKind::Class:
                return ConvertClass(node, depth);
        }
        return Value();
    }

    const Slot* Member(const Node& node, std::string_view name) const {
        const ClassMeta& meta = parser_.Metas()[node.meta];
        for (std::size_t i = 0; i < meta.names.size(); ++i)
            if (meta.names[i] == name) return &node.slots[i];
        return nullptr;
    }

    // The items of a Hashtable's key or value array (null stands for none).
    std::vector<Value> ArrayItems(Value v, const Node& owner, std::string_view what) {
        if (v.IsNull()) return {};
        if (List* list = v.As<List>()) return std::move(list->items);
        Fail(owner.offset, std::string(what) + " is a " + KindName(v.GetKind()) + ", not an array");
    }

    Value ConvertClass(const Node& node, int depth) {
        const ClassMeta& meta = parser_.Metas()[node.meta];
        if (meta.name == HASHTABLE_CLASS) return ConvertHashtable(node, depth);
        if (meta.name.starts_with(GENERIC_LIST_PREFIX))
            return ConvertGenericList(node, meta, depth);
        if (PrimitiveByName(meta.name) && meta.names.size() == 1 && meta.names[0] == "m_value" &&
            node.slots[0].kind == SlotKind::Primitive)
            return FromSlot(node.slots[0], depth);

        Object object;
        Charge(HeapBytes(meta.name.size()) + HeapBytes(meta.library.size()), node.offset);
        object.className = meta.name;
        object.library = meta.library;
        for (std::size_t i = 0; i < meta.names.size(); ++i) {
            // The member's entry holds a copy of its name, and so does the table's index.
            Charge(TABLE_ENTRY_COST + 2 * HeapBytes(meta.names[i].size()), node.offset);
            if (object.members.Contains(meta.names[i]))
                Fail(node.offset,
                     "class " + Quote(meta.name) + " repeats the member " + Quote(meta.names[i]));
            object.members.Set(meta.names[i], FromSlot(node.slots[i], depth));
        }
        return Value(std::move(object));
    }

    Value ConvertHashtable(const Node& node, int depth) {
        const Slot* keysSlot = Member(node, "Keys");
        const Slot* valuesSlot = Member(node, "Values");
        if (!keysSlot || !valuesSlot) Fail(node.offset, "Hashtable without Keys and Values");
        std::vector<Value> keys = ArrayItems(FromSlot(*keysSlot, depth), node, "Hashtable Keys");
        std::vector<Value> values =
            ArrayItems(FromSlot(*valuesSlot, depth), node, "Hashtable Values");
        if (keys.size() != values.size())
            Fail(node.offset, "Hashtable has " + std::to_string(keys.size()) + " keys but " +
                                  std::to_string(values.size()) + " values");
        Table table;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string* key = keys[i].As<std::string>();
            if (!key)
                Fail(node.offset, "Hashtable key " + std::to_string(i) + " is a " +
                                      KindName(keys[i].GetKind()) + ", not a string");
            if (table.Contains(*key)) Fail(node.offset, "Hashtable repeats the key " + Quote(*key));
            Charge(TABLE_ENTRY_COST + HeapBytes(key->size()), node.offset);
            table.Set(std::move(*key), std::move(values[i]));
        }
        return Value(std::move(table));
    }

    Value ConvertGenericList(const Node& node, const ClassMeta& meta, int depth) {
        const Slot* itemsSlot = Member(node, "_items");
        const Slot* sizeSlot = Member(node, "_size");
        if (!itemsSlot || !sizeSlot) Fail(node.offset, "List without _items and _size");
        Value size = FromSlot(*sizeSlot, depth);
        const std::int32_t* count = size.As<std::int32_t>();
        if (!count)
            Fail(node.offset,
                 std::string("List _size is a ") + KindName(size.GetKind()) + ", not an int");
        Value items = FromSlot(*itemsSlot, depth);
        std::vector<Value> slots;
        if (List* l = items.As<List>()) {
            slots = std::move(l->items);
        } else if (const Bytes* b = items.As<Bytes>()) {
            budget_.ChargeItems(b->size(), sizeof(Value), node.offset);
            for (std::uint8_t x : *b) slots.emplace_back(static_cast<std::int32_t>(x));
        } else if (!items.IsNull()) {
            Fail(node.offset,
                 std::string("List _items is a ") + KindName(items.GetKind()) + ", not an array");
        }
        if (*count < 0 || static_cast<std::size_t>(*count) > slots.size())
            Fail(node.offset, "List _size " + std::to_string(*count) + " exceeds its " +
                                  std::to_string(slots.size()) + " slots");
        slots.resize(static_cast<std::size_t>(*count));
        List list;
        list.form = ListForm::GenericList;
        std::string_view argument = std::string_view(meta.name).substr(GENERIC_LIST_PREFIX.size());
        list.elementClass = std::string(argument.substr(0, argument.find_first_of(",]")));
        list.items = std::move(slots);
        return Value(std::move(list));
    }

    const Parser& parser_;
    std::span<const std::uint8_t> data_;
    MemoryBudget& budget_;
    std::vector<bool> onPath_;
};

}  // namespace

Result<Value> Read(std::span<const std::uint8_t> bytes) {
    try {
        MemoryBudget budget(bytes.size());
        Parser parser(bytes, budget);
        std::int32_t root = parser.Run();
        Resolver resolver(parser, bytes, budget);
        return resolver.Root(root);
    } catch (const Failure& f) {
        return Error{f.offset, f.reason};
    } catch (const std::bad_alloc&) {
        return Error{0, "out of memory while reading"};
    } catch (const std::exception& e) {
        return Error{0, e.what()};
    }
}

Result<Table> ReadTable(std::span<const std::uint8_t> bytes) {
    Result<Value> root = Read(bytes);
    if (!root) return root.GetError();
    if (Table* t = root.Get().As<Table>()) return std::move(*t);
    return Error{0, std::string("the root object is a ") + KindName(root.Get().GetKind()) +
                        ", not a Hashtable"};
}

Result<std::vector<Table>> ReadTableList(std::span<const std::uint8_t> bytes) {
    Result<Value> root = Read(bytes);
    if (!root) return root.GetError();
    List* list = root.Get().As<List>();
    if (!list)
        return Error{0, std::string("the root object is a ") + KindName(root.Get().GetKind()) +
                            ", not a list"};
    std::vector<Table> tables;
    tables.reserve(list->items.size());
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        Table* t = list->items[i].As<Table>();
        if (!t)
            return Error{0, "list item " + std::to_string(i) + " is a " +
                                KindName(list->items[i].GetKind()) + ", not a Hashtable"};
        tables.push_back(std::move(*t));
    }
    return tables;
}

Result<Bytes> ReadByteArray(std::span<const std::uint8_t> bytes) {
    Result<Value> root = Read(bytes);
    if (!root) return root.GetError();
    if (Bytes* b = root.Get().As<Bytes>()) return std::move(*b);
    return Error{0, std::string("the root object is a ") + KindName(root.Get().GetKind()) +
                        ", not a byte array"};
}

}  // namespace platform::nrbf
