// The reader of the runtime's binary object streams: its entry points. The two passes are
// nrbf_parser.cpp (records off the byte stream) and nrbf_resolver.cpp (references into values).

#include <exception>
#include <new>
#include <string>

#include "platform/store/nrbf.h"
#include "platform/store/nrbf_reader.h"

namespace platform::nrbf {

// Runs both passes over a byte stream and turns whatever they throw into an Error, so a damaged
// stream comes back as a result and not as an exception. The typed readers build on it: each
// passes its Error on unchanged, then checks the kind of the root and moves the contents out of
// it.
Result<Value> Read(std::span<const std::uint8_t> bytes) {
    try {
        // One budget serves both passes, so nodes and values count against the same limit: 1,000
        // bytes of input allow 16 * 1,000 + 8,388,608 = 8,404,608.
        reading::MemoryBudget budget(bytes.size());
        reading::ParsedStream stream = reading::Parse(bytes, budget);
        return reading::Resolve(stream, bytes, budget);
    } catch (const reading::Failure& f) {
        return Error{f.offset, f.reason};
    } catch (const std::bad_alloc&) {
        // Must stay ahead of the std::exception handler, which would catch bad_alloc too.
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
    // One item of another kind fails the whole list; an empty list gives an empty vector.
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
    // Only an array of Byte resolves to Bytes; an SByte array becomes a List and is refused here.
    if (Bytes* b = root.Get().As<Bytes>()) return std::move(*b);
    return Error{0, std::string("the root object is a ") + KindName(root.Get().GetKind()) +
                        ", not a byte array"};
}

}  // namespace platform::nrbf
