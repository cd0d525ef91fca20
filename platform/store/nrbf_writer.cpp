// The writer of the runtime's binary object streams: values laid out as the runtime lays them.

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
// Writer

namespace {

// A List<T> grown by Add: 4 slots at first, doubled when full.
std::size_t GrownCapacity(std::size_t size) {
    // An empty list owns no slots, so its items array is written with length 0 rather than 4.
    if (size == 0) return 0;
    // Doubling stops at the first capacity that holds the size: 4 stays 4, 5 gives 8 and 9 gives
    // 16.
    std::size_t capacity = 4;
    while (capacity < size) capacity *= 2;
    return capacity;
}

// The form a list is really written in, which can differ from the one it declares. The primitive
// has meaning only when the form is PrimitiveArray.
struct ListShape {
    ListForm form = ListForm::ObjectArray;
    PrimitiveType primitive = PrimitiveType::Int32;
};

// Null passes because a null slot can be written in an array of tables without changing its
// element type.
bool IsTableOrNull(const Value& v) {
    return v.IsNull() || v.As<Table>();
}

// Keeps the declared form only if every item fits it, and otherwise falls back to ObjectArray,
// which can hold a mix of kinds. WireTypeOf and ListRecord both ask here, so the type declared for
// a member and the record written later for the same list agree.
ListShape ShapeOf(const List& list) {
    const auto& items = list.items;
    // True for an empty list, so an empty GenericList or StringArray keeps its form.
    auto all = [&](auto&& fits) {
        for (const Value& v : items)
            if (!fits(v)) return false;
        return true;
    };
    switch (list.form) {
        case ListForm::GenericList:
            if (all(IsTableOrNull)) return {ListForm::GenericList};
            break;
        case ListForm::StringArray:
            if (all([](const Value& v) { return v.IsNull() || v.As<std::string>(); }))
                return {ListForm::StringArray};
            break;
        case ListForm::PrimitiveArray: {
            // The element kind comes from the declared class name if that names one of the five
            // kinds below, otherwise from the first item. An empty list with no such name leaves
            // it unset and becomes an object array.
            std::optional<Kind> kind;
            if (auto named = PrimitiveByName(list.elementClass)) {
                for (Kind k : {Kind::Bool, Kind::Int32, Kind::Int64, Kind::Float, Kind::Double})
                    if (PrimitiveOfKind(k) == named) kind = k;
            }
            if (!kind && !items.empty() && PrimitiveOfKind(items.front().GetKind()))
                kind = items.front().GetKind();
            // Primitive items are written back to back with no tags, so one item of another kind,
            // a null included, rules this form out. For example, Int32, Int32, Null is written as
            // an object array.
            if (kind && all([&](const Value& v) { return v.GetKind() == *kind; }))
                return {ListForm::PrimitiveArray, *PrimitiveOfKind(*kind)};
            break;
        }
        case ListForm::ClassArray:
            if (list.elementClass.empty()) break;
            // An array of tables has no library and its items are Table values, not Object values,
            // so it needs its own test.
            if (list.elementClass == HASHTABLE_CLASS && list.elementLibrary.empty()) {
                if (all(IsTableOrNull)) return {ListForm::ClassArray};
                break;
            }
            // Both the class name and the library must match, since the array header states them
            // once for all its elements.
            if (all([&](const Value& v) {
                    const Object* o = v.As<Object>();
                    return v.IsNull() || (o && o->className == list.elementClass &&
                                          o->library == list.elementLibrary);
                }))
                return {ListForm::ClassArray};
            break;
        case ListForm::ObjectArray:
            break;
    }
    return {ListForm::ObjectArray};
}

// The type a class record declares for one member. Which fields count depends on bin: primitive
// for Primitive and PrimitiveArray, className for SystemClass and Class, library for Class alone.
struct WireType {
    BinaryType bin = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::string className;
    std::int32_t library = 0;  // non-zero for BinaryType::Class
};

// Builds one stream in memory. A root call writes the root or queues it, Drain then writes the
// queue in order, and the queued entries point into the caller's values, so those must stay alive
// and unchanged until Drain returns. One writer serves one stream, because ids, libraries and
// class metadata are valid only within it.
class StreamWriter {
  public:
    // The root id is written before the root exists. Callers pass 1 because nextId_ starts at 1
    // and the root is the first thing to take an id.
    void Header(std::int32_t rootId) {
        U8(RecordType::SerializedStreamHeader);
        I32(rootId);
        I32(-1);
        I32(1);
        I32(0);
    }
    void End() { U8(RecordType::MessageEnd); }

