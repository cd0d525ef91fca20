#pragma once
// Where the app keeps its files.
//
// PersistentDataPath(): the writable per-user folder (progress files, preferences, caches).
//   Default: $XDG_DATA_HOME/velunor, else $HOME/.local/share/velunor. Overridden by the
//   environment variable VELUNOR_DATA_DIR and by SetPersistentDataPath (the --data-dir option
//   and tests use it).
// DataPath(): the app's own read-only data folder (the shipped resources).
//   Default: the resources folder of the build; overridden by VELUNOR_RESOURCE_DIR in the
//   environment or SetDataPath.

#include <string>

namespace platform {

std::string PersistentDataPath();
void SetPersistentDataPath(const std::string& path);

std::string DataPath();
void SetDataPath(const std::string& path);

}  // namespace platform
