#pragma once
// The level generator: draws the words of the 60 Khmer levels from one long, shuffled word list,
// ten words per level in a fixed mix of measured lengths, and writes one text file per level
// ("1.txt" … "60.txt" in the persistent data folder). A development component: it does its work
// when a scene carrying it starts.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/string_service.h"
#include "platform/engine/component.h"

namespace Velunor::Tools {

constexpr int LEVEL_COUNT = 60;
constexpr int SHORTEST_LEVEL_WORD = 2;
constexpr int LONGEST_LEVEL_WORD = 9;

// How many words of measured length 2, 3, …, 9 a level draws; every row adds up to 10.
using LevelComposition = std::array<int, LONGEST_LEVEL_WORD - SHORTEST_LEVEL_WORD + 1>;
extern const std::array<LevelComposition, LEVEL_COUNT> LEVEL_COMPOSITION;

// Draws level words from a pool the way the generator does: for each length of a row, in
// increasing order, the first words of that measured length from the front of the pool, each
// word at most once. The pool is measured once and indexed by length, so a draw costs the
// words it takes, not a scan of the pool.
class LevelWordPicker {
  public:
    // Keeps a reference to `pool`, which must outlive the picker and not change meanwhile.
    LevelWordPicker(const std::vector<std::string>& pool, const KRO_StringService& measure);

    // The words of one level, shortest first (fewer when the pool runs out of a length).
    std::vector<std::string> Draw(const LevelComposition& row);
    // Up to `count` of the first words of measured length `length` still in the pool.
    std::vector<std::string> Take(int length, int count);
    // Position in the pool of every word drawn so far, in drawing order.
    const std::vector<std::size_t>& drawnPositions() const { return drawnOrder_; }

  private:
    const std::vector<std::string>& pool_;
    std::array<std::vector<std::size_t>, LONGEST_LEVEL_WORD - SHORTEST_LEVEL_WORD + 1> byLength_;
    std::array<std::size_t, LONGEST_LEVEL_WORD - SHORTEST_LEVEL_WORD + 1> next_{};
    std::vector<std::size_t> drawnOrder_;
};

// Removes the words at `positions` (no repeats) from `pool`; the others keep their order.
void ErasePositions(std::vector<std::string>& pool, const std::vector<std::size_t>& positions);

// All 60 levels from `pool` (already shuffled) with the picker; the drawn words leave the pool.
std::vector<std::vector<std::string>> DrawLevels(std::vector<std::string>& pool,
                                                 const KRO_StringService& measure);

// The same levels drawn the plain way: the pool scanned from the front and the word erased for
// every pick. Kept to check the picker against and to measure what the index saves.
std::vector<std::vector<std::string>> DrawLevelsByRescan(std::vector<std::string>& pool,
                                                         const KRO_StringService& measure);

}  // namespace Velunor::Tools

class GenLevel : public platform::Component {
  public:
    KRO_StringService kroStringService;
    std::vector<std::string> words;  // the shuffled pool the levels draw from
    // The pool's text to use instead of "total_list.txt" or "limon" (the tool's --pool FILE).
    std::optional<std::string> poolText;

    // Runs the whole generation.
    void Start() override;
    // Fills `words` from the first source there is and shuffles them.
    void LoadAndGenerateWord();

  private:
    void GenerateLevel(int n2, int n3, int n4, int n5, int n6, int n7, int n8, int n9,
                       const std::string& levelName);
    std::vector<std::string>& ShuffleWords(std::vector<std::string>& wordsRe);
    void SaveString(const std::string& str, const std::string& name);
    static std::vector<std::string> LoadKhmerSpecialChar();

    bool loaded_ = false;
    std::optional<Velunor::Tools::LevelWordPicker> picker_;
};