    void RootTable(const Table& t) { Schedule(Part::Table, &t); }
    void RootTableVector(const std::vector<Table>& v) { Schedule(Part::TableVector, &v); }
    void RootBytes(std::span<const std::uint8_t> b) { ScheduleBytes(b); }
    void RootValue(const Value& v);

    // Writes every scheduled object; each may schedule more, which follow in order, as the
    // runtime's writer does with its queue.
    void Drain();

    // Moves the buffer out, so this is the last call on a writer.
    Bytes Take() { return std::move(out_); }

  private:
    enum class Part {
        Table,
        TableKeys,
        TableValues,
        TableVector,       // std::vector<Table> as List<Hashtable>
        TableVectorItems,  // its _items array
        List,
        ListItems,  // _items of a GenericList
        Bytes,
        Object,
    };
    // One object that already has an id but is not written yet. Byte arrays use the span, and the
    // other parts use item, whose real type is given by part and restored by the casts in Drain.
    struct Pending {
        Part part;
        const void* item = nullptr;
        std::span<const std::uint8_t> bytes;
        std::int32_t id = 0;
    };

    std::int32_t NewId() { return nextId_++; }
    // The id is handed out now, so the caller can write a reference to an object whose record
    // comes later in the stream.
    std::int32_t Schedule(Part part, const void* item) {
        std::int32_t id = NewId();
        queue_.push_back({part, item, {}, id});
        return id;
    }
    std::int32_t ScheduleBytes(std::span<const std::uint8_t> bytes) {
        std::int32_t id = NewId();
        queue_.push_back({Part::Bytes, nullptr, bytes, id});
        return id;
    }

