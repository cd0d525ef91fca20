/*
 * Shows progress files as JSON and changes single keys in them. Run picks the command from the
 * first argument. Show decodes the whole file, then hands the root value to JsonPrinter, which
 * recurses through it and writes straight to the stream. Write parses its assignments through
 * ParseAssignment, checks the target with MayWrite, lays the changes over the table already in the
 * file and replaces the file in one step. Show and Write report problems through Fail, whose
 * result becomes the exit status.
 */
#include "progress/progress_file_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/store/file_io.h"

namespace nrbf = platform::nrbf;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* USAGE =
    "usage: velunor-progress show FILE\n"
    "       velunor-progress write [--force] FILE key=type:value ...\n"
    "types: float, int, double, long, bool, string\n"
    "write changes the keys it is given and keeps the others; --force replaces a file that\n"
    "cannot be read as a progress file\n";

// The text must be a number from end to end: from_chars skips no white space and takes no leading
// "+", and the check on end refuses leftovers, so "12abc" fails although 12 was read. A value
// outside T's range sets ec and fails too. For float and double, "NaN" and "Infinity" are
// accepted.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

int Fail(std::ostream& err, const std::string& reason) {
    err << "velunor-progress: " << reason << "\n";
    return 1;
}

// Prints values as indented JSON straight to the stream, so that showing a file costs no more
// memory than reading it.
class JsonPrinter {
  public:
    explicit JsonPrinter(std::ostream& out) : out_(out) {}

    // A root table, or a root list of nothing but tables, prints without a type wrapper of its
    // own; any other root goes through Typed so that its kind is not lost. An empty list passes
    // AllTables and prints as [].
    void Root(const nrbf::Value& root) {
        if (const nrbf::Table* t = root.As<nrbf::Table>()) {
            TableBody(*t, 0);
        } else if (const nrbf::List* l = root.As<nrbf::List>(); l && AllTables(*l)) {
            Sequence(l->items.size(), 0, [&](std::size_t i, int depth) {
                TableBody(*l->items[i].As<nrbf::Table>(), depth);
            });
        } else {
            Typed(root, 0);
        }
        out_ << "\n";
    }

  private:
    static bool AllTables(const nrbf::List& l) {
        for (const auto& item : l.items)
            if (!item.As<nrbf::Table>()) return false;
        return true;
    }

    void Indent(int depth) {
        for (int i = 0; i < depth; ++i) out_ << "  ";
    }

    // Borrows the JSON library's string escaping, quotes included. The replace handler turns
    // invalid UTF-8 into the replacement character, where the default handler would throw in the
    // middle of the output.
    void Text(std::string_view text) {
        out_ << json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
    }

    // "[" items "]", each on its own line; `item(i, depth)` prints item i.
    template <class Item>
    void Sequence(std::size_t count, int depth, Item item) {
        if (count == 0) {
            out_ << "[]";
            return;
        }
        out_ << "[\n";
        for (std::size_t i = 0; i < count; ++i) {
            Indent(depth + 1);
            item(i, depth + 1);
            out_ << (i + 1 < count ? ",\n" : "\n");
        }
        Indent(depth);
        out_ << "]";
    }

    // {"key": typed value, ...} in the table's order.
    void TableBody(const nrbf::Table& t, int depth) {
        if (t.Empty()) {
            out_ << "{}";
            return;
        }
        out_ << "{\n";
        std::size_t i = 0;
        for (const auto& e : t) {
            Indent(depth + 1);
            Text(e.key);
            out_ << ": ";
            Typed(e.value, depth + 1);
            out_ << (++i < t.Size() ? ",\n" : "\n");
        }
        Indent(depth);
        out_ << "}";
    }

    // JSON has no NaN or infinities: they are shown as the texts "NaN", "Infinity" and
    // "-Infinity" (which write takes back as float or double values).
    template <class F>
    void Real(F f) {
        // Both cases must leave before to_chars, which would write nan or inf without quotes and
        // break the JSON.
        if (std::isnan(f)) return Text("NaN");
        if (std::isinf(f)) return Text(f > 0 ? "Infinity" : "-Infinity");
        // The shortest text that reads back as the same number (340.5, not 340.5000000001).
        char text[64];
        // Works on F itself, not on a widened double: the float 0.1 prints as 0.1, while the same
        // value as a double would print as 0.10000000149011612. A whole number gets no decimal
        // point, so only the type entry tells a float 340 from an int.
        auto result = std::to_chars(text, text + sizeof text, f);
        out_ << std::string_view(text, static_cast<std::size_t>(result.ptr - text));
    }

