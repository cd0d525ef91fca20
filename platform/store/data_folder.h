#pragma once
// Where the app keeps its files.
//
// PersistentDataPath(): the writable per-user folder (progress files, preferences).
//   Default: $XDG_DATA_HOME/velunor, else $HOME/.local/share/velunor. Overridden by the
//   environment variable VELUNOR_DATA_DIR and by SetPersistentDataPath (the --data-dir option
//   and tests use it).
// CachePath(), StatePath(): what can be fetched again (pictures) and what only tells about past
//   runs (the log): $XDG_CACHE_HOME/velunor (~/.cache/velunor) and $XDG_STATE_HOME/velunor
//   (~/.local/state/velunor). A data folder that is given (option or environment) holds them
//   too, so a test or a second player keeps everything in one place.
//   A relative XDG_* value is ignored, as the XDG rules say.
// DataPath(): the app's own read-only data folder (the shipped resources). Overridden by
//   VELUNOR_RESOURCE_DIR in the environment or SetDataPath; else the first folder of
//   ResourceSearchPath() that holds the resources.

#include <string>
#include <vector>

namespace platform {

std::string PersistentDataPath();
void SetPersistentDataPath(const std::string& path);
void ResetPersistentDataPath();  // back to the environment's and the XDG default
std::string CachePath();
std::string StatePath();

// Files that earlier releases kept in the data folder and that now live in the cache or state
// folder are moved there once (a name already taken there is left where it is). Returns the
// moves that failed, one line each.
std::vector<std::string> MoveFilesToTheirFolders();

std::string DataPath();
void SetDataPath(const std::string& path);
// Where the resources are looked for, in order: beside the program when installed
// (<prefix>/games/velunor finds <prefix>/share/games/velunor), the configured folder, and the
// resources of the source tree a build came from.
std::vector<std::string> ResourceSearchPath();

}  // namespace platform