    void U8(std::uint8_t v) { out_.push_back(v); }
    void U8(RecordType v) { U8(static_cast<std::uint8_t>(v)); }
    void U8(BinaryType v) { U8(static_cast<std::uint8_t>(v)); }
    void U8(PrimitiveType v) { U8(static_cast<std::uint8_t>(v)); }
    // Low byte first, whatever the byte order of the host: 0x12345678 goes out as 78 56 34 12.
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Count(std::size_t n) { I32(static_cast<std::int32_t>(n)); }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Text(std::string_view s) {
        // Length in bytes as a 7-bit encoded integer, then the UTF-8 bytes.
        auto n = static_cast<std::uint32_t>(s.size());
        // Seven bits at a time, low group first, with the top bit set on all but the last byte. A
        // length of 300 becomes AC 02, while 127 fits in the single byte 7F.
        while (n >= 0x80) {
            U8(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        U8(static_cast<std::uint8_t>(n));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void Reference(std::int32_t id) {
        U8(RecordType::MemberReference);
        I32(id);
    }
    // Every string written takes a fresh id, even when the same text was written before. Equal
    // strings are not shared through references.
    void String(std::string_view s) {
        U8(RecordType::BinaryObjectString);
        I32(NewId());
        Text(s);
    }
    void RawPrimitive(const Value& v);
    // Expects one of the five primitive kinds, because the lookup result is dereferenced
    // unchecked. Element gets here only after null, string, table, list, bytes and object are
    // ruled out.
    void TypedPrimitive(const Value& v) {
        U8(RecordType::MemberPrimitiveTyped);
        U8(*PrimitiveOfKind(v.GetKind()));
        RawPrimitive(v);
    }

    // Runs of nulls inside arrays are written as one record, as the runtime does.
    void FlushNulls(std::size_t& nulls) {
        // Picks the shortest record for the run: 1 null takes one byte, 2 to 255 take two, and
        // longer runs take five. A run of 0 writes nothing, so callers can flush without testing
        // first. The counter is reset for the next run.
        if (nulls == 1) {
            U8(RecordType::ObjectNull);
        } else if (nulls > 1 && nulls < 256) {
            U8(RecordType::ObjectNullMultiple256);
            U8(static_cast<std::uint8_t>(nulls));
        } else if (nulls >= 256) {
            U8(RecordType::ObjectNullMultiple);
            Count(nulls);
        }
        nulls = 0;
    }

    // A value where the declared type is object: boxed primitives carry their type, other
    // objects are referenced and written later.
    void Element(const Value& v, std::size_t& nulls);
    // Writes a string in place, or a reference to a table, list or byte array that is
    // written later; false (nothing written) for any other kind.
    bool StringOrReference(const Value& v);
    void ClassHeader(std::int32_t id, const std::string& signature, RecordType full,
                     const std::function<void()>& writeRest);
    std::int32_t Library(const std::string& name);
    WireType WireTypeOf(const Value& v);
    void TypeInfo(const WireType& t);

    void TableRecord(const Table& t, std::int32_t id);
    void TableKeys(const Table& t, std::int32_t id);
    void TableValues(const Table& t, std::int32_t id);
    void ListClassRecord(std::int32_t id, std::size_t size, std::int32_t itemsId);
    template <class GetTable>
    void TableItemsArray(std::int32_t id, std::size_t size, std::size_t capacity, GetTable get);
    void ListRecord(const List& l, std::int32_t id);
    void BytesRecord(std::span<const std::uint8_t> b, std::int32_t id);
    void ObjectRecord(const Object& o, std::int32_t id);
    void MemberValue(const Value& v, const WireType& t);

    Bytes out_;
    // Objects, strings and libraries share this counter. It starts at 1, which leaves 0 free to
    // mean "no library".
    std::int32_t nextId_ = 1;
    std::deque<Pending> queue_;
    // Library name to id, so a library record is written once and later classes reuse its id.
    std::unordered_map<std::string, std::int32_t> libraries_;
    // Class metadata written so far, by signature: the id of the record that carries it, which
    // later instances name in a ClassWithId record.
    std::unordered_map<std::string, std::int32_t> classes_;
};

// Writes the bare value with no type tag, so a reader must already know the type from a tag, an
// array header or class metadata. Kinds that are not primitive write nothing.
void StreamWriter::RawPrimitive(const Value& v) {
    switch (v.GetKind()) {
        case Kind::Bool:
            U8(static_cast<std::uint8_t>(*v.As<bool>() ? 1 : 0));
            break;
        case Kind::Int32:
            I32(*v.As<std::int32_t>());
            break;
        case Kind::Int64:
            U64(static_cast<std::uint64_t>(*v.As<std::int64_t>()));
            break;
        case Kind::Float:
            // The bit pattern is written as an integer, so values such as negative zero or a NaN
            // payload survive exactly.
            U32(std::bit_cast<std::uint32_t>(*v.As<float>()));
            break;
        case Kind::Double:
            U64(std::bit_cast<std::uint64_t>(*v.As<double>()));
            break;
        default:
            break;
    }
}

// Strings and primitives are complete in one record and are written at once, leaving the queue
// empty. Everything else is queued for Drain, and in each case the root takes id 1.
void StreamWriter::RootValue(const Value& v) {
    switch (v.GetKind()) {
        // Nothing is written and no id is taken, so the root id in the header would name no
        // object. Write turns a null root away before it gets here.
        case Kind::Null:
            break;
        case Kind::String:
            String(*v.As<std::string>());
            break;
        case Kind::Table:
            Schedule(Part::Table, v.As<Table>());
            break;
        case Kind::List:
            Schedule(Part::List, v.As<List>());
            break;
        case Kind::Bytes:
            ScheduleBytes(*v.As<Bytes>());
            break;
        case Kind::Object:
            Schedule(Part::Object, v.As<Object>());
            break;
        default: {
            // A boxed primitive at the root is its System.* struct with one field.
            PrimitiveType type = *PrimitiveOfKind(v.GetKind());
            U8(RecordType::SystemClassWithMembersAndTypes);
            I32(NewId());
            Text(SystemName(type));
            I32(1);
            Text("m_value");
            U8(BinaryType::Primitive);
            U8(type);
            RawPrimitive(v);
            break;
        }
    }
}

void StreamWriter::Drain() {
    while (!queue_.empty()) {
        // A copy, because the entry is popped before it is used and writing it can push further
        // entries.
        Pending p = queue_.front();
        queue_.pop_front();
        switch (p.part) {
            case Part::Table:
                TableRecord(*static_cast<const Table*>(p.item), p.id);
                break;
            case Part::TableKeys:
                TableKeys(*static_cast<const Table*>(p.item), p.id);
                break;
            case Part::TableValues:
                TableValues(*static_cast<const Table*>(p.item), p.id);
                break;
            case Part::TableVector: {
                const auto& v = *static_cast<const std::vector<Table>*>(p.item);
                // The items array gets its id before the list record is written, since that
                // record's first member is a reference to it.
                ListClassRecord(p.id, v.size(), Schedule(Part::TableVectorItems, &v));
                break;
            }
            case Part::TableVectorItems: {
                const auto& v = *static_cast<const std::vector<Table>*>(p.item);
                TableItemsArray(p.id, v.size(), GrownCapacity(v.size()),
                                [&](std::size_t i) { return &v[i]; });
                break;
            }
            case Part::List:
                ListRecord(*static_cast<const List*>(p.item), p.id);
                break;
            case Part::ListItems: {
                const auto& l = *static_cast<const List*>(p.item);
                // A GenericList holds only tables and nulls, as ShapeOf has checked, so a null
                // pointer from As here means a null item.
                TableItemsArray(p.id, l.items.size(), GrownCapacity(l.items.size()),
                                [&](std::size_t i) { return l.items[i].As<Table>(); });
                break;
            }
            case Part::Bytes:
                BytesRecord(p.bytes, p.id);
                break;
            case Part::Object:
                ObjectRecord(*static_cast<const Object*>(p.item), p.id);
                break;
        }
    }
}

// Nulls are only counted here. The pending run is flushed before the next real value, and the
// caller must flush once more after the last element or trailing nulls are lost.
void StreamWriter::Element(const Value& v, std::size_t& nulls) {
    if (v.IsNull()) {
        ++nulls;
        return;
    }
    FlushNulls(nulls);
    if (StringOrReference(v)) return;
    // A boxed struct gets an id of its own and is written later, like any object.
    if (v.GetKind() == Kind::Object)
        Reference(Schedule(Part::Object, v.As<Object>()));
    else
        TypedPrimitive(v);
}

bool StreamWriter::StringOrReference(const Value& v) {
    switch (v.GetKind()) {
        case Kind::String:
            String(*v.As<std::string>());
            return true;
        case Kind::Table:
            // Each occurrence is queued as an object of its own, so a value met in two places is
            // written twice under two ids.
            Reference(Schedule(Part::Table, v.As<Table>()));
            return true;
        case Kind::List:
            Reference(Schedule(Part::List, v.As<List>()));
            return true;
        case Kind::Bytes:
            Reference(ScheduleBytes(*v.As<Bytes>()));
            return true;
        default:
            return false;
    }
}

// Starts a class instance. The first instance of a signature carries the full metadata, and later
// ones just name the record that did. The writeRest callback is skipped for those later instances,
// so it must write metadata only and leave member values and scheduling to the caller.
void StreamWriter::ClassHeader(std::int32_t id, const std::string& signature, RecordType full,
                               const std::function<void()>& writeRest) {
    if (auto it = classes_.find(signature); it != classes_.end()) {
        U8(RecordType::ClassWithId);
        I32(id);
        I32(it->second);
        return;
    }
    // The id may be negative when the first instance was written in place, and later instances
    // then name that negative id.
    classes_.emplace(signature, id);
    U8(full);
    I32(id);
    writeRest();
}

// Writes its record straight into the output on first use, so it has to be called between records,
// not halfway through one.
std::int32_t StreamWriter::Library(const std::string& name) {
    if (auto it = libraries_.find(name); it != libraries_.end()) return it->second;
    std::int32_t id = NewId();
    libraries_.emplace(name, id);
    U8(RecordType::BinaryLibrary);
    I32(id);
    Text(name);
    return id;
}

// Works out how a member will be declared. It can write a library record as a side effect, so
// ObjectRecord calls it for all members before starting its own record.
WireType StreamWriter::WireTypeOf(const Value& v) {
    WireType t;
    auto systemOrClass = [&](const std::string& name, const std::string& library) {
        t.className = name;
        if (library.empty()) {
            t.bin = BinaryType::SystemClass;
        } else {
            t.bin = BinaryType::Class;
            t.library = Library(library);
        }
    };
    switch (v.GetKind()) {
        // A null says nothing about its declared type, so the member is declared as plain object.
        case Kind::Null:
            t.bin = BinaryType::Object;
            break;
        case Kind::String:
            t.bin = BinaryType::String;
            break;
        case Kind::Table:
            systemOrClass(std::string(HASHTABLE_CLASS), {});
            break;
        case Kind::Bytes:
            t.bin = BinaryType::PrimitiveArray;
            t.primitive = PrimitiveType::Byte;
            break;
        case Kind::Object: {
            const Object& o = *v.As<Object>();
            systemOrClass(o.className, o.library);
            break;
        }
        case Kind::List: {
            const List& l = *v.As<List>();
            // The same test as in ListRecord, so a list that fell back to an object array is
            // declared as one too.
            ListShape shape = ShapeOf(l);
            switch (shape.form) {
                case ListForm::GenericList:
                    systemOrClass(std::string(TABLE_LIST_CLASS), {});
                    break;
                case ListForm::ObjectArray:
                    t.bin = BinaryType::ObjectArray;
                    break;
                case ListForm::StringArray:
                    t.bin = BinaryType::StringArray;
                    break;
                case ListForm::PrimitiveArray:
                    t.bin = BinaryType::PrimitiveArray;
                    t.primitive = shape.primitive;
                    break;
                case ListForm::ClassArray:
                    // The member's type is the array, not its element: an element class Foo is
                    // declared as Foo[].
                    systemOrClass(l.elementClass + "[]", l.elementLibrary);
                    break;
            }
            break;
        }
        // Bool, Int32, Int64, Float and Double are what remains, and each has a primitive type to
        // look up.
        default:
            t.bin = BinaryType::Primitive;
            t.primitive = *PrimitiveOfKind(v.GetKind());
            break;
    }
    return t;
}

// Writes the extra data that some declared types need after the type bytes. String, Object,
// ObjectArray and StringArray need none, and the reader knows this from the type byte, so nothing
// stands in for them.
void StreamWriter::TypeInfo(const WireType& t) {
    switch (t.bin) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            U8(t.primitive);
            break;
        case BinaryType::SystemClass:
            Text(t.className);
            break;
        case BinaryType::Class:
            Text(t.className);
            I32(t.library);
            break;
        default:
            break;
    }
}

void StreamWriter::TableRecord(const Table& t, std::int32_t id) {
    // Every table has the same members and types, so a fixed signature is enough. It cannot
    // collide with those of ObjectRecord, which begin with "object" and a separator.
    ClassHeader(id, "Hashtable", RecordType::SystemClassWithMembersAndTypes, [&] {
        Text(HASHTABLE_CLASS);
        I32(7);
        for (std::string_view name : {"LoadFactor", "Version", "Comparer", "HashCodeProvider",
                                      "HashSize", "Keys", "Values"})
            Text(name);
        for (BinaryType b : {BinaryType::Primitive, BinaryType::Primitive, BinaryType::SystemClass,
                             BinaryType::SystemClass, BinaryType::Primitive,
                             BinaryType::ObjectArray, BinaryType::ObjectArray})
            U8(b);
        // Extra type data in member order, for the primitive and class members only: LoadFactor,
        // Version, Comparer, HashCodeProvider, HashSize. Keys and Values are object arrays and
        // have none.
        U8(PrimitiveType::Single);
        U8(PrimitiveType::Int32);
        Text(COMPARER_CLASS);
        Text(HASH_PROVIDER_CLASS);
        U8(PrimitiveType::Int32);
    });
    // Done outside the callback because each table needs its own arrays, including those whose
    // metadata was written earlier. A root table has id 1, so its keys get 2 and its values 3.
    std::int32_t keys = Schedule(Part::TableKeys, &t);
    std::int32_t values = Schedule(Part::TableValues, &t);
    U32(std::bit_cast<std::uint32_t>(LOAD_FACTOR));
    // The version and the bucket count are derived from the number of entries alone. The member
    // values from here on must keep the order of the names in the metadata.
    I32(HashtableVersion(t.Size()));
    U8(RecordType::ObjectNull);  // Comparer
    U8(RecordType::ObjectNull);  // HashCodeProvider
    I32(HashtableBucketCount(t.Size()));
    Reference(keys);
    Reference(values);
}

// Keys and values are two parallel arrays. Both walk the table in the same order, so the key at
// index i belongs to the value at index i.
void StreamWriter::TableKeys(const Table& t, std::int32_t id) {
    U8(RecordType::ArraySingleObject);
    I32(id);
    Count(t.Size());
    for (const auto& e : t) String(e.key);
}

void StreamWriter::TableValues(const Table& t, std::int32_t id) {
    U8(RecordType::ArraySingleObject);
    I32(id);
    Count(t.Size());
    std::size_t nulls = 0;
    for (const auto& e : t) Element(e.value, nulls);
    FlushNulls(nulls);
}

// A List<Hashtable> as built by Add: its version counts the adds.
void StreamWriter::ListClassRecord(std::int32_t id, std::size_t size, std::int32_t itemsId) {
    ClassHeader(id, "List<Hashtable>", RecordType::SystemClassWithMembersAndTypes, [&] {
        Text(TABLE_LIST_CLASS);
        I32(3);
        Text("_items");
        Text("_size");
        Text("_version");
        U8(BinaryType::SystemClass);
        U8(BinaryType::Primitive);
        U8(BinaryType::Primitive);
        Text(TABLE_ARRAY_CLASS);
        U8(PrimitiveType::Int32);
        U8(PrimitiveType::Int32);
    });
    // The values follow the member order _items, _size, _version. The size is written twice
    // because the version equals the number of adds: 5 tables give size 5 and version 5, with an
    // items array of 8 slots.
    Reference(itemsId);
    Count(size);
    Count(size);
}

// Writes the backing array of a table list, reading each item through get, which returns null for
// a null item. Capacity must be at least size, as GrownCapacity ensures, or the count of unused
// slots would wrap around.
template <class GetTable>
void StreamWriter::TableItemsArray(std::int32_t id, std::size_t size, std::size_t capacity,
                                   GetTable get) {
    U8(RecordType::BinaryArray);
    I32(id);
    U8(0);  // single-dimensional, zero-based
    I32(1);
    Count(capacity);
    U8(BinaryType::SystemClass);
    Text(HASHTABLE_CLASS);
    std::size_t nulls = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const Table* t = get(i);
        if (!t) {
            ++nulls;
            continue;
        }
        FlushNulls(nulls);
        Reference(Schedule(Part::Table, t));
    }
    // Unused slots join any nulls at the end of the list in one run. With 5 items and 8 slots the
    // run is 3, or 4 if the last item is null as well.
    nulls += capacity - size;
    FlushNulls(nulls);
}

// Writes the list in the form ShapeOf picks, so the casts in each case rely on its checks. The
// forms that can hold nulls break out of the switch to the final flush, and the other two return
// early.
void StreamWriter::ListRecord(const List& l, std::int32_t id) {
    ListShape shape = ShapeOf(l);
    std::size_t nulls = 0;
    switch (shape.form) {
        case ListForm::GenericList:
            // This form is a class instance with a separate items array, unlike the others, which
            // are a single array record.
            ListClassRecord(id, l.items.size(), Schedule(Part::ListItems, &l));
            return;
        case ListForm::ObjectArray:
            U8(RecordType::ArraySingleObject);
            I32(id);
            Count(l.items.size());
            for (const Value& v : l.items) Element(v, nulls);
            break;
        case ListForm::StringArray:
            U8(RecordType::ArraySingleString);
            I32(id);
            Count(l.items.size());
            for (const Value& v : l.items) {
                if (v.IsNull()) {
                    ++nulls;
                    continue;
                }
                FlushNulls(nulls);
                String(*v.As<std::string>());
            }
            break;
        case ListForm::PrimitiveArray:
            U8(RecordType::ArraySinglePrimitive);
            I32(id);
            Count(l.items.size());
            U8(shape.primitive);
            // No null handling is needed, since ShapeOf accepts this form only when every item has
            // the one primitive kind.
            for (const Value& v : l.items) RawPrimitive(v);
            return;
        case ListForm::ClassArray: {
            bool tables = l.elementClass == HASHTABLE_CLASS && l.elementLibrary.empty();
            // Must come before the array record starts, because it may write a library record of
            // its own. Zero marks a class without a library, as real ids start at 1.
            std::int32_t library = l.elementLibrary.empty() ? 0 : Library(l.elementLibrary);
            U8(RecordType::BinaryArray);
            I32(id);
            U8(0);
            I32(1);
            Count(l.items.size());
            U8(library ? BinaryType::Class : BinaryType::SystemClass);
            Text(l.elementClass);
            if (library) I32(library);
            for (const Value& v : l.items) {
                if (v.IsNull()) {
                    ++nulls;
                    continue;
                }
                // The run of nulls has to go out before the element, or the elements after it
                // would land at the wrong index.
                FlushNulls(nulls);
                if (tables) {
                    Reference(Schedule(Part::Table, v.As<Table>()));
                } else {
                    // Elements of a struct array are written in place, and the runtime numbers
                    // such in-place objects with negative ids.
                    ObjectRecord(*v.As<Object>(), -NewId());
                }
            }
            break;
        }
    }
    FlushNulls(nulls);
}

void StreamWriter::BytesRecord(std::span<const std::uint8_t> b, std::int32_t id) {
    U8(RecordType::ArraySinglePrimitive);
    I32(id);
    Count(b.size());
    U8(PrimitiveType::Byte);
    out_.insert(out_.end(), b.begin(), b.end());
}

// Writes the class header, then the member values in the same order. It calls itself through
// MemberValue for struct fields, so nested structs end up inside the record of their owner, and
// the recursion is as deep as the nesting.
void StreamWriter::ObjectRecord(const Object& o, std::int32_t id) {
    // Library records must come before the class record that names them.
    std::vector<WireType> types;
    types.reserve(o.members.Size());
    for (const auto& e : o.members) types.push_back(WireTypeOf(e.value));
    std::int32_t library = o.library.empty() ? 0 : Library(o.library);

    // Two instances may share metadata only if name, library, member names and all declared types
    // match, because a later instance is read by the types of the first. If one instance has an
    // Int32 member "x" and the next has null there, the signatures differ and the second gets full
    // metadata. The control characters keep neighbouring parts from running together.
    std::string signature = "object\x1f" + o.className + "\x1f" + o.library;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& e = o.members.Entries()[i];
        signature += "\x1f" + e.key + "\x1e" + std::to_string(static_cast<int>(types[i].bin)) +
                     "\x1e" + std::to_string(static_cast<int>(types[i].primitive)) + "\x1e" +
                     types[i].className + "\x1e" + std::to_string(types[i].library);
    }
    // The record type tells the reader whether a library id ends the metadata, so this choice and
    // the last line of the callback must agree.
    RecordType full =
        library ? RecordType::ClassWithMembersAndTypes : RecordType::SystemClassWithMembersAndTypes;
    ClassHeader(id, signature, full, [&] {
        Text(o.className);
        Count(o.members.Size());
        for (const auto& e : o.members) Text(e.key);
        // All type bytes come first and then all extra data, in two passes over the members rather
        // than one pair per member.
        for (const auto& t : types) U8(t.bin);
        for (const auto& t : types) TypeInfo(t);
        if (library) I32(library);
    });
    for (std::size_t i = 0; i < types.size(); ++i)
        MemberValue(o.members.Entries()[i].value, types[i]);
}

// The value must be written as its WireType declares it. Primitives therefore go out without a
// tag, unlike in Element, where the declared type is object.
void StreamWriter::MemberValue(const Value& v, const WireType& t) {
    if (v.IsNull()) {
        // One record per null member. Runs are not merged here as they are in arrays.
        U8(RecordType::ObjectNull);
        return;
    }
    if (StringOrReference(v)) return;
    // A struct field is written in place.
    if (v.GetKind() == Kind::Object)
        ObjectRecord(*v.As<Object>(), -NewId());
    else if (t.bin == BinaryType::Primitive)
        RawPrimitive(v);
}

}  // namespace

