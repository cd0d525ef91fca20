#pragma once
// velunor-progress: looks into and writes progress files (the game's saved*.gd files) from the
// command line.
//
//   velunor-progress show FILE
//       prints the file as JSON in the file's key order, each value with its type:
//       {"high_score": {"type": "float", "value": 340.0}, ...}; a category file (a list of
//       tables) prints as an array of such objects, an instance of a class also names its
//       "class". NaN and the infinities print as the texts "NaN", "Infinity", "-Infinity".
//   velunor-progress write [--force] FILE key=type:value ...
//       sets the given keys of a progress table (types: float, int, double, long, bool,
//       string) and keeps the others, replacing the file atomically; a missing file is
//       created. A file that cannot be read as a progress table is left alone unless --force
//       is given (it is then replaced by a table of the given keys). A symbolic link is
//       written through to its target; a file the user may not write, or one marked
//       read-only, is refused.
//
// Exit status 0 on success, 1 with a one-line reason on standard error otherwise. No
// arguments (or -h / --help) print the usage on standard output.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/nrbf.h"

class ProgressFileTool {
  public:
    // Runs the tool on its arguments (without the program name); returns the exit status.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    // Parses "key=type:value"; nullopt with `error` set when it is malformed.
    static std::optional<std::pair<std::string, platform::nrbf::Value>> ParseAssignment(
        std::string_view argument, std::string* error);
};
