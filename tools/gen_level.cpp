/*
 * Draws the words of sixty levels from one shuffled pool and saves each level as a text file.
 * GenLevel::Start loads the measuring table, loads and shuffles the pool, then calls GenerateLevel
 * row by row; those calls share one LevelWordPicker, so a pool entry goes to one level at most.
 * The picker remembers positions in the pool, so the pool must stay unchanged until the last row
 * is drawn, and ErasePositions removes the drawn words afterwards. DrawLevels follows the same
 * steps in memory, and DrawLevelsByRescan gets its levels by searching and erasing word by word.
 */
#include "tools/gen_level.h"

#include <algorithm>

#include "platform/engine/debug.h"
#include "platform/engine/random.h"
#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"

namespace Velunor::Tools {

// Columns: words of measured length 2, 3, 4, 5, 6, 7, 8, 9.
const std::array<LevelComposition, LEVEL_COUNT> LEVEL_COMPOSITION = {{
    {{5, 5, 0, 0, 0, 0, 0, 0}},  // 1
    {{5, 4, 1, 0, 0, 0, 0, 0}},  // 2
    {{4, 4, 2, 0, 0, 0, 0, 0}},  // 3
    {{4, 3, 2, 1, 0, 0, 0, 0}},  // 4
    {{3, 3, 2, 2, 0, 0, 0, 0}},  // 5
    {{3, 2, 2, 2, 1, 0, 0, 0}},  // 6
    {{2, 2, 2, 2, 2, 0, 0, 0}},  // 7
    {{1, 2, 2, 2, 2, 1, 0, 0}},  // 8
    {{0, 2, 2, 2, 2, 2, 0, 0}},  // 9
    {{0, 1, 2, 2, 2, 2, 1, 0}},  // 10
    {{0, 0, 2, 2, 2, 2, 2, 0}},  // 11
    {{0, 0, 1, 2, 2, 2, 2, 1}},  // 12
    {{0, 0, 0, 2, 2, 2, 2, 2}},  // 13
    {{1, 0, 0, 0, 2, 2, 2, 3}},  // 14
    {{1, 1, 0, 0, 1, 2, 2, 3}},  // 15
    {{1, 1, 1, 0, 1, 1, 2, 3}},  // 16
    {{1, 1, 1, 1, 1, 1, 1, 3}},  // 17
    {{1, 1, 1, 1, 0, 1, 2, 3}},  // 18
    {{1, 1, 1, 1, 1, 0, 2, 3}},  // 19
    {{1, 1, 0, 0, 0, 3, 2, 3}},  // 20
    {{0, 0, 0, 0, 3, 3, 2, 2}},  // 21
    {{0, 0, 0, 3, 0, 3, 2, 2}},  // 22
    {{0, 0, 3, 0, 0, 1, 3, 3}},  // 23
    {{0, 3, 0, 0, 0, 0, 4, 3}},  // 24
    {{3, 0, 0, 0, 0, 0, 3, 4}},  // 25
    {{3, 0, 0, 0, 0, 0, 3, 4}},  // 26
    {{0, 2, 3, 0, 0, 4, 0, 1}},  // 27
    {{0, 2, 3, 2, 0, 2, 0, 1}},  // 28
    {{0, 1, 2, 3, 3, 0, 0, 1}},  // 29
    {{0, 0, 2, 3, 3, 1, 0, 1}},  // 30
    {{0, 0, 3, 3, 3, 1, 0, 0}},  // 31
    {{0, 0, 3, 3, 4, 0, 0, 0}},  // 32
    {{0, 0, 2, 4, 4, 0, 0, 0}},  // 33
    {{0, 0, 2, 2, 6, 0, 0, 0}},  // 34
    {{0, 0, 2, 2, 4, 2, 0, 0}},  // 35
    {{0, 0, 2, 2, 1, 2, 1, 2}},  // 36
    {{0, 0, 2, 2, 0, 2, 2, 2}},  // 37
    {{0, 0, 2, 0, 2, 2, 2, 2}},  // 38
    {{0, 0, 0, 2, 0, 4, 2, 2}},  // 39
    {{0, 0, 0, 2, 0, 4, 0, 4}},  // 40
    {{0, 0, 0, 2, 3, 2, 0, 3}},  // 41
    {{0, 0, 0, 2, 2, 3, 0, 3}},  // 42
    {{0, 0, 0, 2, 2, 0, 3, 3}},  // 43
    {{0, 0, 0, 2, 0, 2, 3, 3}},  // 44
    {{0, 0, 0, 2, 1, 1, 4, 2}},  // 45
    {{0, 0, 0, 2, 1, 1, 3, 3}},  // 46
    {{0, 0, 0, 1, 1, 1, 3, 4}},  // 47
    {{0, 0, 0, 1, 3, 0, 0, 6}},  // 48
    {{0, 0, 0, 1, 2, 0, 6, 1}},  // 49
    {{0, 0, 0, 1, 1, 0, 6, 2}},  // 50
    {{0, 0, 0, 1, 1, 1, 4, 3}},  // 51
    {{0, 0, 1, 1, 1, 1, 3, 3}},  // 52
    {{0, 0, 1, 4, 1, 1, 1, 2}},  // 53
    {{0, 0, 1, 1, 4, 1, 1, 2}},  // 54
    {{0, 0, 1, 1, 3, 0, 2, 3}},  // 55
    {{0, 0, 0, 0, 3, 0, 3, 4}},  // 56
    {{0, 0, 0, 0, 2, 1, 3, 4}},  // 57
    {{0, 0, 0, 0, 0, 1, 4, 5}},  // 58
    {{0, 0, 0, 0, 0, 0, 4, 6}},  // 59
    {{0, 0, 0, 0, 0, 0, 5, 5}},  // 60
}};

// Files each word's position under its length, length 5 under index 3 for example, so every list
// is in pool order. Words that measure less than 2 or more than 9 enter no list and so stay in the
// pool.
LevelWordPicker::LevelWordPicker(const std::vector<std::string>& pool,
                                 const KRO_StringService& measure)
    : pool_(pool) {
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const int length = measure.GetLength(pool[i]);
        if (length >= SHORTEST_LEVEL_WORD && length <= LONGEST_LEVEL_WORD)
            byLength_[static_cast<std::size_t>(length - SHORTEST_LEVEL_WORD)].push_back(i);
    }
}

