#pragma once
// The app context: one for the whole run, created on first use and kept across scene changes.
// It owns the text measure, the Khmer character tables, the current level's word set, the level
// counters, the English dictionary and the game's services (the progress store, the server
// client, the social service). The services live in the layers above core, so the game makes
// them: it installs `servicesMaker` before the context is first made (InstallGameServices in
// scenes/game_services.h) and Instance() runs it while it makes the context.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/string_service.h"
#include "core/words.h"
#include "platform/engine/component.h"
#include "platform/ui/audio.h"

class DUXFacebookService;
class DUXServerParsingService;

class GameSystem : public platform::Component {
  public:
    GameSystem();
    ~GameSystem() override;

    // Fields, in the order the context declares them.
    std::vector<std::string> words;  // raw words of the current Khmer level
    static GameSystem* instance;
    std::unique_ptr<KRO_StringService> kroStringService;
    std::vector<Velunor::Types::WordWithHints> wordsWithHints;
    // Shared, so that its deleter comes from where it was made: core never sees the type.
    std::shared_ptr<DUXFacebookService> facebookService;
    DUXServerParsingService* parsingService = nullptr;
    std::vector<std::string> khmer_characters;
    bool backFromGamePlay = false;
    std::int32_t currentLevel = 1;
    std::int32_t maxLevel = 60;
    platform::AudioClipRef soundLoad;
    std::string soundSourceTag = "Sound";
    platform::GameObject* soundSource = nullptr;
    std::map<std::string, Word> dictionaryWordResource;

    // The live context; the first call creates it (the language must be set before).
    static GameSystem* Instance();
    // Makes the services of a new context, between its character tables and its dictionary.
    using ServicesMaker = void (*)(GameSystem& context);
    static ServicesMaker servicesMaker;

    bool IsReachedMax() const { return currentLevel >= maxLevel; }
    std::string GetLevelAsUnicode() const;
    // Every ASCII digit of `number` as a Khmer digit (U+17E0…U+17E9); other characters dropped.
    static std::string GetStringNumberAsUnicode(std::string_view number);
    // The input without white space (Unicode White_Space plus U+200B ZERO WIDTH SPACE).
    static std::string RemoveWhitespace(std::string_view input);

    // Khmer: the level with that number (as decimal text) from "level-data".
    void LoadAndGenerateWord(const std::string& levelIndex);
    // English: ten dictionary entries, eg(10·L−10) … eg(10·L−1), shortest first by their
    // number of characters.
    void LoadAndGenerateWord(std::int32_t levelIndex);
    void loadWordResourceData();

    void PlayClickSound();

    void OnDestroy() override;

  private:
    void Initialize();
    std::vector<Velunor::Types::WordWithHints>& SortArrayByLength(
        std::vector<Velunor::Types::WordWithHints>& list);
    void RemoveOldWord();
    static std::vector<std::string> LoadKhmerSpecialChar();
    static std::vector<std::string> LoadKhmerCharacters();
    int MeasureForOrder(const std::string& word, bool khmer) const;
    void SortStableByLength(std::vector<Velunor::Types::WordWithHints>& list, bool khmer) const;
};
