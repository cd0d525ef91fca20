// The reader's second pass: the parsed nodes into values, object references followed (see
// nrbf_reader.h).

#include <bit>
#include <limits>
#include <string>

#include "platform/store/nrbf_reader.h"

namespace platform::nrbf::reading {

namespace {

// A piece of file text fit for a one-line message.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and turn
    // into '?'.
    for (char c : text.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    if (text.size() > 40) out += "...";
    return out + "\"";
}

// A key or member name in a Table: its entry, and its copy in the table's index.
constexpr std::size_t TABLE_ENTRY_COST =
    sizeof(TableEntry) + sizeof(std::string) + 4 * sizeof(void*);

// Builds the root Value by recursion: FromNode guards depth and cycles, Convert picks the form for
// the node's kind, and FromSlot follows members and elements back into FromNode. Hashtables,
// generic lists and boxed primitives are recognised by class name and become plain values; other
// classes become an Object. An object referenced twice is converted twice, into separate copies,
// and the shared budget is what bounds that growth, so charges come before the allocations they
// cover.
class Resolver {
  public:
    Resolver(const ParsedStream& stream, std::span<const std::uint8_t> data, MemoryBudget& budget)
        : stream_(stream), data_(data), budget_(budget), onPath_(stream.nodes.size(), false) {}

    Value Root() {
        auto node = stream_.NodeOf(stream_.root);
        // Offset 1 is where the header holds the root id, just after its record type byte.
        if (!node)
            Fail(1, "the root object " + std::to_string(stream_.root) + " is not in the file");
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
            // A run yields a single null here; Elements expands runs itself, since there they
            // stand for several items.
            case SlotKind::Null:
            case SlotKind::NullRun:
                return Value();
            case SlotKind::Reference: {
                auto node = stream_.NodeOf(slot.number);
                if (!node)
                    Fail(slot.where, "reference to object " + std::to_string(slot.number) +
                                         ", which the file never defines");
                // Each step through a reference or an inline object adds one level, which is what
                // FromNode measures against MAX_DEPTH.
                return FromNode(*node, depth + 1);
            }
            case SlotKind::Inline:
                return FromNode(slot.where, depth + 1);
        }
        return Value();
    }

    Value FromNode(std::size_t index, int depth) {
        const Node& node = stream_.nodes[index];
        // Checked before any conversion, so deep nesting ends in a Failure and not in an exhausted
        // stack. The root is at depth 0, and MAX_DEPTH itself is still accepted.
        if (depth > MAX_DEPTH)
            Fail(node.offset,
                 "objects nested more than " + std::to_string(MAX_DEPTH) + " levels deep");
        // Flags mark only the nodes now being converted. If A holds B and C, and C holds B again,
        // B's flag is already cleared and it converts a second time; if B refers back to A, A's
        // flag is still set and this fails.
        if (onPath_[index])
            Fail(node.offset, "object " + std::to_string(node.id) + " contains itself");
        onPath_[index] = true;
        Value v = Convert(node, depth);
        // A Failure skips this reset, which does no harm because the Resolver is dropped with it.
        onPath_[index] = false;
        return v;
    }

    std::vector<Value> Elements(const Node& node, int depth) {
        // The length counts the items of null runs too, so this one charge covers the whole vector
        // before it is reserved, and FromSlot is told not to charge the items again.
        budget_.ChargeItems(node.length, sizeof(Value), node.offset);
        std::vector<Value> items;
        items.reserve(node.length);
        for (const Slot& slot : node.slots) {
            // A reference, a run of 3 nulls and another reference are three slots but five items;
            // resize adds the three null values in one step.
            if (slot.kind == SlotKind::NullRun)
                items.resize(items.size() + static_cast<std::size_t>(slot.number));
            else
                items.push_back(FromSlot(slot, depth, true));
        }
        return items;
    }

