#pragma once
// The player's progress while the app runs: best score, medals, unlocked level (kept per
// language in a progress file) and the two booster counts and sound switches (kept in the
// preference store, shared by both languages).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/engine/component.h"

class KRO_SharedGameData : public platform::Component {
  public:
    static KRO_SharedGameData* sharedGameData;

    float highScore = 0;
    float totalMedal = 0;
    std::int32_t levelUnlockIndex = 1;

    void Awake() override;
    void OnDestroy() override;

    // Loads the current language's progress file and the booster counts.
    void InitLocalData();
    // Writes the current language's progress file.
    void SaveData();

    // Booster counts: the setters keep the count at 0 or more and store it in the preferences.
    int HandBooster() const { return handBooster; }
    void SetHandBooster(int value);
    int IceTimerBooster() const { return iceTimerBooster; }
    void SetIceTimerBooster(int value);

    // Switches: on when the preference is absent or holds 1.
    bool IsMusicOn() const;
    void SetIsMusicOn(bool on);
    bool IsSoundOn() const;
    void SetIsSoundOn(bool on);

    // Progress record strings: "best|medals|level".
    std::string GenStringFromData() const;
    // The readers are static and follow progress/records/record_strings.h, the rules the game
    // server reads its player records by.
    static float GetHighScoreFrom(const std::string& data);
    static float GetMedalFrom(const std::optional<std::string>& data);
    static std::int32_t GetLevelUnlockIndexFrom(const std::string& data);

    // Per-level lists: "key|value*key|value".
    static std::string GenStringForStepInfoList(const std::map<std::string, std::int32_t>& table);
    static std::string GenStringForCompletedInfoList(const std::map<std::string, bool>& table);
    static std::map<std::string, std::int32_t> GenHashtableForStepInfoList(
        const std::string& stringData);
    static std::map<std::string, bool> GenHashtableForCompletedInfoList(
        const std::string& stringData);
    static std::int32_t CalculateScore(const std::map<std::string, bool>& list);

    // The float text of record strings: up to seven significant digits, "." as separator
    // (records::FormatFloat).
    static std::string FormatFloat(float value);

  private:
    int handBooster = 0;
    int iceTimerBooster = 0;
};
