// The reader's first pass: the records off the byte stream, into nodes and slots (see
// nrbf_reader.h).

#include <string>

#include "platform/store/nrbf_reader.h"

namespace platform::nrbf::reading {

namespace {

// Codes that pass are cast to PrimitiveType and end up in SkipPrimitive, whose last branch takes
// whatever is neither fixed in width nor a Char for a decimal. Letting 17 or 18 through would
// misread the stream.
bool IsPrimitiveType(std::uint8_t b) {
    return b >= 1 && b <= 16 && b != 4;
}

// Members whose type a record without type information leaves to the reader's knowledge of
// the class: the runtime writes them as bare values.
std::optional<PrimitiveType> KnownPrimitiveMember(std::string_view className,
                                                  std::string_view member) {
    // A member missing from this list is read as a record, so the first byte of its bare value
    // would be taken for a record type and the rest of the stream would be out of step.
    if (className == HASHTABLE_CLASS) {
        if (member == "LoadFactor") return PrimitiveType::Single;
        if (member == "Version" || member == "HashSize") return PrimitiveType::Int32;
    } else if (className.starts_with(GENERIC_LIST_PREFIX)) {
        // The _items member is left out on purpose: it is an array, which arrives as a record or a
        // reference.
        if (member == "_size" || member == "_version") return PrimitiveType::Int32;
    } else if (member == "m_value") {
        // A boxed primitive names its own type: m_value of System.Int32 gives Int32. A class that
        // is no primitive gives nullopt, and its m_value is read as a record.
        return PrimitiveByName(className);
    }
    return std::nullopt;
}

// Walks the stream once from front to back without resolving references or decoding values. Each
// object becomes a node, and its members or elements become slots that hold a byte position, an
// object id or the index of a nested node. Nested objects append to the same vectors while their
// holder is still being parsed, so holders are kept by index, not by reference. Code after a Fail
// counts on it not returning.
class Parser {
  public:
    Parser(std::span<const std::uint8_t> data, MemoryBudget& budget)
        : cur_(data), budget_(budget) {}

    // Parses the whole stream, once.
    ParsedStream Run();

  private:
    // The records that create an object with an id of its own. Takes the raw byte, so a code
    // outside the enum simply falls to the default.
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

    // Stores the node and registers its id, returning its index in nodes_, which stays valid when
    // the vector grows.
    std::size_t AddNode(Node node) {
        // Negative ids pass, since value types written in place carry them.
        if (node.id == 0) Fail(node.offset, "object id 0 is not allowed");
        // The node, and its entry in the id index.
        budget_.Charge(sizeof(Node) + 4 * sizeof(void*), node.offset);
        std::size_t index = nodes_.size();
        if (!byId_.emplace(node.id, index).second)
            Fail(node.offset, "object id " + std::to_string(node.id) + " is used twice");
        nodes_.push_back(std::move(node));
        return index;
    }

    // The position is taken before the read, so that an error points at the number itself and not
    // behind it. Zero is a valid length.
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

