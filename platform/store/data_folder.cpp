#include "platform/store/data_folder.h"

#include <cstdlib>
#include <optional>

#ifndef VELUNOR_RESOURCE_DIR
#define VELUNOR_RESOURCE_DIR "resources"
#endif

namespace platform {
namespace {

std::optional<std::string>& PersistentOverride() {
    static std::optional<std::string> path;
    return path;
}

std::optional<std::string>& DataOverride() {
    static std::optional<std::string> path;
    return path;
}

std::string FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string PersistentDataPath() {
    if (PersistentOverride()) return *PersistentOverride();
    if (auto env = FromEnv("VELUNOR_DATA_DIR"); !env.empty()) return env;
    if (auto xdg = FromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg + "/velunor";
    if (auto home = FromEnv("HOME"); !home.empty()) return home + "/.local/share/velunor";
    return ".velunor-data";
}

void SetPersistentDataPath(const std::string& path) {
    PersistentOverride() = path;
}

std::string DataPath() {
    if (DataOverride()) return *DataOverride();
    if (auto env = FromEnv("VELUNOR_RESOURCE_DIR"); !env.empty()) return env;
    return VELUNOR_RESOURCE_DIR;
}

void SetDataPath(const std::string& path) {
    DataOverride() = path;
}

}  // namespace platform
