#include "round/pieces_tool.h"

#include <istream>
#include <ostream>

#include "core/game_system.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"

namespace Velunor {

int RunPiecesTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    if (args.empty() || (args[0] != "--km" && args[0] != "--en")) {
        err << "usage: pieces --km|--en [WORD...]\n";
        return 2;
    }
    const bool khmer = args[0] == "--km";
    std::vector<std::string> baseLetters;
    if (khmer) {
        auto table = platform::Resources::LoadText("characters");
        if (!table) {
            err << "pieces: the resource \"characters\" (the Khmer base letters) is missing\n";
            return 1;
        }
        baseLetters = platform::text::SplitLines(*table);
    }
    const PieceCutter cutter(baseLetters);

    auto print = [&](const std::string& raw) {
        std::string word = khmer ? GameSystem::RemoveWhitespace(raw)
                                 : platform::text::Trim(platform::text::ToUpperInvariant(raw));
        bool first = true;
        for (const std::string& piece : cutter.Cut(word, khmer)) {
            if (!first) out << '\t';
            out << piece;
            first = false;
        }
        out << '\n';
    };

    if (args.size() > 1) {
        for (std::size_t i = 1; i < args.size(); ++i) print(args[i]);
    } else {
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            print(line);
        }
    }
    out.flush();
    return 0;
}

}  // namespace Velunor
