/*
 * Makes demo players and stores them in batches; each player is computed from its index alone, so
 * the batch size does not change who comes out.
 */
#include "server/seed.h"

#include <cstdio>
#include <random>

namespace {

const char* const FIRST[] = {"Dara",  "Sokha", "Vanna",  "Chan", "Bopha", "Rith",  "Sophea",
                             "Kosal", "Malis", "Piseth", "Ana",  "Ben",   "Chloe", "Dev",
                             "Emma",  "Femi",  "Greta",  "Hugo", "Iris",  "Jonah"};
const char* const LAST[] = {"Keo",   "Chea",  "Sok",  "Lim",  "Heng",  "Noun", "Pich",
                            "Ros",   "Tep",   "Vong", "Ng",   "Ortiz", "Park", "Quinn",
                            "Reyes", "Singh", "Tan",  "Ueda", "Voss",  "Wong"};

}  // namespace

std::vector<PlayerRecord> DemoPlayers(std::size_t count, std::size_t first) {
    std::vector<PlayerRecord> out;
    out.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        // A fresh generator per player: index 0 is seeded with 2026, index 1 with 9945. The C++
        // standard fixes the numbers mt19937 gives for a seed.
        std::mt19937 random(static_cast<std::uint32_t>(2026 + i * 7919));
        const int medals = static_cast<int>(random() % 60);
        const int level = medals + 1;
        // More medals mean a higher score range: 10 medals give 1200 to 2099.
        const int score = medals * 120 + static_cast<int>(random() % 900);
        char id[32];
        std::snprintf(id, sizeof id, "demo-%04zu", i + 1);
        std::string name = std::string(FIRST[random() % 20]) + " " + LAST[random() % 20];
        out.push_back(
            {id, name,
             std::to_string(score) + "|" + std::to_string(medals) + "|" + std::to_string(level)});
    }
    return out;
}

bool SeedPlayers(PlayerStore& store, std::size_t count, std::string* error) {
    constexpr std::size_t BATCH = 5000;
    for (std::size_t done = 0; done < count; done += BATCH) {
        // 12000 players go in as 5000, 5000 and 2000. If a batch fails, the earlier ones stay
        // stored.
        std::size_t n = count - done < BATCH ? count - done : BATCH;
        if (!store.Put(DemoPlayers(n, done), error)) return false;
    }
    return true;
}
