/*
 * Gives names to the raw bytes of the stream: one enum for the kind of record that comes next, one
 * for the declared type of a member or array element, one for the type of a bare value. Two
 * lookups over one table turn a primitive type into its System class name and back, and a third
 * goes from a value's Kind to its primitive type. The enumerators' numbers are the bytes in the
 * file, so changing one changes the format.
 */
#pragma once
// The record and type codes of the runtime's binary object stream, and the names of the classes
// the codec maps to values: what the reader (nrbf_parser.cpp, nrbf_resolver.cpp) and the writer
// (nrbf_writer.cpp) share.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/store/nrbf.h"

namespace platform::nrbf::format {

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

// Primitive, SystemClass, Class and PrimitiveArray are followed by more type information in the
// stream; the other four stand alone (see ReadTypeInfo in the parser).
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

// There is no type 4. Null and String have codes but no entry in PRIMITIVE_NAMES, and the parser
// does not accept them as the type of a bare value.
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
// Matched as a prefix, so a list of any element type is recognised, whatever assembly version its
// full name carries.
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

// Gives an empty view for a type without an entry, such as Null or String.
inline std::string_view SystemName(PrimitiveType type) {
    for (const auto& p : PRIMITIVE_NAMES)
        if (p.type == type) return p.name;
    return {};
}

inline std::optional<PrimitiveType> PrimitiveByName(std::string_view name) {
    for (const auto& p : PRIMITIVE_NAMES)
        if (p.name == name) return p.type;
    return std::nullopt;
}

// Just five kinds have a primitive type. Narrower types were widened when read, so a Byte that
// became an Int32 value gives Int32 here, not Byte.
inline std::optional<PrimitiveType> PrimitiveOfKind(Kind kind) {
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

}  // namespace platform::nrbf::format
