#pragma once
// The text rules of progress records ("best|medals|level") and of the numbers in them, apart
// from the progress store so that the game server reads records the way the game writes them
// without linking the game:
//   float medals = records::MedalFrom(player.data);        // 0 when absent or unreadable
//   std::string text = records::FormatFloat(1234.5f);      // "1234.5"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace records {

// Splits at every `sep`, keeping empty pieces ("a||b" is three pieces).
std::vector<std::string> Split(const std::string& text, char sep);

// Numbers in the invariant form: surrounding white space and a leading "+" allowed, nothing
// else around the digits.
std::optional<float> ParseFloat(const std::string& text);
std::optional<std::int32_t> ParseInt(const std::string& text);

// The float text of record strings: up to seven significant digits, "." as separator.
std::string FormatFloat(float value);

// The readers of a record string: 0, 0 and level 1 where a field is missing or unreadable.
float HighScoreFrom(const std::string& data);
float MedalFrom(const std::optional<std::string>& data);
std::int32_t LevelUnlockIndexFrom(const std::string& data);

}  // namespace records
