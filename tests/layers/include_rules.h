#pragma once
// Reads the layer table (layers.txt at the top of the tree) and checks the #include "..."
// lines of a source tree against it:
//   auto table = layers::ParseTable(text, &error);
//   for (const auto& v : layers::Check(*table, root)) std::cout << layers::Describe(v) << "\n";

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct Table {
    // Every layer with the layers it may include (read transitively, itself included).
    std::map<std::string, std::set<std::string>> allowed;
    // Files with layers they may include beyond their own layer's (read transitively too).
    std::map<std::string, std::set<std::string>> exceptions;
};

// The table, or nullopt with `error` naming the line and what is wrong with it. A layer may name
// only layers listed before it, so the table is bottom up and has no cycle.
std::optional<Table> ParseTable(std::string_view text, std::string* error);

// The layer holding `path` (relative to the root, "/"-separated): the longest layer that is
// the path itself, a folder above it or the path without its extension. Empty when none is.
std::string LayerOf(const Table& table, std::string_view path);

struct Violation {
    std::string file;      // relative to the root
    int line = 0;          // 0: the table's own rule (an exception no longer used)
    std::string included;  // as written in the #include
    std::string rule;      // what is broken
};

// Every include of the layers' files below `root` that the table does not allow, and every
// exception that no include needs (or whose file is gone), in file and line order.
std::vector<Violation> Check(const Table& table, const std::filesystem::path& root);

// "file:line: #include "x": rule".
std::string Describe(const Violation& violation);

}  // namespace layers
