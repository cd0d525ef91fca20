// velunor-progress: shows and writes the game's progress files; see
// progress/progress_file_tool.h.

#include <iostream>
#include <string>
#include <vector>

#include "progress/progress_file_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return ProgressFileTool::Run(args, std::cout, std::cerr);
}
