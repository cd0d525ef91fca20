// velunor: the game. Its options are described in RunVelunorCommand's usage text (velunor
// --help) and in the README.

#include <string>
#include <vector>

#include "app/autoplay.h"

int main(int argc, char** argv) {
    return RunVelunorCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