// next_ is a cursor into each length's list and carries over from level to level. If the list
// holds positions 0, 7 and 9 and the cursor is at 1, asking for three gives the words at 7 and 9
// and leaves the cursor at 3; later requests for that length give nothing.
std::vector<std::string> LevelWordPicker::Take(int length, int count) {
    std::vector<std::string> taken;
    // Has to come before the subtraction, because a length below 2 would turn into a huge index.
    if (length < SHORTEST_LEVEL_WORD || length > LONGEST_LEVEL_WORD) return taken;
    const auto k = static_cast<std::size_t>(length - SHORTEST_LEVEL_WORD);
    // Taking a word never changes the order of the others, so the next word of this length
    // "from the front" is simply the next one in the list of its length.
    for (int n = 0; n < count && next_[k] < byLength_[k].size(); ++n) {
        const std::size_t position = byLength_[k][next_[k]++];
        drawnOrder_.push_back(position);
        taken.push_back(pool_[position]);
    }
    return taken;
}

// A length that has run out is not made up from another one, so a level can end up with fewer than
// ten words.
std::vector<std::string> LevelWordPicker::Draw(const LevelComposition& row) {
    std::vector<std::string> level;
    for (std::size_t k = 0; k < row.size(); ++k) {
        std::vector<std::string> taken = Take(static_cast<int>(k) + SHORTEST_LEVEL_WORD, row[k]);
        level.insert(level.end(), std::make_move_iterator(taken.begin()),
                     std::make_move_iterator(taken.end()));
    }
    return level;
}

// Marks first and then closes the gaps in one pass, so the positions may come in any order:
// removing {2, 0} from a, b, c, d leaves b, d.
void ErasePositions(std::vector<std::string>& pool, const std::vector<std::size_t>& positions) {
    if (positions.empty()) return;
    std::vector<bool> gone(pool.size(), false);
    for (std::size_t p : positions)
        if (p < pool.size()) gone[p] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (!gone[i]) {
            // `kept` is never ahead of `i`, so a move only overwrites a slot already dealt with.
            // The test avoids moving a string onto itself, which could lose its text.
            if (kept != i) pool[kept] = std::move(pool[i]);
            ++kept;
        }
    // Cuts off the tail, which now holds leftovers of moved and removed words.
    pool.resize(kept);
}

std::vector<std::vector<std::string>> DrawLevels(std::vector<std::string>& pool,
                                                 const KRO_StringService& measure) {
    std::vector<std::vector<std::string>> levels;
    levels.reserve(LEVEL_COUNT);
    LevelWordPicker picker(pool, measure);
    // Rows are drawn in level order, so earlier levels get the words nearest the front of the
    // pool.
    for (const LevelComposition& row : LEVEL_COMPOSITION) levels.push_back(picker.Draw(row));
    // Must follow the last draw: erasing shifts the words, and the picker's positions would then
    // point at other ones.
    ErasePositions(pool, picker.drawnPositions());
    return levels;
}