    // Prints the value without its own type. The kind chosen by the switch means the matching As
    // succeeds, so its pointer is used unchecked. Values inside tables and lists go back through
    // Typed and carry their types again.
    void Plain(const nrbf::Value& v, int depth) {
        switch (v.GetKind()) {
            case nrbf::Kind::Null:
                out_ << "null";
                break;
            case nrbf::Kind::Bool:
                out_ << (*v.As<bool>() ? "true" : "false");
                break;
            case nrbf::Kind::Int32:
                out_ << *v.As<std::int32_t>();
                break;
            case nrbf::Kind::Int64:
                out_ << *v.As<std::int64_t>();
                break;
            case nrbf::Kind::Float:
                Real(*v.As<float>());
                break;
            case nrbf::Kind::Double:
                Real(*v.As<double>());
                break;
            case nrbf::Kind::String:
                Text(*v.As<std::string>());
                break;
            case nrbf::Kind::Table:
                TableBody(*v.As<nrbf::Table>(), depth);
                break;
            case nrbf::Kind::List: {
                const auto& items = v.As<nrbf::List>()->items;
                Sequence(items.size(), depth, [&](std::size_t i, int d) { Typed(items[i], d); });
                break;
            }
            case nrbf::Kind::Bytes: {
                const auto& bytes = *v.As<nrbf::Bytes>();
                out_ << "[";
                // int{} makes each byte print as a number; a stream would write a bare 8-bit value
                // as a character.
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    out_ << (i ? ", " : "") << int{bytes[i]};
                out_ << "]";
                break;
            }
            case nrbf::Kind::Object:
                TableBody(v.As<nrbf::Object>()->members, depth);
                break;
        }
    }

    // {"type": ..., ["class": ...,] "value": ...}
    void Typed(const nrbf::Value& v, int depth) {
        out_ << "{\n";
        Indent(depth + 1);
        out_ << "\"type\": \"" << nrbf::KindName(v.GetKind()) << "\",\n";
        if (const nrbf::Object* o = v.As<nrbf::Object>()) {
            Indent(depth + 1);
            out_ << "\"class\": ";
            Text(o->className);
            out_ << ",\n";
        }
        Indent(depth + 1);
        out_ << "\"value\": ";
        Plain(v, depth + 1);
        out_ << "\n";
        Indent(depth);
        out_ << "}";
    }

    std::ostream& out_;
};

int Show(const std::string& path, std::ostream& out, std::ostream& err) {
    platform::FileRead file = platform::ReadWholeFile(path);
    if (file.status == platform::FileRead::Status::Missing)
        return Fail(err, "cannot read " + path + ": no such file");
    if (!file.Ok()) return Fail(err, "cannot read " + path + ": " + file.error);
    auto root = nrbf::Read(file.Bytes());
    // Decoding is complete before the first character is printed, so a damaged file leaves the
    // output stream untouched.
    if (!root) return Fail(err, path + ": " + root.GetError().Describe());
    JsonPrinter(out).Root(root.Get());
    return 0;
}

// Whether the user may write `path` (an existing file): the system must allow it and the file
// must not be marked read-only (the owner's own "no" counts even for the superuser).
bool MayWrite(const std::string& path, std::string* why) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return true;  // a new file: the write itself decides
    if (S_ISDIR(info.st_mode)) {
        *why = "it is a folder";
        return false;
    }
    // The mark comes first, so its owner hears the same reason whoever runs the tool.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        *why = "it is read-only";
        return false;
    }
    // Covers what the mode bits alone do not tell, such as a file of another owner or a file
    // system mounted read-only; errno then gives the reason.
    if (::access(path.c_str(), W_OK) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

int Write(const std::vector<std::string>& args, std::ostream& err) {
    bool force = false;
    std::vector<std::string> rest;
    // Starts at 1 because args[0] is the command. --force counts only before FILE: after it, the
    // word lands in rest and is then refused as an assignment.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--force" && rest.empty())
            force = true;
        else
            rest.push_back(args[i]);
    }
    if (rest.empty()) return Fail(err, "write needs a FILE");
    const std::string& path = rest[0];
    if (rest.size() < 2) return Fail(err, "write needs at least one key=type:value to change");
    nrbf::Table changes;
    // Every assignment is parsed before the file is looked at, so one bad argument leaves the file
    // as it was. A repeated key is refused rather than letting the last one win.
    for (std::size_t i = 1; i < rest.size(); ++i) {
        std::string error;
        auto assignment = ProgressFileTool::ParseAssignment(rest[i], &error);
        if (!assignment) return Fail(err, error);
        if (changes.Contains(assignment->first))
            return Fail(err, "key \"" + assignment->first + "\" is given twice");
        changes.Set(std::move(assignment->first), std::move(assignment->second));
    }

    // Through a symbolic link, the file it points at is read, checked and replaced.
    std::string target = platform::WriteTarget(path);
    std::string why;
    // Asked before reading, and --force does not lift it: that option is about content that cannot
    // be read, not about permission to write. Messages name path as typed, while the work is done
    // on target.
    if (!MayWrite(target, &why)) return Fail(err, "cannot write " + path + ": " + why);
    nrbf::Table table;
    platform::FileRead file = platform::ReadWholeFile(target);
    const std::string forceHint = "; use --force to replace it";
    // A missing file matches neither branch, so the table stays empty and no --force is needed to
    // create the file. With --force, a file that cannot be read or decoded also starts from the
    // empty table and loses its old keys; one that decodes keeps them, --force or not.
    if (file.status == platform::FileRead::Status::Unreadable) {
        if (!force) return Fail(err, "cannot read " + path + ": " + file.error + forceHint);
    } else if (file.Ok()) {
        auto read = nrbf::ReadTable(file.Bytes());
        if (read)
            table = std::move(read).Get();
        else if (!force)
            return Fail(err, path + " is not a progress file (" + read.GetError().Describe() + ")" +
                                 forceHint);
    }
    // The new value brings its own type, which is not compared with the old one: level=float:3
    // over an int leaves a float.
    for (const auto& change : changes) table.Set(change.key, change.value);

    nrbf::Bytes bytes = nrbf::WriteTable(table);
    std::string error;
    if (!platform::WriteFileAtomic(
            target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            &error))
        return Fail(err, "cannot write " + path + ": " + error);
    return 0;
}

}  // namespace

