#pragma once
// What the server accepts from a request: player ids, names and progress record strings.

#include <string>
#include <string_view>

inline constexpr std::size_t MAX_SOCIAL_ID_BYTES = 64;
inline constexpr std::size_t MAX_NAME_BYTES = 96;
inline constexpr std::size_t MAX_NAME_UNITS = 32;  // UTF-16 units, as the game counts names
inline constexpr std::size_t MAX_RECORD_BYTES = 64;

// 1 to 64 printable ASCII characters without spaces.
bool IsValidSocialId(std::string_view id, std::string* why = nullptr);
// Valid UTF-8 of 1 to 32 UTF-16 units, no control characters, no text direction controls
// (marks, embeddings, overrides, isolates: U+061C, U+200E, U+200F, U+202A–U+202E,
// U+2066–U+2069), not only white space and invisible characters (U+200B, U+FEFF, …).
bool IsValidName(std::string_view name, std::string* why = nullptr);
// Exactly three fields "best|medals|level": two finite numbers of 0 or more (at most 1e9) and a
// 32-bit integer, in the game's own text forms (a best score of ten million or more is written
// with an exponent: 1.234568E+07).
bool IsValidRecord(std::string_view data, std::string* why = nullptr);

// The medal count and best score of a record string, read by the game's own rules.
double RecordMedal(const std::string& data);
double RecordScore(const std::string& data);