    std::uint64_t Raw(std::size_t pos, std::size_t width) const {
        std::uint64_t v = 0;
        // The lowest byte comes first: 0x34 0x12 gives 0x1234. Nothing is checked here, so the
        // position and width must already be known to lie inside the data.
        for (std::size_t i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(data_[pos + i]) << (8 * i);
        return v;
    }

    // Decodes a primitive the parser has already bounds-checked; `pos` moves past it.
    Value Primitive(PrimitiveType t, std::size_t pos) { return PrimitiveAt(t, pos); }
    // Primitive hands over its own copy of the position, so a slot's place stays as it was. The
    // primitive array loop passes its running position, which is how it steps over Char and
    // Decimal items of varying width.
    Value PrimitiveAt(PrimitiveType t, std::size_t& pos) {
        std::size_t at = pos;
        // Char and Decimal have width 0 and go on to the code below the switch.
        if (std::size_t width = FixedWidth(t)) {
            std::uint64_t raw = Raw(pos, width);
            pos += width;
            switch (t) {
                case PrimitiveType::Boolean:
                    return Value(raw != 0);
                case PrimitiveType::Byte:
                    return Value(static_cast<std::int32_t>(raw));
                case PrimitiveType::SByte:
                    // Narrowing first brings the sign back: 0xFF becomes -1 here, while the same
                    // byte read as Byte stays 255.
                    return Value(static_cast<std::int32_t>(static_cast<std::int8_t>(raw)));
                case PrimitiveType::Int16:
                    return Value(static_cast<std::int32_t>(static_cast<std::int16_t>(raw)));
                case PrimitiveType::UInt16:
                    return Value(static_cast<std::int32_t>(raw));
                case PrimitiveType::Int32:
                    return Value(static_cast<std::int32_t>(raw));
                case PrimitiveType::UInt32:
                    // Widened to 64 bits so that values above 2,147,483,647 stay positive.
                    return Value(static_cast<std::int64_t>(raw));
                case PrimitiveType::Single:
                    return Value(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
                case PrimitiveType::Double:
                    return Value(std::bit_cast<double>(raw));
                case PrimitiveType::UInt64:
                    // The largest value accepted is 9,223,372,036,854,775,807; one more would turn
                    // negative in the cast below.
                    if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        Fail(at, "UInt64 value " + std::to_string(raw) + " does not fit a long");
                    return Value(static_cast<std::int64_t>(raw));
                default:
                    return Value(static_cast<std::int64_t>(raw));  // Int64, ticks
            }
        }
        if (t == PrimitiveType::Char) {
            // A character becomes a string of one to four bytes, since its UTF-8 form may be
            // longer than one byte.
            std::size_t n = Utf8Length(data_[pos]);
            std::string text(reinterpret_cast<const char*>(data_.data() + pos), n);
            pos += n;
            return Value(std::move(text));
        }
        // Decimal: its text, with the same length prefix as strings.
        Cursor c(data_);
        // Positions count from the start of the whole stream, so a new cursor is moved up to the
        // decimal, and its position afterwards can be handed back as it is.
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
                // Only the text outside the string object is charged: 15 bytes cost nothing, 16
                // cost 17.
                Charge(HeapBytes(node.length), node.offset);
                return Value(std::string(reinterpret_cast<const char*>(data_.data() + node.dataPos),
                                         node.length));
            case NodeKind::PrimitiveArray: {
                // Byte arrays are copied as one block and cost one byte an item, not
                // sizeof(Value). ReadByteArray and ConvertGenericList both look for this form.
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
                // The index is stored plus one, so 0 means no element class and 3 means
                // arrayClasses[2].
                if (node.meta > 0) {
                    const ArrayClass& element = stream_.arrayClasses[node.meta - 1];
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

    // Relies on names and slots running in parallel: the name at index i belongs to the slot at
    // index i. The pointer leads into the node, so it is valid as long as the parsed stream is.
    const Slot* Member(const Node& node, std::string_view name) const {
        const ClassMeta& meta = stream_.metas[node.meta];
        for (std::size_t i = 0; i < meta.names.size(); ++i)
            if (meta.names[i] == name) return &node.slots[i];
        return nullptr;
    }

    // The items of a Hashtable's key or value array (null stands for none).
    std::vector<Value> ArrayItems(Value v, const Node& owner, std::string_view what) {
        // A Hashtable whose Keys and Values are both null therefore reads as an empty table.
        if (v.IsNull()) return {};
        if (List* list = v.As<List>()) return std::move(list->items);
        Fail(owner.offset, std::string(what) + " is a " + KindName(v.GetKind()) + ", not an array");
    }

    Value ConvertClass(const Node& node, int depth) {
        const ClassMeta& meta = stream_.metas[node.meta];
        if (meta.name == HASHTABLE_CLASS) return ConvertHashtable(node, depth);
        if (meta.name.starts_with(GENERIC_LIST_PREFIX))
            return ConvertGenericList(node, meta, depth);
        // A boxed primitive is unwrapped: a boxed int holding 5 becomes the plain integer 5. If
        // any of these conditions fails, the class is kept as an ordinary Object.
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
            // Tested before the member's value is converted, so a repeated name fails at once and
            // neither value silently wins.
            if (object.members.Contains(meta.names[i]))
                Fail(node.offset,
                     "class " + Quote(meta.name) + " repeats the member " + Quote(meta.names[i]));
            object.members.Set(meta.names[i], FromSlot(node.slots[i], depth));
        }
        return Value(std::move(object));
    }

    Value ConvertHashtable(const Node& node, int depth) {
        // Only these two members are used; others in the class are neither converted nor charged.
        const Slot* keysSlot = Member(node, "Keys");
        const Slot* valuesSlot = Member(node, "Values");
        if (!keysSlot || !valuesSlot) Fail(node.offset, "Hashtable without Keys and Values");
        std::vector<Value> keys = ArrayItems(FromSlot(*keysSlot, depth), node, "Hashtable Keys");
        std::vector<Value> values =
            ArrayItems(FromSlot(*valuesSlot, depth), node, "Hashtable Values");
        // Keys and values are paired by index below, so unequal lengths would read past the
        // shorter array.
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
            // One copy of the name is charged, not two as for class members: the key's own text
            // was paid for when it was converted and is moved into the entry. The size must be
            // taken before that move.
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
        // Points into `size`, which has to stay alive until the last use of the count.
        const std::int32_t* count = size.As<std::int32_t>();
        if (!count)
            Fail(node.offset,
                 std::string("List _size is a ") + KindName(size.GetKind()) + ", not an int");
        Value items = FromSlot(*itemsSlot, depth);
        std::vector<Value> slots;
        if (List* l = items.As<List>()) {
            slots = std::move(l->items);
        } else if (const Bytes* b = items.As<Bytes>()) {
            // The elements of a byte list arrive as one block and grow into a full Value each, so
            // they are charged again at that size.
            budget_.ChargeItems(b->size(), sizeof(Value), node.offset);
            for (std::uint8_t x : *b) slots.emplace_back(static_cast<std::int32_t>(x));
        } else if (!items.IsNull()) {
            Fail(node.offset,
                 std::string("List _items is a ") + KindName(items.GetKind()) + ", not an array");
        }
        // The sign is tested first, because a negative count cast to size_t would be huge. Null
        // _items leave no slots, so only a _size of 0 passes then.
        if (*count < 0 || static_cast<std::size_t>(*count) > slots.size())
            Fail(node.offset, "List _size " + std::to_string(*count) + " exceeds its " +
                                  std::to_string(slots.size()) + " slots");
        // The array may have spare capacity: with 4 slots and a _size of 3, the last slot is
        // dropped.
        slots.resize(static_cast<std::size_t>(*count));
        List list;
        list.form = ListForm::GenericList;
        std::string_view argument = std::string_view(meta.name).substr(GENERIC_LIST_PREFIX.size());
        // Keeps the type name up to the first comma or bracket, so "System.Int32, mscorlib" gives
        // "System.Int32". With neither present, the whole rest is taken.
        list.elementClass = std::string(argument.substr(0, argument.find_first_of(",]")));
        list.items = std::move(slots);
        return Value(std::move(list));
    }

    const ParsedStream& stream_;
    std::span<const std::uint8_t> data_;
    MemoryBudget& budget_;
    // One flag per node, with the same index as stream_.nodes.
    std::vector<bool> onPath_;
};

}  // namespace

Value Resolve(const ParsedStream& stream, std::span<const std::uint8_t> data,
              MemoryBudget& budget) {
    // The Resolver holds references to the stream and the budget, so it lives only for this call;
    // text and bytes are copied into the Value it returns.
    return Resolver(stream, data, budget).Root();
}

}  // namespace platform::nrbf::reading
