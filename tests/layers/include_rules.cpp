/*
 * Turns the text of a layer table into one set of permitted layers per layer, then compares the
 * quoted includes of a source tree with those sets. ParseTable resolves names while it reads,
 * copying the finished sets of earlier layers, so Check needs only a set lookup for an include.
 * LayerOf links the two: it maps both the including file and the included path to a layer. Check
 * returns its findings as data, and Describe turns one into a line of text.
 */
#include "layers/include_rules.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace layers {
namespace {

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string Trimmed(std::string_view text) {
    // The "\r" lets a table with Windows line ends parse like one without.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::string Join(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

bool Holds(std::string_view layer, std::string_view path) {
    // The size test comes first so that, once equal lengths are dealt with below, reading
    // path[layer.size()] stays in bounds.
    if (path.size() < layer.size() || path.substr(0, layer.size()) != layer) return false;
    if (path.size() == layer.size()) return true;
    const char next = path[layer.size()];
    // "a/b" holds "a/b/c.h"; the file layer "a/debug" holds "a/debug.h" but not "a/debug/x.h"'s
    // neighbour "a/debugger.h".
    return next == '/' || (next == '.' && path.find('/', layer.size()) == std::string_view::npos);
}

}  // namespace

std::optional<Table> ParseTable(std::string_view text, std::string* error) {
    Table table;
    std::map<std::string, std::vector<std::string>> groups;
    // Returns nullopt itself, so a caller can set the message and leave in one statement. The
    // error pointer may be null.
    auto fail = [&](int line, const std::string& why) -> std::optional<Table> {
        if (error) *error = "layers.txt:" + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    // The layers a list names, each with what it may include; false for a name not known yet.
    auto expand = [&](const std::vector<std::string>& names, std::set<std::string>& into,
                      std::string* unknown) {
        for (const auto& name : names) {
            if (name.starts_with('@')) {
                auto g = groups.find(name.substr(1));
                if (g == groups.end()) {
                    *unknown = name;
                    return false;
                }
                for (const auto& member : g->second) {
                    const auto& reach = table.allowed.at(member);
                    into.insert(reach.begin(), reach.end());
                }
                continue;
            }
            // A layer enters the table only once its own line is done, so a layer naming itself or
            // a later one ends up here as unknown.
            auto it = table.allowed.find(name);
            if (it == table.allowed.end()) {
                *unknown = name;
                return false;
            }
            // Copying the whole finished set is what makes reach transitive: after "b: a", a layer
            // that lists only b also gets a.
            into.insert(it->second.begin(), it->second.end());
        }
        return true;
    };

    int number = 0;
    std::istringstream in{std::string(text)};
    for (std::string raw; std::getline(in, raw);) {
        // Counted before blank and comment lines are skipped, so messages give the real line in
        // the file.
        ++number;
        std::string line = Trimmed(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        std::string unknown;
        if (line.starts_with('@')) {
            const auto eq = line.find('=');
            // The name starts after the "@", hence eq - 1: in "@low = b c" eq is 5, and the four
            // characters "low " trim to "low". Without "=" the length is 0 and the name is empty.
            const auto name = Trimmed(line.substr(1, eq == std::string::npos ? 0 : eq - 1));
            if (eq == std::string::npos || name.empty() || Words(name).size() != 1)
                return fail(number, "a group reads \"@name = layers...\"");
            // Filled only to validate the members, then dropped: a bad name is reported at the
            // group's line instead of where the group is used.
            std::set<std::string> check;
            auto members = Words(line.substr(eq + 1));
            if (!expand(members, check, &unknown))
                return fail(number, "\"" + unknown + "\" is not a layer listed above");
            groups[name] = members;
            continue;
        }
        if (const auto arrow = line.find("->"); arrow != std::string::npos) {
            auto file = Words(line.substr(0, arrow));
            if (file.size() != 1) return fail(number, "an exception reads \"file -> layers...\"");
            // Several lines for one file add to the same set. An empty list still makes an entry,
            // which Check then reports as not needed.
            auto& extra = table.exceptions[file[0]];
            if (!expand(Words(line.substr(arrow + 2)), extra, &unknown))
                return fail(number, "\"" + unknown + "\" is not a layer listed above");
            continue;
        }
        const auto colon = line.find(':');
        auto name = Words(line.substr(0, colon == std::string::npos ? 0 : colon));
        if (colon == std::string::npos || name.size() != 1)
            return fail(number, "a layer reads \"layer: layers it may include...\"");
        if (table.allowed.count(name[0])) return fail(number, name[0] + " is listed twice");
        // Starting with the layer itself is what lets its files include each other.
        std::set<std::string> reach{name[0]};
        if (!expand(Words(line.substr(colon + 1)), reach, &unknown))
            return fail(number, "\"" + unknown +
                                    "\" is not a layer listed above (the table goes bottom up)");
        table.allowed[name[0]] = std::move(reach);
    }
    if (table.allowed.empty()) return fail(number, "no layer is listed");
    return table;
}

std::string LayerOf(const Table& table, std::string_view path) {
    std::string best;
    // Two different layers of equal length cannot both be a prefix of one path, so there are no
    // ties and map order does not matter.
    for (const auto& [layer, reach] : table.allowed)
        if (layer.size() > best.size() && Holds(layer, path)) best = layer;
    return best;
}

std::vector<Violation> Check(const Table& table, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    // First path segments, kept in a set: "base" and "base/log" both give "base", so that folder
    // is walked once and its violations are not doubled.
    std::set<std::string> tops;
    for (const auto& [layer, reach] : table.allowed) tops.insert(layer.substr(0, layer.find('/')));

    std::vector<std::string> files;
    for (const auto& top : tops) {
        std::error_code ec;
        if (!fs::is_directory(root / top, ec)) continue;
        for (fs::recursive_directory_iterator it(root / top, ec), end; it != end && !ec;
             it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const auto ext = it->path().extension().string();
            if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc" && ext != ".inl")
                continue;
            // The generic form uses "/" on every platform, as the table's names do.
            std::string rel = it->path().lexically_relative(root).generic_string();
            // Dropping files without a layer here is what lets the at() lookup below succeed.
            if (!LayerOf(table, rel).empty()) files.push_back(std::move(rel));
        }
    }
    // Directory iteration has no specified order; sorting keeps the report the same from run to
    // run.
    std::sort(files.begin(), files.end());

    // Matches quoted includes only, so <vector> is ignored. Lines are read as plain text, without
    // regard to #if blocks.
    static const std::regex INCLUDE(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> out;
    std::set<std::string> usedExceptions;
    for (const auto& file : files) {
        const std::string layer = LayerOf(table, file);
        const auto& reach = table.allowed.at(layer);
        const auto exception = table.exceptions.find(file);
        std::ifstream in(root / file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, INCLUDE)) continue;
            const std::string included = m[1];
            const std::string target = LayerOf(table, included);
            if (target.empty()) {
                out.push_back({file, number, included,
                               "it names no layer of layers.txt (includes are written from the "
                               "top of the tree)"});
                continue;
            }
            // Asked before the exception, so an exception counts as used only for an include the
            // layer's own set refuses.
            if (reach.count(target)) continue;
            if (exception != table.exceptions.end() && exception->second.count(target)) {
                // Marked per file: one include that needs the exception keeps all of its listed
                // layers.
                usedExceptions.insert(file);
                continue;
            }
            out.push_back(
                {file, number, included,
                 layer + " may not include " + target + " (it may include: " + Join(reach) + ")"});
        }
    }
    // A file that is gone was never scanned, so its exception turns up here too. These entries
    // follow all include violations.
    for (const auto& [file, extra] : table.exceptions)
        if (!usedExceptions.count(file))
            out.push_back(
                {file, 0, {}, "its exception in layers.txt is not needed any more: remove it"});
    return out;
}

std::string Describe(const Violation& v) {
    if (v.line == 0) return v.file + ": " + v.rule;
    return v.file + ":" + std::to_string(v.line) + ": #include \"" + v.included + "\": " + v.rule;
}

}  // namespace layers