// The call order is fixed: header, root, drain, end mark. A table with the single entry "a" = true
// uses ids 1 for the table, 2 and 3 for its key and value arrays, and 4 for the string "a". The
// boolean takes no id.
Bytes WriteTable(const Table& table) {
    StreamWriter w;
    w.Header(1);
    w.RootTable(table);
    w.Drain();
    w.End();
    return w.Take();
}

// The root is a list object, not a bare array. An empty vector still gives a valid list, with size
// 0 and an items array of length 0.
Bytes WriteTableList(const std::vector<Table>& tables) {
    StreamWriter w;
    w.Header(1);
    w.RootTableVector(tables);
    w.Drain();
    w.End();
    return w.Take();
}

// The bytes are not copied until Drain appends them to the output, so the span must stay valid
// during the call. An empty span gives an array of length 0.
Bytes WriteByteArray(std::span<const std::uint8_t> bytes) {
    StreamWriter w;
    w.Header(1);
    w.RootBytes(bytes);
    w.Drain();
    w.End();
    return w.Take();
}

// Takes any kind of value, so unlike the other entry points it can fail, though null is the one
// root it refuses. Nulls inside tables, lists and objects are written normally.
Result<Bytes> Write(const Value& root) {
    if (root.IsNull()) return Error{0, "a null root cannot be written"};
    StreamWriter w;
    w.Header(1);
    w.RootValue(root);
    w.Drain();
    w.End();
    return w.Take();
}

}  // namespace platform::nrbf