// The key ends at the first "=", the type at the first ":" after it, and the rest is the text. So
// a:b=string:x=1:2 splits at 3 and 10 into the key a:b, the type string and the text x=1:2. A key
// may hold ":" but not "=", and may not be empty.
std::optional<std::pair<std::string, nrbf::Value>> ProgressFileTool::ParseAssignment(
    std::string_view argument, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::pair<std::string, nrbf::Value>> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::size_t equals = argument.find('=');
    std::size_t colon = equals == std::string_view::npos ? equals : argument.find(':', equals);
    if (equals == std::string_view::npos || colon == std::string_view::npos || equals == 0)
        return fail("\"" + std::string(argument) + "\" is not key=type:value");
    std::string key(argument.substr(0, equals));
    std::string_view type = argument.substr(equals + 1, colon - equals - 1);
    std::string_view text = argument.substr(colon + 1);
    auto bad = [&] {
        return fail("\"" + std::string(text) + "\" is not a " + std::string(type) + " (key \"" +
                    key + "\")");
    };
    // Taken as it stands, without trimming or escapes; an empty text after the colon is a valid
    // string, though not a valid number or bool.
    if (type == "string") return std::pair{key, nrbf::Value(std::string(text))};
    if (type == "bool") {
        if (text == "true") return std::pair{key, nrbf::Value(true)};
        if (text == "false") return std::pair{key, nrbf::Value(false)};
        return bad();
    }
    // The type word fixes the stored kind, and nothing is widened when the number does not fit:
    // int:2147483648 is refused and needs long.
    if (type == "int") {
        if (auto v = ParseNumber<std::int32_t>(text)) return std::pair{key, nrbf::Value(*v)};
        return bad();
    }
    if (type == "long") {
        if (auto v = ParseNumber<std::int64_t>(text)) return std::pair{key, nrbf::Value(*v)};
        return bad();
    }
    // Parsed directly as a float, so 1e39 is out of range and refused here, though double takes
    // it.
    if (type == "float") {
        if (auto v = ParseNumber<float>(text)) return std::pair{key, nrbf::Value(*v)};
        return bad();
    }
    if (type == "double") {
        if (auto v = ParseNumber<double>(text)) return std::pair{key, nrbf::Value(*v)};
        return bad();
    }
    return fail("unknown type \"" + std::string(type) + "\" (key \"" + key +
                "\"); use float, int, double, long, bool or string");
}

int ProgressFileTool::Run(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        out << USAGE;
        return 0;
    }
    if (args[0] == "--version") {
        out << "velunor-progress " << VELUNOR_VERSION << "\n";
        return 0;
    }
    // rfind at position 0 is a starts-with test. It must follow the options handled above, which
    // also begin with "-", and it looks only at the command position, so a FILE may begin with
    // "-".
    if (args[0].rfind("-", 0) == 0) {
        err << "velunor-progress: unknown option " << args[0]
            << " (velunor-progress --help lists the commands)\n";
        return 2;
    }
    if (args[0] == "show") {
        if (args.size() != 2) return Fail(err, "show takes one FILE");
        return Show(args[1], out, err);
    }
    if (args[0] == "write") {
        if (args.size() < 2) return Fail(err, "write needs a FILE");
        return Write(args, err);
    }
    return Fail(err, "unknown command \"" + args[0] + "\" (use show or write)");
}