std::vector<std::vector<std::string>> DrawLevelsByRescan(std::vector<std::string>& pool,
                                                         const KRO_StringService& measure) {
    std::vector<std::vector<std::string>> levels;
    levels.reserve(LEVEL_COUNT);
    for (const LevelComposition& row : LEVEL_COMPOSITION) {
        std::vector<std::string> level;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const int length = static_cast<int>(k) + SHORTEST_LEVEL_WORD;
            for (int n = 0; n < row[k]; ++n) {
                auto found = std::find_if(pool.begin(), pool.end(), [&](const std::string& w) {
                    return measure.GetLength(w) == length;
                });
                // Nothing of this length is left, so the remaining turns of the inner loop miss as
                // well and the level stays short.
                if (found == pool.end()) continue;
                // The word is moved out before the erase, which invalidates `found`.
                level.push_back(std::move(*found));
                pool.erase(found);
            }
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

}  // namespace Velunor::Tools

using Velunor::Tools::ErasePositions;
using Velunor::Tools::LEVEL_COMPOSITION;

// The measuring table has to be set before the first GenerateLevel, because that call builds the
// picker and measures every word once.
void GenLevel::Start() {
    kroStringService.SetReferences(LoadKhmerSpecialChar());
    LoadAndGenerateWord();
    // Without a pool nothing is written, and level files from an earlier run stay as they are.
    if (!loaded_) return;
    for (std::size_t r = 0; r < LEVEL_COMPOSITION.size(); ++r) {
        const auto& n = LEVEL_COMPOSITION[r];
        GenerateLevel(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], std::to_string(r + 1));
    }
    // The drawn words leave the pool once, at the end, instead of one erase per pick.
    if (picker_) ErasePositions(words, picker_->drawnPositions());
    // The picker's positions belong to the pool as it was before the erase, so it must not be used
    // again.
    picker_.reset();
}

// Tries poolText, then "total_list.txt" in the persistent data folder, then the "limon" resource.
// A poolText that is set but empty still counts as a source and stops the search.
void GenLevel::LoadAndGenerateWord() {
    loaded_ = false;
    // A picker from an earlier load refers to `words` and holds positions that the new list makes
    // meaningless.
    picker_.reset();
    std::optional<std::string> text = poolText;
    if (!text &&
        platform::FileExists(platform::JoinPath(platform::PersistentDataPath(), "total_list.txt")))
        text = kroStringService.LoadFile("total_list.txt");
    if (!text) text = platform::Resources::LoadText("limon");
    if (!text) {
        platform::Debug::Log("MyData is null");
        return;
    }
    words = platform::text::SplitLines(*text);
    ShuffleWords(words);
    loaded_ = true;
}

void GenLevel::GenerateLevel(int n2, int n3, int n4, int n5, int n6, int n7, int n8, int n9,
                             const std::string& levelName) {
    // Built on the first level and kept for the others; a new one per level would start at the
    // front again and repeat words.
    if (!picker_) picker_.emplace(words, kroStringService);
    std::vector<std::string> level = picker_->Draw({n2, n3, n4, n5, n6, n7, n8, n9});
    std::string text;
    for (const std::string& word : level) {
        if (!text.empty()) text += '\n';
        text += word;
    }
    SaveString(text, levelName);
}

// Swaps each place with one picked from itself to the end. This relies on Range leaving out its
// upper bound, since `count` itself is not a valid index.
std::vector<std::string>& GenLevel::ShuffleWords(std::vector<std::string>& wordsRe) {
    const int count = static_cast<int>(wordsRe.size());
    for (int index = 0; index < count; ++index) {
        const int j = platform::Random::Range(index, count);
        std::swap(wordsRe[static_cast<std::size_t>(index)], wordsRe[static_cast<std::size_t>(j)]);
    }
    return wordsRe;
}

// A failed write is logged and the remaining levels are still attempted.
void GenLevel::SaveString(const std::string& str, const std::string& name) {
    std::string error;
    const std::string path = platform::JoinPath(platform::PersistentDataPath(), name + ".txt");
    if (!platform::WriteFileAtomic(path, str, &error))
        platform::Debug::Log("GenLevel: cannot write " + path + ": " + error);
}

std::vector<std::string> GenLevel::LoadKhmerSpecialChar() {
    auto text = platform::Resources::LoadText("special_char");
    if (!text) {
        platform::Debug::Log(
            "Resource \"special_char\" is missing; every character counts as a letter");
        return {};
    }
    return platform::text::SplitLines(*text);
}
