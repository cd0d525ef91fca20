#pragma once
// What the reader's two passes share (nrbf_parser.cpp and nrbf_resolver.cpp; the entry points
// are in nrbf_reader.cpp). The parser walks the records once, checking every length against
// what is left of the file, and keeps each object as a node whose members and elements are
// slots: a primitive (by its position in the file), a null or run of nulls, a reference by id,
// or an object written in place. The resolver then turns the root node into a Value, following
// references in any direction, with limits on depth, cycles and total size.
//
//   MemoryBudget budget(bytes.size());
//   ParsedStream stream = Parse(bytes, budget);   // both throw Failure on a damaged file
//   Value root = Resolve(stream, bytes, budget);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/store/nrbf.h"
#include "platform/store/nrbf_format.h"

namespace platform::nrbf::reading {

using namespace format;

// Thrown by either pass and caught by the entry points, which turn it into an Error.
struct Failure {
    std::size_t offset;
    std::string reason;
};

[[noreturn]] inline void Fail(std::size_t offset, std::string reason) {
    throw Failure{offset, std::move(reason)};
}

// A string's own bytes beyond the string object (short ones live inside it).
inline std::size_t HeapBytes(std::size_t length) {
    return length < 16 ? 0 : length + 1;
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

// Reads the stream's little-endian numbers and length-prefixed strings; every read past the end
// is a Failure.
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

inline std::size_t FixedWidth(PrimitiveType t) {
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

// The byte count of a UTF-8 sequence from its first byte; 0 when it cannot start one.
inline std::size_t Utf8Length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// ---- the parsed stream ----------------------------------------------------------------------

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

struct ParsedStream {
    std::int32_t root = 0;  // the id the header names
    std::vector<Node> nodes;
    std::vector<ClassMeta> metas;
    std::vector<ArrayClass> arrayClasses;
    std::unordered_map<std::int32_t, std::size_t> byId;  // object id -> node

    std::optional<std::size_t> NodeOf(std::int32_t id) const {
        auto it = byId.find(id);
        if (it == byId.end()) return std::nullopt;
        return it->second;
    }
};

// The first pass: every record of the stream, up to its end-of-message record.
ParsedStream Parse(std::span<const std::uint8_t> data, MemoryBudget& budget);

// The second pass: the root object as a Value. `data` is the stream `stream` was parsed from.
Value Resolve(const ParsedStream& stream, std::span<const std::uint8_t> data, MemoryBudget& budget);

}  // namespace platform::nrbf::reading
