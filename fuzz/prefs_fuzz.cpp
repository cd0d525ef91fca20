// The preference file "prefs.json", read the way a new run of the game reads it: the input
// is written as the file of a scratch data folder, the store reloads it, the game's keys are
// read and changed, and the store saves and reloads. Files the store sets aside are removed
// after each input so the folder stays small.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/store/data_folder.h"
#include "platform/store/player_prefs.h"

namespace {

const std::string& ScratchFolder() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string* folder = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "velunor-prefs-fuzz-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
        return new std::string(pattern);
    }();
    return *folder;
}

}  // namespace

VELUNOR_FUZZ_TARGET(json) {
    using platform::PlayerPrefs;
    platform::SetPersistentDataPath(ScratchFolder());
    {
        std::ofstream out(PlayerPrefs::FilePath(), std::ios::binary | std::ios::trunc);
        out.write(json.data(), static_cast<std::streamsize>(json.size()));
        FUZZ_CHECK(out.good());
    }
    PlayerPrefs::Reload();
    const char* const keys[] = {"handBooster",        "iceTimerBooster", "music_status",
                                "sound_status",       "SoundVolume",     "CS_GameHighScore",
                                "CS_Game_EnHighScore"};
    std::vector<std::string> before;
    for (const char* key : keys) {
        if (!PlayerPrefs::HasKey(key)) continue;
        before.push_back(key + (":" + PlayerPrefs::GetString(key)));
        (void)PlayerPrefs::GetInt(key);
        (void)PlayerPrefs::GetFloat(key);
    }
    const int boosters = PlayerPrefs::GetInt("handBooster");
    PlayerPrefs::SetInt("handBooster",
                        boosters == std::numeric_limits<int>::max() ? boosters : boosters + 1);
    const bool saved = PlayerPrefs::Save();
    PlayerPrefs::Reload();
    (void)PlayerPrefs::GetInt("handBooster");
    // What the store wrote, it reads back: no value the reader refuses, nothing lost on the way.
    if (saved) {
        for (const std::string& entry : before) {
            const std::string key = entry.substr(0, entry.find(':'));
            FUZZ_CHECK(PlayerPrefs::HasKey(key));
            if (key != "handBooster") FUZZ_CHECK(entry == key + ":" + PlayerPrefs::GetString(key));
        }
    }

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}
