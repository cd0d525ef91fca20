#include "platform/store/nrbf.h"

#include <bit>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <new>

namespace platform::nrbf {

// ---------------------------------------------------------------------------------------------
// Value model

Table::Table(std::initializer_list<std::pair<std::string, Value>> entries) {
    for (const auto& [key, value] : entries) Set(key, value);
}

std::size_t Table::KeyHash::operator()(std::string_view key) const {
    return std::hash<std::string_view>{}(key);
}

bool Table::Contains(std::string_view key) const {
    return index_.find(key) != index_.end();
}

const Value* Table::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

Value* Table::Find(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

void Table::Set(std::string key, Value value) {
    if (Value* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.push_back(TableEntry{std::move(key), std::move(value)});
}

bool Table::Erase(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [name, position] : index_)
        if (position > at) --position;
    return true;
}

std::vector<TableEntry>::const_iterator Table::begin() const {
    return entries_.begin();
}
std::vector<TableEntry>::const_iterator Table::end() const {
    return entries_.end();
}

bool Table::operator==(const Table& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key != other.entries_[i].key) return false;
        if (!(entries_[i].value == other.entries_[i].value)) return false;
    }
    return true;
}

bool List::operator==(const List& other) const {
    return form == other.form && elementClass == other.elementClass &&
           elementLibrary == other.elementLibrary && items == other.items;
}

bool Object::operator==(const Object& other) const {
    return className == other.className && library == other.library && members == other.members;
}

Value::Value(Table v) : data_(std::move(v)) {}
Value::Value(List v) : data_(std::move(v)) {}
Value::Value(Bytes v) : data_(std::move(v)) {}
Value::Value(Object v) : data_(std::move(v)) {}

bool Value::operator==(const Value& other) const {
    return data_ == other.data_;
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "bool";
        case Kind::Int32:
            return "int";
        case Kind::Int64:
            return "long";
        case Kind::Float:
            return "float";
        case Kind::Double:
            return "double";
        case Kind::String:
            return "string";
        case Kind::Table:
            return "table";
        case Kind::List:
            return "list";
        case Kind::Bytes:
            return "bytes";
        case Kind::Object:
            return "object";
    }
    return "?";
}

std::string Error::Describe() const {
    return "byte " + std::to_string(offset) + ": " + reason;
}

// ---------------------------------------------------------------------------------------------
// Format constants

