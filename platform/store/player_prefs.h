#pragma once
// The key-value preference store: ints, floats and strings kept in one JSON file
// ("prefs.json") in the persistent data folder. Writes stay in memory and are flushed (written
// to a temporary file and renamed) at the end of a frame in which something changed, and when
// the engine shuts down. A damaged file is logged and set aside; the store then starts empty.
// A file that exists but cannot be read (or moved aside) is never written over: the store
// runs on defaults and its writes stay in memory. Setting a key to the value it holds already
// changes nothing, so nothing is written. Out-of-range numbers in the file read as the nearest
// value of their type (one log line each).

#include <string>
#include <string_view>

namespace platform {

class PlayerPrefs {
  public:
    static bool HasKey(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes pending changes now; returns false when the write failed (logged once until a
    // write succeeds again) or is held back.
    static bool Save();
    // What the frame loop calls: as Save, but after a failed write it waits before it tries
    // again (half a second, doubling up to half a minute).
    static bool SaveWhenDue();
    static bool dirty();
    // Drops what is in memory and reads the file of the current data folder again (a new run of
    // the app does this when its engine starts).
    static void Reload();
    static std::string FilePath();
};

}  // namespace platform
