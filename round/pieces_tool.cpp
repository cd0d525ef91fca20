/*
 * Cleans each word for its language, cuts it with one shared PieceCutter and writes one output
 * line for it, taking the words from the arguments or else from the input stream. Options are
 * checked by position before the resource is loaded, so wrong usage ends the run before any word
 * is read. A word whose Unicode slices are refused does not stop the run; it only changes the
 * final exit code.
 */
#include "round/pieces_tool.h"

#include <istream>
#include <ostream>

#include <nlohmann/json.hpp>

#include "core/game_system.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"
#include "round/tile_cutting.h"

namespace Velunor {

int RunPiecesTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    if (args.empty() || (args[0] != "--km" && args[0] != "--en")) {
        err << "usage: pieces --km|--en [--unicode] [WORD...]\n";
        return 2;
    }
    const bool khmer = args[0] == "--km";
    // Only the second argument is tested; "--unicode" placed later is cut like a word.
    const bool unicode = args.size() > 1 && args[1] == "--unicode";
    if (unicode && !khmer) {
        err << "pieces: --unicode is for Khmer words (--km): English tiles are Unicode already\n";
        return 2;
    }
    std::vector<std::string> baseLetters;
    if (khmer) {
        auto table = platform::Resources::LoadText("characters");
        if (!table) {
            err << "pieces: the resource \"characters\" (the Khmer base letters) is missing\n";
            return 1;
        }
        baseLetters = platform::text::SplitLines(*table);
    }
    // For English the table stays empty, which is fine because that cutting never looks at base
    // letters.
    const PieceCutter cutter(baseLetters);

    bool refused = false;
    auto print = [&](const std::string& raw) {
        std::string word = khmer ? GameSystem::RemoveWhitespace(raw)
                                 : platform::text::Trim(platform::text::ToUpperInvariant(raw));
        const std::vector<std::string> pieces = cutter.Cut(word, khmer);
        if (unicode) {
            std::string why;
            auto slices = PiecesUnicode(word, pieces, &why);
            if (!slices) {
                err << "pieces: " << word << ": " << why << '\n';
                refused = true;
            }
            // Created as an array, not a null value, so a word without pieces prints [].
            nlohmann::json line = nlohmann::json::array();
            for (std::size_t k = 0; k < pieces.size(); ++k)
                line.push_back(
                    {pieces[k], slices ? nlohmann::json((*slices)[k]) : nlohmann::json()});
            out << line.dump() << '\n';
            return;
        }
        bool first = true;
        for (const std::string& piece : pieces) {
            if (!first) out << '\t';
            out << piece;
            first = false;
        }
        out << '\n';
    };

    // With "--en cat" the words start at index 1 and the output is C, A, T; with "--en" alone the
    // stream is read.
    const std::size_t firstWord = unicode ? 2 : 1;
    if (args.size() > firstWord) {
        for (std::size_t i = firstWord; i < args.size(); ++i) print(args[i]);
    } else {
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            print(line);
        }
    }
    out.flush();
    return refused ? 1 : 0;
}

}  // namespace Velunor