namespace {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

constexpr std::string_view HASHTABLE_CLASS = "System.Collections.Hashtable";
constexpr std::string_view COMPARER_CLASS = "System.Collections.IComparer";
constexpr std::string_view HASH_PROVIDER_CLASS = "System.Collections.IHashCodeProvider";
constexpr std::string_view GENERIC_LIST_PREFIX = "System.Collections.Generic.List`1[[";
// List<T> and Hashtable both live in the runtime's core library, so the list is a system
// class: no library record precedes it.
constexpr std::string_view TABLE_LIST_CLASS =
    "System.Collections.Generic.List`1[[System.Collections.Hashtable, mscorlib, "
    "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view TABLE_ARRAY_CLASS = "System.Collections.Hashtable[]";

// new Hashtable() stores 0.72 times the requested load factor of 1.
constexpr float LOAD_FACTOR = 0.72f;

struct PrimitiveName {
    PrimitiveType type;
    std::string_view name;
};
constexpr PrimitiveName PRIMITIVE_NAMES[] = {
    {PrimitiveType::Boolean, "System.Boolean"},   {PrimitiveType::Byte, "System.Byte"},
    {PrimitiveType::Char, "System.Char"},         {PrimitiveType::Decimal, "System.Decimal"},
    {PrimitiveType::Double, "System.Double"},     {PrimitiveType::Int16, "System.Int16"},
    {PrimitiveType::Int32, "System.Int32"},       {PrimitiveType::Int64, "System.Int64"},
    {PrimitiveType::SByte, "System.SByte"},       {PrimitiveType::Single, "System.Single"},
    {PrimitiveType::TimeSpan, "System.TimeSpan"}, {PrimitiveType::DateTime, "System.DateTime"},
    {PrimitiveType::UInt16, "System.UInt16"},     {PrimitiveType::UInt32, "System.UInt32"},
    {PrimitiveType::UInt64, "System.UInt64"},
};

std::string_view SystemName(PrimitiveType type) {
    for (const auto& p : PRIMITIVE_NAMES)
        if (p.type == type) return p.name;
    return {};
}

std::optional<PrimitiveType> PrimitiveByName(std::string_view name) {
    for (const auto& p : PRIMITIVE_NAMES)
        if (p.name == name) return p.type;
    return std::nullopt;
}

std::optional<PrimitiveType> PrimitiveOfKind(Kind kind) {
    switch (kind) {
        case Kind::Bool:
            return PrimitiveType::Boolean;
        case Kind::Int32:
            return PrimitiveType::Int32;
        case Kind::Int64:
            return PrimitiveType::Int64;
        case Kind::Float:
            return PrimitiveType::Single;
        case Kind::Double:
            return PrimitiveType::Double;
        default:
            return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Hashtable sizing, following the runtime's Hashtable: 3 buckets to start, grown to the next
// prime of its table above twice the size whenever the entry count reaches 0.72 x buckets;
// every insert and every growth bumps the version. (The runtime also rehashes in place when
// collision marks pile up in tables over 100 entries; that depends on the string hashes and is
// left out, which its reader does not mind: it ignores Version.)

constexpr int PRIMES[] = {3,       7,       11,      17,      23,      29,      37,      47,
                          59,      71,      89,      107,     131,     163,     197,     239,
                          293,     353,     431,     521,     631,     761,     919,     1103,
                          1327,    1597,    1931,    2333,    2801,    3371,    4049,    4861,
                          5839,    7013,    8419,    10103,   12143,   14591,   17519,   21023,
                          25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
                          108631,  130363,  156437,  187751,  225307,  270371,  324449,  389357,
                          467237,  560689,  672827,  807403,  968897,  1162687, 1395263, 1674319,
                          2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
constexpr int MAX_PRIME_ARRAY_LENGTH = 0x7FEFFFFD;
constexpr int HASH_PRIME = 101;

bool IsPrime(int candidate) {
    if ((candidate & 1) == 0) return candidate == 2;
    for (long long divisor = 3; divisor * divisor <= candidate; divisor += 2)
        if (candidate % divisor == 0) return false;
    return true;
}

int GetPrime(int min) {
    for (int p : PRIMES)
        if (p >= min) return p;
    for (int i = min | 1; i < INT_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % HASH_PRIME != 0) return i;
    return min;
}

int ExpandPrime(int oldSize) {
    long long newSize = 2LL * oldSize;
    if (newSize > MAX_PRIME_ARRAY_LENGTH && MAX_PRIME_ARRAY_LENGTH > oldSize)
        return MAX_PRIME_ARRAY_LENGTH;
    return GetPrime(static_cast<int>(newSize));
}

struct HashtableShape {
    int buckets = 3;
    int version = 0;
};

HashtableShape ShapeAfterInserts(std::size_t entries) {
    HashtableShape shape;
    auto loadSize = [](int buckets) {
        return static_cast<int>(LOAD_FACTOR * static_cast<float>(buckets));
    };
    int limit = loadSize(shape.buckets);
    for (std::size_t count = 0; count < entries; ++count) {
        if (count >= static_cast<std::size_t>(limit)) {
            shape.buckets = ExpandPrime(shape.buckets);
            limit = loadSize(shape.buckets);
            ++shape.version;
        }
        ++shape.version;
    }
    return shape;
}

}  // namespace

int HashtableBucketCount(std::size_t entries) {
    return ShapeAfterInserts(entries).buckets;
}
int HashtableVersion(std::size_t entries) {
    return ShapeAfterInserts(entries).version;
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// A List<T> grown by Add: 4 slots at first, doubled when full.
std::size_t GrownCapacity(std::size_t size) {
    if (size == 0) return 0;
    std::size_t capacity = 4;
    while (capacity < size) capacity *= 2;
    return capacity;
}

struct ListShape {
    ListForm form = ListForm::ObjectArray;
    PrimitiveType primitive = PrimitiveType::Int32;
};

bool IsTableOrNull(const Value& v) {
    return v.IsNull() || v.As<Table>();
}

ListShape ShapeOf(const List& list) {
    const auto& items = list.items;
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
            std::optional<Kind> kind;
            if (auto named = PrimitiveByName(list.elementClass)) {
                for (Kind k : {Kind::Bool, Kind::Int32, Kind::Int64, Kind::Float, Kind::Double})
                    if (PrimitiveOfKind(k) == named) kind = k;
            }
            if (!kind && !items.empty() && PrimitiveOfKind(items.front().GetKind()))
                kind = items.front().GetKind();
            if (kind && all([&](const Value& v) { return v.GetKind() == *kind; }))
                return {ListForm::PrimitiveArray, *PrimitiveOfKind(*kind)};
            break;
        }
        case ListForm::ClassArray:
            if (list.elementClass.empty()) break;
            if (list.elementClass == HASHTABLE_CLASS && list.elementLibrary.empty()) {
                if (all(IsTableOrNull)) return {ListForm::ClassArray};
                break;
            }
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

struct WireType {
    BinaryType bin = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::string className;
    std::int32_t library = 0;  // non-zero for BinaryType::Class
};

class StreamWriter {
  public:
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
    struct Pending {
        Part part;
        const void* item = nullptr;
        std::span<const std::uint8_t> bytes;
        std::int32_t id = 0;
    };

    std::int32_t NewId() { return nextId_++; }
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
    void String(std::string_view s) {
        U8(RecordType::BinaryObjectString);
        I32(NewId());
        Text(s);
    }
    void RawPrimitive(const Value& v);
    void TypedPrimitive(const Value& v) {
        U8(RecordType::MemberPrimitiveTyped);
        U8(*PrimitiveOfKind(v.GetKind()));
        RawPrimitive(v);
    }

    // Runs of nulls inside arrays are written as one record, as the runtime does.
    void FlushNulls(std::size_t& nulls) {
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
    std::int32_t nextId_ = 1;
    std::deque<Pending> queue_;
    std::unordered_map<std::string, std::int32_t> libraries_;
    // Class metadata written so far, by signature: the id of the record that carries it, which
    // later instances name in a ClassWithId record.
    std::unordered_map<std::string, std::int32_t> classes_;
};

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
            U32(std::bit_cast<std::uint32_t>(*v.As<float>()));
            break;
        case Kind::Double:
            U64(std::bit_cast<std::uint64_t>(*v.As<double>()));
            break;
        default:
            break;
    }
}

void StreamWriter::RootValue(const Value& v) {
    switch (v.GetKind()) {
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

void StreamWriter::Element(const Value& v, std::size_t& nulls) {
    if (v.IsNull()) {
        ++nulls;
        return;
    }
    FlushNulls(nulls);
    switch (v.GetKind()) {
        case Kind::String:
            String(*v.As<std::string>());
            break;
        case Kind::Table:
            Reference(Schedule(Part::Table, v.As<Table>()));
            break;
        case Kind::List:
            Reference(Schedule(Part::List, v.As<List>()));
            break;
        case Kind::Bytes:
            Reference(ScheduleBytes(*v.As<Bytes>()));
            break;
        // A boxed struct gets an id of its own and is written later, like any object.
        case Kind::Object:
            Reference(Schedule(Part::Object, v.As<Object>()));
            break;
        default:
            TypedPrimitive(v);
            break;
    }
}

void StreamWriter::ClassHeader(std::int32_t id, const std::string& signature, RecordType full,
                               const std::function<void()>& writeRest) {
    if (auto it = classes_.find(signature); it != classes_.end()) {
        U8(RecordType::ClassWithId);
        I32(id);
        I32(it->second);
        return;
    }
    classes_.emplace(signature, id);
    U8(full);
    I32(id);
    writeRest();
}

std::int32_t StreamWriter::Library(const std::string& name) {
    if (auto it = libraries_.find(name); it != libraries_.end()) return it->second;
    std::int32_t id = NewId();
    libraries_.emplace(name, id);
    U8(RecordType::BinaryLibrary);
    I32(id);
    Text(name);
    return id;
}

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
                    systemOrClass(l.elementClass + "[]", l.elementLibrary);
                    break;
            }
            break;
        }
        default:
            t.bin = BinaryType::Primitive;
            t.primitive = *PrimitiveOfKind(v.GetKind());
            break;
    }
    return t;
}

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
        U8(PrimitiveType::Single);
        U8(PrimitiveType::Int32);
        Text(COMPARER_CLASS);
        Text(HASH_PROVIDER_CLASS);
        U8(PrimitiveType::Int32);
    });
    HashtableShape shape = ShapeAfterInserts(t.Size());
    std::int32_t keys = Schedule(Part::TableKeys, &t);
    std::int32_t values = Schedule(Part::TableValues, &t);
    U32(std::bit_cast<std::uint32_t>(LOAD_FACTOR));
    I32(shape.version);
    U8(RecordType::ObjectNull);  // Comparer
    U8(RecordType::ObjectNull);  // HashCodeProvider
    I32(shape.buckets);
    Reference(keys);
    Reference(values);
}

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
    Reference(itemsId);
    Count(size);
    Count(size);
}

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
    nulls += capacity - size;
    FlushNulls(nulls);
}

