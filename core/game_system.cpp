/*
 * Builds the app context on first use and turns loaded word data into the ordered word set of one
 * stage. Creation loads the character tables, runs the installed services maker, then reads the
 * English dictionary and sets the highest level. After that the argument type picks the loader:
 * text selects a Khmer level from the shared level data, a number selects ten dictionary entries.
 * Both loaders sort shortest first and replace wordsWithHints, but only the Khmer one also
 * rewrites words, which keeps the level's own order and spelling.
 */
#include "core/game_system.h"

#include <algorithm>

#include "core/locale.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/store/resources.h"
#include "platform/text/utf8.h"

using Velunor::Types::WordWithHints;

GameSystem* GameSystem::instance = nullptr;
GameSystem::ServicesMaker GameSystem::servicesMaker = nullptr;

GameSystem::GameSystem() = default;
GameSystem::~GameSystem() = default;

GameSystem* GameSystem::Instance() {
    if (instance) return instance;
    platform::GameObject* object = platform::GameObject::Create("GameSystem");
    // The pointer is set before Initialize runs, so code called from there, such as the services
    // maker, gets this same object from Instance() instead of starting a second creation.
    instance = object->AddComponent<GameSystem>();
    instance->Initialize();
    platform::GameObject::DontDestroyOnLoad(object);
    return instance;
}

void GameSystem::OnDestroy() {
    if (instance == this) instance = nullptr;
}

namespace {

// A missing resource is logged and gives an empty table instead of stopping the start. Without
// special_char lines, for example, every UTF-16 unit of a word counts towards its length.
std::vector<std::string> LoadLines(const char* resource) {
    auto text = platform::Resources::LoadText(resource);
    if (!text) {
        platform::Debug::Log(std::string("Resource \"") + resource +
                             "\" is missing; its table is empty");
        return {};
    }
    return platform::text::SplitLines(*text);
}

}  // namespace

std::vector<std::string> GameSystem::LoadKhmerSpecialChar() {
    return LoadLines("special_char");
}
std::vector<std::string> GameSystem::LoadKhmerCharacters() {
    return LoadLines("characters");
}

void GameSystem::Initialize() {
    kroStringService = std::make_unique<KRO_StringService>();
    kroStringService->SetReferences(LoadKhmerSpecialChar());
    khmer_characters = LoadKhmerCharacters();

    // The maker may be null. It runs while the dictionary is still empty and maxLevel still has
    // its default, but the text measure and the character tables are ready for it.
    if (servicesMaker) servicesMaker(*this);

    loadWordResourceData();
}

// The number of English levels comes from an integer division: 607 entries give 60, and the seven
// left over add no level. A missing or unreadable list gives 0, so IsReachedMax() is already true
// at level 1.
void GameSystem::loadWordResourceData() {
    dictionaryWordResource.clear();
    auto text = platform::Resources::LoadText("DataEn/WordList");
    if (!text) {
        platform::Debug::Log(
            "Resource \"DataEn/WordList\" is missing; the English dictionary is empty");
    } else {
        std::string error;
        std::vector<std::string> warnings;
        auto parsed = ParseWordDictionary(*text, &error, &warnings);
        if (!parsed) {
            platform::Debug::Log("Resource \"DataEn/WordList\" cannot be read: " + error);
        } else {
            for (const auto& w : warnings)
                platform::Debug::Log("Resource \"DataEn/WordList\": " + w + "; skipped");
            dictionaryWordResource = std::move(*parsed);
        }
    }
    // Every English stage takes ten entries; the Khmer stages are the level data's, up to its
    // last level number (without level data, as in a round opened on its own, the default stays).
    if (!KRO_Locale::IsKm())
        maxLevel = static_cast<std::int32_t>(dictionaryWordResource.size() / 10);
    else if (KRO_LevelDataShared::Ins)
        maxLevel = KRO_LevelDataShared::Ins->LastLevel();
}

std::string GameSystem::GetLevelAsUnicode() const {
    return GetStringNumberAsUnicode(std::to_string(currentLevel));
}

std::string GameSystem::GetStringNumberAsUnicode(std::string_view number) {
    std::string out;
    // Digits are consecutive in both ranges, so the offset carries over: 12 becomes U+17E1 U+17E2.
    // A minus sign is dropped like any other character.
    for (char c : number)
        if (c >= '0' && c <= '9')
            platform::text::AppendUtf8(out, U'\u17E0' + static_cast<char32_t>(c - '0'));
    return out;
}

