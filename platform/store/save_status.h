#pragma once
// Whether everything the app meant to store reached its file, for the end of a run: the stores
// report each write (or each write they had to skip) by the file's path, and a later good write
// of the same file makes up for an earlier failure.
//
//   if (!SaveStatus::AllSaved()) return EXIT_NOT_SAVED;

#include <string>
#include <vector>

namespace platform {

class SaveStatus {
  public:
    // `path` holds less than the app meant to store (a write failed or was held back).
    static void Failed(const std::string& path);
    // `path` now holds what the app meant to store.
    static void Succeeded(const std::string& path);

    static bool AllSaved();
    // The files still behind, in the order they first failed.
    static std::vector<std::string> Unsaved();
    static void Reset();
};

}  // namespace platform