    // Moves past a value and checks it no further than that needs; the caller has noted where it
    // starts so that it can be decoded later.
    void SkipPrimitive(PrimitiveType t) {
        if (std::size_t width = FixedWidth(t)) {
            cur_.Skip(width, "a primitive value");
        } else if (t == PrimitiveType::Char) {
            // A char is one UTF-8 sequence without a length prefix, so its first byte must tell
            // the size: 0xC3 announces two bytes, which leaves one to skip.
            std::size_t at = cur_.Pos();
            std::size_t n = Utf8Length(cur_.U8("a char"));
            if (n == 0) Fail(at, "a char that is not UTF-8");
            cur_.Skip(n - 1, "a char");
        } else {
            // A decimal is stored as length-prefixed text, hence the string call.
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
        // An estimate of the map entry: the string object, four pointers for the node around it,
        // and the characters if they need the heap. It is charged before the entry is made.
        budget_.Charge(sizeof(std::string) + 4 * sizeof(void*) + HeapBytes(name.size()), at);
        if (!libraries_.emplace(id, std::move(name)).second)
            Fail(at, "library id " + std::to_string(id) + " is declared twice");
    }

    // Reads what follows a type byte. The types in the default branch have nothing more, so the
    // cursor must stay where it is for them.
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
                // Taken in a statement of its own: the order in which a call's arguments are
                // evaluated is not fixed, so Pos() beside I32() could give the position behind the
                // id.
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

    // Shared by all the parse methods; each leaves it just behind what it has read, where the next
    // one starts.
    Cursor cur_;
    MemoryBudget& budget_;
    // A class or an array with slots is added before its contents, so it stands ahead of the
    // objects nested in it.
    std::vector<Node> nodes_;
    // One entry per class record that spells out its members; ClassWithId objects share the entry
    // of an earlier object.
    std::vector<ClassMeta> metas_;
    std::vector<ArrayClass> arrayClasses_;
    std::unordered_map<std::int32_t, std::size_t> byId_;
    // Keyed by the id of the object whose record described the class, since ClassWithId refers to
    // that object and not to a class number.
    std::unordered_map<std::int32_t, std::size_t> metaById_;
    std::unordered_map<std::int32_t, std::string> libraries_;
};

// The result takes over the parser's containers by move, which is why a Parser can run just once.
ParsedStream Parser::Run() {
    if (cur_.U8("the stream header") != 0) Fail(0, "not a .NET binary stream (no header record)");
    std::int32_t root = cur_.I32("the stream header");
    cur_.I32("the stream header");  // header id: -1 from BinaryFormatter, unused here
    std::int32_t major = cur_.I32("the stream header");
    std::int32_t minor = cur_.I32("the stream header");
    // The version starts at byte 9, after the record type (1 byte), the root id (4) and the header
    // id (4); the root id itself is at byte 1.
    if (major != 1 || minor != 0)
        Fail(9,
             "unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
    if (root == 0) Fail(1, "the stream names no root object");
    for (;;) {
        std::size_t at = cur_.Pos();
        std::uint8_t type = cur_.U8("the record list (no end-of-message record)");
        if (type == static_cast<std::uint8_t>(RecordType::MessageEnd))
            return {root, std::move(nodes_), std::move(metas_), std::move(arrayClasses_),
                    std::move(byId_)};
        if (type == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
            ReadLibrary(at);
        } else if (IsObjectRecord(type)) {
            // The index is not needed here: a top-level object is found through its id in byId_.
            ParseObject(type, at, 0);
        } else {
            // References, nulls and typed primitives are values, so they need a member or an
            // element to belong to.
            Fail(at, "record type " + std::to_string(type) + " cannot stand at the top level");
        }
    }
}

// Reads one value and the record byte before it. It loops because library declarations may stand
// in front of the value; they are stored and do not fill a slot. The depth passed in is that of
// the holder.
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
                // Moved past the type byte to the value itself, so that the slot looks the same as
                // one for a bare member made in ParseClass.
                slot.where = cur_.Pos();
                SkipPrimitive(slot.primitive);
                return slot;
            case RecordType::MemberReference:
                slot.kind = SlotKind::Reference;
                // The target may come later in the stream, so the id is noted without looking it
                // up.
                slot.number = cur_.I32("a reference");
                if (slot.number == 0) Fail(at, "reference to object id 0");
                return slot;
            case RecordType::ObjectNull:
                slot.kind = SlotKind::Null;
                return slot;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple:
                // Members are matched to their names by position, one slot each, which a run would
                // upset.
                if (!inArray) Fail(at, "a run of nulls outside an array");
                slot.kind = SlotKind::NullRun;
                slot.number = type == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256)
                                  ? cur_.U8("a null run")
                                  : cur_.I32("a null run");
                // ParseElements casts the count to size_t, where a negative number would become
                // huge; a run of 0 would fill nothing.
                if (slot.number <= 0)
                    Fail(at, "a run of " + std::to_string(slot.number) + " nulls");
                return slot;
            case RecordType::MessageEnd:
                Fail(at, "the message ends inside an object");
            default:
                if (!IsObjectRecord(type))
                    Fail(at, "unexpected record type " + std::to_string(type));
                slot.kind = SlotKind::Inline;
                // For an inline object, where holds the index of its node instead of a byte
                // position. This is the one place where depth grows.
                slot.where = ParseObject(type, at, depth + 1);
                return slot;
        }
    }
}

std::size_t Parser::ParseObject(std::uint8_t type, std::size_t at, int depth) {
    // Checked before anything recurses, which bounds the call stack. Top-level objects have depth
    // 0, so depth 64 still passes and 65 fails.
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
        // Takes the remaining types for class records, so callers must first have checked the byte
        // with IsObjectRecord.
        default:
            return ParseClass(record, at, depth);
    }
}

