// The preference file "prefs.json", read the way a new run of the game reads it: the input
// is written as the file of a scratch data folder, the store reloads it, the game's keys are
// read and changed, and the store saves and reloads. Files the store sets aside are removed
// after each input so the folder stays small.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    for (const char* key : {"handBooster", "iceTimerBooster", "music_status", "sound_status", "SoundVolume",
                            "CS_GameHighScore", "CS_Game_EnHighScore"}) {
        if (!PlayerPrefs::HasKey(key)) continue;
        (void)PlayerPrefs::GetInt(key);
        (void)PlayerPrefs::GetFloat(key);
        (void)PlayerPrefs::GetString(key);
    }
    PlayerPrefs::SetInt("handBooster", PlayerPrefs::GetInt("handBooster") + 1);
    (void)PlayerPrefs::Save();
    PlayerPrefs::Reload();
    (void)PlayerPrefs::GetInt("handBooster");

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}