std::string GameSystem::RemoveWhitespace(std::string_view input) {
    std::u32string kept;
    // Works on decoded code points because a space such as U+00A0 takes several bytes. U+200B is
    // tested by itself, as it lacks the White_Space property.
    for (char32_t c : platform::text::DecodeUtf8(input))
        if (!platform::text::IsUnicodeWhiteSpace(c) && c != 0x200B) kept.push_back(c);
    return platform::text::EncodeUtf8(kept);
}

int GameSystem::MeasureForOrder(const std::string& word, bool khmer) const {
    // The Khmer measure skips the letters that are marks in the legacy font code, among them
    // A E I M O R S U V W Y: applied to an English word it would put COMPROMISE (2) before CAT
    // (3). English words are ordered by their number of characters, the length the round
    // itself gives an English word.
    if (!khmer) return static_cast<int>(platform::text::Utf16Length(word));
    return kroStringService->GetLength(word);
}

// Measures each word once, sorts pairs of length and index, then moves the entries into that
// order. Comparing the length alone keeps ties in their incoming order: lengths 5, 3, 5 give the
// indices 1, 0, 2.
void GameSystem::SortStableByLength(std::vector<WordWithHints>& list, bool khmer) const {
    std::vector<std::pair<int, std::size_t>> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(MeasureForOrder(list[i].word, khmer), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<WordWithHints> sorted;
    sorted.reserve(list.size());
    for (const auto& [length, i] : keys) sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

void GameSystem::LoadAndGenerateWord(const std::string& levelIndex) {
    const KRO_LevelData* found = nullptr;
    if (KRO_LevelDataShared::Ins) {
        // Numbers are compared as text, so "7" finds level 7 but "07" does not; the first match
        // wins.
        for (const KRO_LevelData& level : KRO_LevelDataShared::Ins->levels)
            if (std::to_string(level.level) == levelIndex) {
                found = &level;
                break;
            }
    }
    if (!found) {
        // The callers open the game scene right away: an empty set makes the round end at once
        // instead of playing another level's words under this number.
        platform::Debug::Log("Level \"" + levelIndex +
                             "\" is not in \"level-data\"; its word set is empty");
        words.clear();
        wordsWithHints.clear();
        return;
    }
    words = found->words;
    std::vector<WordWithHints> set(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) set[i].word = RemoveWhitespace(words[i]);
    SortStableByLength(set, true);
    wordsWithHints = std::move(set);
}

void GameSystem::LoadAndGenerateWord(std::int32_t levelIndex) {
    std::vector<WordWithHints> set;
    set.reserve(10);
    // Level 1 starts at eg0, and level 6 runs from eg50 to eg59. Widening before the
    // multiplication keeps a large level number from overflowing 32 bits.
    std::int64_t first = 10 * static_cast<std::int64_t>(levelIndex) - 10;
    for (int j = 0; j < 10; ++j) {
        std::string key = "eg" + std::to_string(first + j);
        auto it = dictionaryWordResource.find(key);
        if (it == dictionaryWordResource.end()) {
            platform::Debug::Log("English level " + std::to_string(levelIndex) +
                                 ": no dictionary entry \"" + key +
                                 "\"; the level has one word less");
            continue;
        }
        WordWithHints w;
        w.word = platform::text::Trim(platform::text::ToUpperInvariant(it->second.word));
        w.textHint = it->second.def;
        set.push_back(std::move(w));
    }
    SortStableByLength(set, false);
    wordsWithHints = std::move(set);
}

std::vector<WordWithHints>& GameSystem::SortArrayByLength(std::vector<WordWithHints>& list) {
    // An exchange sort that tells the log about every exchange; the loaders use the stable sort.
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        for (std::size_t j = 0; j + 1 < list.size() - i; ++j)
            if (kroStringService->GetLength(list[j].word) >
                kroStringService->GetLength(list[j + 1].word)) {
                platform::Debug::Log("Exchange " + list[j].word + " and " + list[j + 1].word);
                std::swap(list[j], list[j + 1]);
            }
    return list;
}

void GameSystem::RemoveOldWord() {
    auto removeListed = [this](const std::string& fileName) {
        for (const std::string& line :
             platform::text::SplitLines(kroStringService->LoadFile(fileName))) {
            // Each line removes at most one occurrence, so a word held twice stays once unless it
            // is listed twice. A missing file reads as empty text and removes nothing from the
            // set.
            auto it = std::find(words.begin(), words.end(), line);
            if (it != words.end()) words.erase(it);
        }
    };
    removeListed("good_string.txt");
    removeListed("error_string.txt");
}

void GameSystem::PlayClickSound() {
    if (!soundSource || !soundLoad) return;
    if (auto* source = soundSource->GetComponent<platform::AudioSource>())
        source->PlayOneShot(soundLoad);
}