std::size_t Parser::ParseClass(RecordType type, std::size_t at, int depth) {
    std::int32_t id = cur_.I32("a class record");
    std::size_t metaIndex = 0;
    // Such a record holds just its own id and that of an earlier object of the same class; the
    // member values follow at once.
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
        // Each name takes at least one byte for its length, so a count above the bytes left cannot
        // be true.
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
            // The type bytes of all members come first, then the extra information in the same
            // order, hence two loops. Members int, string, float give 0 1 0 and then 8 11, with
            // nothing for the string.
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
        // The library id comes after the member types. System classes have none, so their library
        // is left as it is.
        if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
            std::size_t libAt = cur_.Pos();
            meta.library = LibraryName(libAt, cur_.I32("a library id"));
        }
        metaIndex = metas_.size();
        metas_.push_back(std::move(meta));
        // An id already taken leaves the old entry in place here, and AddNode then rejects the
        // object.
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
    // Charged before reserving, because the count may come from an earlier record: a ClassWithId
    // record of 9 bytes can ask for a thousand slots.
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
        // A bare value has no record byte in front, so ParseSlot would misread it.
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
    // Looked up by index only now, since nested objects may have made nodes_ reallocate.
    nodes_[index].slots = std::move(slots);
    return index;
}

std::size_t Parser::ParseString(std::size_t at) {
    Node node;
    node.kind = NodeKind::String;
    node.offset = at;
    node.id = cur_.I32("a string record");
    // The text stays in the input; the node keeps its position and length.
    auto [pos, length] = cur_.StringSpan("a string");
    node.dataPos = pos;
    node.length = length;
    return AddNode(std::move(node));
}

// Reads slots until they cover length elements, which can be far more than the slots returned: 16
// elements given as three objects and a run of 13 nulls make 4 slots. Nothing is reserved from the
// declared length, as a few bytes can declare billions of nulls.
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
        // Compared by subtraction: filled is below total here, so the difference cannot wrap,
        // while a sum could exceed the declared length unnoticed until later.
        if (run > total - filled)
            Fail(at, "a run of " + std::to_string(run) + " nulls overruns an array of " +
                         std::to_string(total));
        filled += run;
        // Nulls next to each other become one run, so that the slots of an array stay few
        // however its nulls are written (filled never exceeds the int32 length).
        if (!slots.empty() &&
            (slots.back().kind == SlotKind::Null || slots.back().kind == SlotKind::NullRun)) {
            Slot& last = slots.back();
            // A lone Null has no count in number, so it counts as 1: a Null followed by a run of 3
            // becomes a run of 4. The old kind is needed here, so it must be changed afterwards.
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
    // Not compared with the bytes left, because a null run lets a short file hold a long array.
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
    // With rank 1 there is exactly one length and, for kinds 3 to 5, one lower bound. The bound is
    // read to keep the cursor in step and then dropped.
    std::int32_t length = Length("array length");
    if (arrayKind >= 3) cur_.I32("an array's lower bound");
    MemberType element = ReadTypeInfo(ReadBinaryType());
    // Primitive elements are bare values without record bytes, so they cannot go through
    // ParseElements.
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
            // The sizes must be taken before the names are moved away below.
            budget_.Charge(sizeof(ArrayClass) + HeapBytes(element.className.size()) +
                               HeapBytes(element.library.size()),
                           at);
            arrayClasses_.push_back({std::move(element.className), std::move(element.library)});
            // Taken after the push, so it is one more than the index: the first array class gets
            // 1. For class nodes, meta is the plain index into metas_.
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
        // Dividing avoids an overflow in length times width. With 3999 bytes left, 1000 Int32
        // values fail, since 3999 / 4 is 999.
        if (node.length > cur_.Left() / width)
            Fail(cur_.Pos(), "array of " + std::to_string(length) +
                                 " values runs past the end "
                                 "of the file");
        cur_.Skip(node.length * width, "an array");
    } else {
        // Chars and decimals vary in size, so they are stepped over one by one. Each takes at
        // least a byte, so a false length cannot carry the loop past the file.
        for (std::size_t i = 0; i < node.length; ++i) SkipPrimitive(t);
    }
    // Adding the node last is fine for this array, as its elements create no nodes.
    return AddNode(std::move(node));
}

}  // namespace

// Nodes and slots hold positions in data, so the same bytes are needed again to decode the values.
ParsedStream Parse(std::span<const std::uint8_t> data, MemoryBudget& budget) {
    return Parser(data, budget).Run();
}

}  // namespace platform::nrbf::reading
