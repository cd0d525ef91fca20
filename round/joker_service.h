#pragma once
// The pieces of the word on the board, and how many of them reveals have put in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class GameObject;
}

class KRO_JokerService {
  public:
    // The word's pieces in word order, one per tile; none once the word is solved.
    std::optional<std::vector<std::string>> currentWord;
    // Pieces already placed by reveals; the next reveal places piece number jokerIndex.
    std::int32_t jokerIndex = 0;

    void ResetJokerIndex() { jokerIndex = 0; }
    std::int32_t GetJokerIndex() const { return jokerIndex; }
    void IncreaseJokerIndex() { ++jokerIndex; }

    // The first tile of `group`, in grid order, that is shown, carries the next piece and was not
    // placed by a reveal; none when there is no such tile (or no piece left).
    platform::GameObject* FindJokerObject(const platform::GameObject* group) const;
};