void StreamWriter::ListRecord(const List& l, std::int32_t id) {
    ListShape shape = ShapeOf(l);
    std::size_t nulls = 0;
    switch (shape.form) {
        case ListForm::GenericList:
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
            for (const Value& v : l.items) RawPrimitive(v);
            return;
        case ListForm::ClassArray: {
            bool tables = l.elementClass == HASHTABLE_CLASS && l.elementLibrary.empty();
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

void StreamWriter::ObjectRecord(const Object& o, std::int32_t id) {
    // Library records must come before the class record that names them.
    std::vector<WireType> types;
    types.reserve(o.members.Size());
    for (const auto& e : o.members) types.push_back(WireTypeOf(e.value));
    std::int32_t library = o.library.empty() ? 0 : Library(o.library);

    std::string signature = "object\x1f" + o.className + "\x1f" + o.library;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& e = o.members.Entries()[i];
        signature += "\x1f" + e.key + "\x1e" + std::to_string(static_cast<int>(types[i].bin)) +
                     "\x1e" + std::to_string(static_cast<int>(types[i].primitive)) + "\x1e" +
                     types[i].className + "\x1e" + std::to_string(types[i].library);
    }
    RecordType full =
        library ? RecordType::ClassWithMembersAndTypes : RecordType::SystemClassWithMembersAndTypes;
    ClassHeader(id, signature, full, [&] {
        Text(o.className);
        Count(o.members.Size());
        for (const auto& e : o.members) Text(e.key);
        for (const auto& t : types) U8(t.bin);
        for (const auto& t : types) TypeInfo(t);
        if (library) I32(library);
    });
    for (std::size_t i = 0; i < types.size(); ++i)
        MemberValue(o.members.Entries()[i].value, types[i]);
}

void StreamWriter::MemberValue(const Value& v, const WireType& t) {
    switch (v.GetKind()) {
        case Kind::Null:
            U8(RecordType::ObjectNull);
            break;
        case Kind::String:
            String(*v.As<std::string>());
            break;
        case Kind::Table:
            Reference(Schedule(Part::Table, v.As<Table>()));
            break;
        case Kind::List:
            Reference(Schedule(Part::List, v.As<List>()));
            break;
        case Kind::Bytes:
            Reference(ScheduleBytes(*v.As<Bytes>()));
            break;
        // A struct field is written in place.
        case Kind::Object:
            ObjectRecord(*v.As<Object>(), -NewId());
            break;
        default:
            if (t.bin == BinaryType::Primitive) RawPrimitive(v);
            break;
    }
}

}  // namespace

Bytes WriteTable(const Table& table) {
    StreamWriter w;
    w.Header(1);
    w.RootTable(table);
    w.Drain();
    w.End();
    return w.Take();
}

Bytes WriteTableList(const std::vector<Table>& tables) {
    StreamWriter w;
    w.Header(1);
    w.RootTableVector(tables);
    w.Drain();
    w.End();
    return w.Take();
}

Bytes WriteByteArray(std::span<const std::uint8_t> bytes) {
    StreamWriter w;
    w.Header(1);
    w.RootBytes(bytes);
    w.Drain();
    w.End();
    return w.Take();
}

Result<Bytes> Write(const Value& root) {
    if (root.IsNull()) return Error{0, "a null root cannot be written"};
    StreamWriter w;
    w.Header(1);
    w.RootValue(root);
    w.Drain();
    w.End();
    return w.Take();
}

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

struct Node {
    NodeKind kind = NodeKind::String;
    std::int32_t id = 0;
    std::size_t offset = 0;  // where its record starts
    std::size_t textPos = 0;
    std::size_t textLength = 0;
    std::size_t meta = 0;
    ListForm form = ListForm::ObjectArray;
    std::string elementClass;
    std::string elementLibrary;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::size_t length = 0;
    std::size_t dataPos = 0;
    std::vector<Slot> slots;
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
    explicit Parser(std::span<const std::uint8_t> data) : cur_(data) {}

    // Parses the whole stream; returns the root object's id.
    std::int32_t Run();

    const std::vector<Node>& Nodes() const { return nodes_; }
    const std::vector<ClassMeta>& Metas() const { return metas_; }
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
    std::vector<Node> nodes_;
    std::vector<ClassMeta> metas_;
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
        std::size_t countAt = cur_.Pos();
        std::int32_t count = Length("member count");
        if (static_cast<std::size_t>(count) > cur_.Left())
            Fail(countAt, "member count " + std::to_string(count) + " does not fit the file");
        // No reserving by the declared count: the vectors grow with what is actually there.
        for (std::int32_t i = 0; i < count; ++i) meta.names.push_back(cur_.Text("a member name"));
        meta.hasTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                        type == RecordType::ClassWithMembersAndTypes;
        if (meta.hasTypes) {
            std::vector<BinaryType> bins;
            for (std::int32_t i = 0; i < count; ++i) bins.push_back(ReadBinaryType());
            meta.types.reserve(bins.size());
            for (BinaryType b : bins) meta.types.push_back(ReadTypeInfo(b));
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
    node.textPos = pos;
    node.textLength = length;
    return AddNode(std::move(node));
}

std::vector<Slot> Parser::ParseElements(std::int32_t length, int depth) {
    auto total = static_cast<std::size_t>(length);
    std::vector<Slot> slots;
    std::size_t filled = 0;
    while (filled < total) {
        std::size_t at = cur_.Pos();
        Slot slot = ParseSlot(depth, true);
        if (slot.kind == SlotKind::NullRun) {
            auto run = static_cast<std::size_t>(slot.number);
            if (run > total - filled)
                Fail(at, "a run of " + std::to_string(run) + " nulls overruns an array of " +
                             std::to_string(total));
            filled += run;
        } else {
            ++filled;
        }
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
            node.elementClass = std::move(element.className);
            node.elementLibrary = std::move(element.library);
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

// Every value costs this much of the budget, and strings and byte arrays their length too.
constexpr std::size_t VALUE_COST = 8;

class Resolver {
  public:
    Resolver(const Parser& parser, std::span<const std::uint8_t> data)
        : parser_(parser),
          data_(data),
          budget_(16 * data.size() + 256 * 1024),
          onPath_(parser.Nodes().size(), false) {}

    Value Root(std::int32_t id) {
        auto node = parser_.NodeOf(id);
        if (!node) Fail(1, "the root object " + std::to_string(id) + " is not in the file");
        return FromNode(*node, 0);
    }

  private:
    void Charge(std::size_t units, std::size_t at) {
        if (units > budget_ - used_)
            Fail(at,
                 "the file expands to far more data than its size holds (shared references "
                 "or null runs)");
        used_ += units;
    }

    Value FromSlot(const Slot& slot, int depth) {
        Charge(VALUE_COST, slot.where);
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
        std::vector<Value> items;
        items.reserve(node.slots.size());
        for (const Slot& slot : node.slots) {
            if (slot.kind == SlotKind::NullRun) {
                auto run = static_cast<std::size_t>(slot.number);
                Charge(run * VALUE_COST, slot.where);
                items.resize(items.size() + run);
            } else {
                items.push_back(FromSlot(slot, depth));
            }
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
        std::string text = c.Text("a decimal");
        pos = c.Pos();
        Charge(text.size(), at);
        return Value(std::move(text));
    }

    Value Convert(const Node& node, int depth) {
        switch (node.kind) {
            case NodeKind::String:
                Charge(node.textLength, node.offset);
                return Value(std::string(reinterpret_cast<const char*>(data_.data() + node.textPos),
                                         node.textLength));
            case NodeKind::PrimitiveArray: {
                if (node.primitive == PrimitiveType::Byte) {
                    Charge(node.length, node.offset);
                    auto first = data_.begin() + static_cast<std::ptrdiff_t>(node.dataPos);
                    return Value(Bytes(first, first + static_cast<std::ptrdiff_t>(node.length)));
                }
                List list;
                list.form = ListForm::PrimitiveArray;
                list.elementClass = std::string(SystemName(node.primitive));
                Charge(node.length * VALUE_COST, node.offset);
                list.items.reserve(node.length);
                std::size_t pos = node.dataPos;
                for (std::size_t i = 0; i < node.length; ++i)
                    list.items.push_back(PrimitiveAt(node.primitive, pos));
                return Value(std::move(list));
            }
            case NodeKind::Array: {
                List list;
                list.form = node.form;
                list.elementClass = node.elementClass;
                list.elementLibrary = node.elementLibrary;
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
        object.className = meta.name;
        object.library = meta.library;
        for (std::size_t i = 0; i < meta.names.size(); ++i) {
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
    std::size_t budget_;
    std::size_t used_ = 0;
    std::vector<bool> onPath_;
};

}  // namespace

Result<Value> Read(std::span<const std::uint8_t> bytes) {
    try {
        Parser parser(bytes);
        std::int32_t root = parser.Run();
        Resolver resolver(parser, bytes);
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
