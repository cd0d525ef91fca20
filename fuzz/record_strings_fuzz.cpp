// The progress record strings ("best|medals|level", the game server's per-player "data") and
// the per-level lists ("key|value*key|value"). A list read and written again reads back as the
// same table.

#include "fuzz/fuzz_support.h"
#include "progress/shared_game_data.h"

VELUNOR_FUZZ_TARGET(input) {
    std::string data(input);
    (void)KRO_SharedGameData::GetHighScoreFrom(data);
    (void)KRO_SharedGameData::GetMedalFrom(data);
    (void)KRO_SharedGameData::GetLevelUnlockIndexFrom(data);
    (void)KRO_SharedGameData::FormatFloat(KRO_SharedGameData::GetHighScoreFrom(data));

    auto steps = KRO_SharedGameData::GenHashtableForStepInfoList(data);
    FUZZ_CHECK(KRO_SharedGameData::GenHashtableForStepInfoList(
                   KRO_SharedGameData::GenStringForStepInfoList(steps)) == steps);
    auto completed = KRO_SharedGameData::GenHashtableForCompletedInfoList(data);
    FUZZ_CHECK(KRO_SharedGameData::GenHashtableForCompletedInfoList(
                   KRO_SharedGameData::GenStringForCompletedInfoList(completed)) == completed);
    std::int32_t score = KRO_SharedGameData::CalculateScore(completed);
    FUZZ_CHECK(score >= 0 && static_cast<std::size_t>(score) <= completed.size());
}
