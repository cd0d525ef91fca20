#pragma once
// velunor-progress: looks into and writes progress files (the game's saved*.gd files) from the
// command line.
//
//   velunor-progress show FILE
//       prints the file as JSON in the file's key order, each value with its type:
//       {"high_score": {"type": "float", "value": 340.0}, ...}; a category file (a list of
//       tables) prints as an array of such objects.
//   velunor-progress write FILE key=type:value ...
//       writes a progress table (types: float, int, double, long, bool, string), replacing
//       the file atomically.
//
// Exit status 0 on success, 1 with a one-line reason on standard error otherwise. No
// arguments (or -h / --help) print the usage on standard output.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/store/nrbf.h"

class ProgressFileTool {
  public:
    // Runs the tool on its arguments (without the program name); returns the exit status.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    // What `show` prints for a file whose root is `root`.
    static nlohmann::ordered_json ToJson(const platform::nrbf::Value& root);
    // One value with its type: {"type": ..., "value": ...}.
    static nlohmann::ordered_json TypedJson(const platform::nrbf::Value& value);

    // Parses "key=type:value"; nullopt with `error` set when it is malformed.
    static std::optional<std::pair<std::string, platform::nrbf::Value>> ParseAssignment(
        std::string_view argument, std::string* error);
};
