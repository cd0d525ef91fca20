#include "progress/progress_file_tool.h"

#include <charconv>
#include <cstdlib>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/store/file_io.h"

namespace nrbf = platform::nrbf;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* USAGE =
    "usage: velunor-progress show FILE\n"
    "       velunor-progress write FILE key=type:value ...\n"
    "types: float, int, double, long, bool, string\n";

// A float as the number it was written as (340.5, not 340.5000000001...).
double ShortestDouble(float f) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, f);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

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

int Show(const std::string& path, std::ostream& out, std::ostream& err) {
    if (!platform::FileExists(path)) return Fail(err, "cannot read " + path + ": no such file");
    auto bytes = platform::ReadFileBytes(path);
    if (!bytes) return Fail(err, "cannot read " + path);
    auto root = nrbf::Read(*bytes);
    if (!root) return Fail(err, path + ": " + root.GetError().Describe());
    out << ProgressFileTool::ToJson(root.Get()).dump(2, ' ', false, json::error_handler_t::replace)
        << "\n";
    return 0;
}

int Write(const std::vector<std::string>& args, std::ostream& err) {
    const std::string& path = args[1];
    nrbf::Table table;
    for (std::size_t i = 2; i < args.size(); ++i) {
        std::string error;
        auto assignment = ProgressFileTool::ParseAssignment(args[i], &error);
        if (!assignment) return Fail(err, error);
        if (table.Contains(assignment->first))
            return Fail(err, "key \"" + assignment->first + "\" is given twice");
        table.Set(std::move(assignment->first), std::move(assignment->second));
    }
    nrbf::Bytes bytes = nrbf::WriteTable(table);
    std::string error;
    if (!platform::WriteFileAtomic(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            &error))
        return Fail(err, "cannot write " + path + ": " + error);
    return 0;
}

}  // namespace

json ProgressFileTool::TypedJson(const nrbf::Value& value) {
    json out = json::object();
    out["type"] = nrbf::KindName(value.GetKind());
    json& v = out["value"];
    switch (value.GetKind()) {
        case nrbf::Kind::Null:
            v = nullptr;
            break;
        case nrbf::Kind::Bool:
            v = *value.As<bool>();
            break;
        case nrbf::Kind::Int32:
            v = *value.As<std::int32_t>();
            break;
        case nrbf::Kind::Int64:
            v = *value.As<std::int64_t>();
            break;
        case nrbf::Kind::Float:
            v = ShortestDouble(*value.As<float>());
            break;
        case nrbf::Kind::Double:
            v = *value.As<double>();
            break;
        case nrbf::Kind::String:
            v = *value.As<std::string>();
            break;
        case nrbf::Kind::Table:
            v = json::object();
            for (const auto& e : *value.As<nrbf::Table>()) v[e.key] = TypedJson(e.value);
            break;
        case nrbf::Kind::List:
            v = json::array();
            for (const auto& item : value.As<nrbf::List>()->items) v.push_back(TypedJson(item));
            break;
        case nrbf::Kind::Bytes:
            v = json::array();
            for (std::uint8_t b : *value.As<nrbf::Bytes>()) v.push_back(b);
            break;
        case nrbf::Kind::Object: {
            const nrbf::Object& o = *value.As<nrbf::Object>();
            out["class"] = o.className;
            v = json::object();
            for (const auto& e : o.members) v[e.key] = TypedJson(e.value);
            break;
        }
    }
    return out;
}

json ProgressFileTool::ToJson(const nrbf::Value& root) {
    auto tableJson = [](const nrbf::Table& t) {
        json out = json::object();
        for (const auto& e : t) out[e.key] = TypedJson(e.value);
        return out;
    };
    if (const nrbf::Table* t = root.As<nrbf::Table>()) return tableJson(*t);
    if (const nrbf::List* l = root.As<nrbf::List>()) {
        bool allTables = true;
        for (const auto& item : l->items) allTables = allTables && item.As<nrbf::Table>();
        if (allTables) {
            json out = json::array();
            for (const auto& item : l->items) out.push_back(tableJson(*item.As<nrbf::Table>()));
            return out;
        }
    }
    return TypedJson(root);
}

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
    if (type == "string") return std::pair{key, nrbf::Value(std::string(text))};
    if (type == "bool") {
        if (text == "true") return std::pair{key, nrbf::Value(true)};
        if (text == "false") return std::pair{key, nrbf::Value(false)};
        return bad();
    }
    if (type == "int") {
        if (auto v = ParseNumber<std::int32_t>(text)) return std::pair{key, nrbf::Value(*v)};
        return bad();
    }
    if (type == "long") {
        if (auto v = ParseNumber<std::int64_t>(text)) return std::pair{key, nrbf::Value(*v)};
        return bad();
    }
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
