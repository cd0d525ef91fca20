/*
 * Implements the value model and the arithmetic of Hashtable sizes. A Table keeps its entries in a
 * vector for order and an index from key to vector position for lookup, and Set and Erase must
 * keep the two in step. Tables, lists and objects nest through Value, so comparing two values
 * walks down both trees. The sizing functions replay the inserts one at a time instead of using a
 * formula.
 */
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

// ---------------------------------------------------------------------------------------------
// Value model

Table::Table(std::initializer_list<std::pair<std::string, Value>> entries) {
    // A key given twice keeps its first position and takes its last value, as Set replaces in
    // place.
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
    // The pointer leads into the entry vector. Adding a key may reallocate the vector and Erase
    // shifts it, so the pointer must not be kept across either.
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
    // The index takes its copy of the key before the next line moves the key away. The current
    // size is the position the new entry is about to get.
    index_.emplace(key, entries_.size());
    entries_.push_back(TableEntry{std::move(key), std::move(value)});
}

bool Table::Erase(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    // Closing the gap moves later entries down by one, and their index positions must follow:
    // erasing b from a, b, c takes c from 2 to 1. Each erase therefore walks the whole index.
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
    // The form and element names count as well as the items, so an object[] and a string[] with
    // the same strings differ.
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
    // The variant compares the held type before the content, so an Int32 1 and an Int64 1 are
    // unequal. A NaN is unequal even to itself, and so is any tree that holds one.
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
    // Reached only by a number outside the enum.
    return "?";
}

std::string Error::Describe() const {
    return "byte " + std::to_string(offset) + ": " + reason;
}

using namespace format;

// ---------------------------------------------------------------------------------------------
// Hashtable sizing, following the runtime's Hashtable: 3 buckets to start, grown to the next
// prime of its table above twice the size whenever the entry count reaches 0.72 x buckets;
// every insert and every growth bumps the version. (The runtime also rehashes in place when
// collision marks pile up in tables over 100 entries; that depends on the string hashes and is
// left out, which its reader does not mind: it ignores Version.)

namespace {

// Must stay in ascending order, as GetPrime returns the first entry that is large enough.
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
    // The wide type keeps the square from overflowing for candidates near INT_MAX. Even divisors
    // are already ruled out above.
    for (long long divisor = 3; divisor * divisor <= candidate; divisor += 2)
        if (candidate % divisor == 0) return false;
    return true;
}

int GetPrime(int min) {
    for (int p : PRIMES)
        if (p >= min) return p;
    // Setting the low bit gives an odd start, so steps of two visit only odd numbers. INT_MAX is
    // odd too, so i lands on it exactly and the loop ends without overflow.
    for (int i = min | 1; i < INT_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % HASH_PRIME != 0) return i;
    return min;
}

int ExpandPrime(int oldSize) {
    // Doubled in a wider type because twice a large size does not fit in an int. A size of 3
    // doubles to 6, for which GetPrime gives 7.
    long long newSize = 2LL * oldSize;
    if (newSize > MAX_PRIME_ARRAY_LENGTH && MAX_PRIME_ARRAY_LENGTH > oldSize)
        return MAX_PRIME_ARRAY_LENGTH;
    return GetPrime(static_cast<int>(newSize));
}

struct HashtableShape {
    int buckets = 3;
    int version = 0;
};

// Replays the inserts into an empty table, so the cost grows with the entry count. For 3 entries,
// the first two bring version to 2; the third finds the limit of 2 reached, grows to 7 buckets and
// adds two, giving version 4. For 6 entries the result is 17 buckets and version 8.
HashtableShape ShapeAfterInserts(std::size_t entries) {
    HashtableShape shape;
    auto loadSize = [](int buckets) {
        // The cast drops the fraction: 0.72 x 3 is 2.16 and gives 2, and 0.72 x 7 is 5.04 and
        // gives 5.
        return static_cast<int>(LOAD_FACTOR * static_cast<float>(buckets));
    };
    int limit = loadSize(shape.buckets);
    for (std::size_t count = 0; count < entries; ++count) {
        // Growth is checked before the insert, so a table with exactly 2 entries still has 3
        // buckets and only a third one makes it grow.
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
    // No entries give the starting shape, 3 buckets, with a version of 0.
    return ShapeAfterInserts(entries).buckets;
}
int HashtableVersion(std::size_t entries) {
    return ShapeAfterInserts(entries).version;
}

}  // namespace platform::nrbf
