/*
 * Works out the app's folders from an override set in the process, then an environment variable,
 * then a default. The functions that return paths do not create them; MoveFilesToTheirFolders
 * makes the folders it moves into. It works on the paths valid at the moment of the call, so an
 * override has to be set before it. The overrides are statics shared by the whole process.
 */
#include "platform/store/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// An XDG base folder: the variable when it holds an absolute path, else $HOME/<fallback>.
std::string XdgFolder(const char* variable, const char* homeFallback) {
    // With XDG_DATA_HOME=/srv/d the result is /srv/d/velunor; with the relative value d it falls
    // through to HOME.
    if (auto xdg = FromEnv(variable); !xdg.empty() && xdg.front() == '/') return xdg + "/velunor";
    if (auto home = FromEnv("HOME"); !home.empty()) return home + "/" + homeFallback + "/velunor";
    // Relative to the working directory. Data, cache and state can all end up here, and then there
    // is nothing to move.
    return ".velunor-data";
}

bool DataFolderGiven() {
    return PersistentOverride() || !FromEnv("VELUNOR_DATA_DIR").empty();
}

bool Exists(const std::string& path) {
    // lstat does not follow links, so a link whose target is gone still counts as a taken name.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p, for the folders a move goes into.
bool MakeFolders(const std::string& path) {
    if (path.empty() || IsFolder(path)) return true;
    std::size_t slash = path.find_last_of('/');
    // Parents come first: for /a/b it makes /a, then /a/b. The test for slash > 0 ends the
    // recursion below the root.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // EEXIST is accepted because the folder may have appeared since the check, or because the path
    // ends in a slash and the recursion has just made it.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

#ifdef VELUNOR_RELATIVE_RESOURCE_DIR
std::string ProgramFolder() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    // readlink adds no terminating zero, so the string is built from the returned length.
    std::string path(buffer, static_cast<std::size_t>(n));
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}
#endif

}  // namespace

std::string PersistentDataPath() {
    if (PersistentOverride()) return *PersistentOverride();
    if (auto env = FromEnv("VELUNOR_DATA_DIR"); !env.empty()) return env;
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

void SetPersistentDataPath(const std::string& path) {
    PersistentOverride() = path;
}

void ResetPersistentDataPath() {
    PersistentOverride().reset();
}

std::string CachePath() {
    // A given data folder wins over XDG_CACHE_HOME, even when that variable is set.
    return DataFolderGiven() ? PersistentDataPath() : XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string StatePath() {
    return DataFolderGiven() ? PersistentDataPath() : XdgFolder("XDG_STATE_HOME", ".local/state");
}

std::vector<std::string> MoveFilesToTheirFolders() {
    struct Move {
        const char* name;
        std::string to;
    };
    const std::string from = PersistentDataPath();
    const Move moves[] = {
        {"FacebookProfile", CachePath()},  // the profile pictures
        {"velunor.log", StatePath()},
        {"velunor.log.1", StatePath()},
    };
    std::vector<std::string> failed;
    for (const Move& move : moves) {
        if (move.to == from) continue;
        const std::string source = from + "/" + move.name;
        const std::string target = move.to + "/" + move.name;
        // rename would silently replace the target, so a taken name is skipped. A missing source
        // is no failure, which lets this run at every start.
        if (!Exists(source) || Exists(target)) continue;
        if (!MakeFolders(move.to) || ::rename(source.c_str(), target.c_str()) != 0)
            failed.push_back(source + " stays where it is: " + std::strerror(errno));
    }
    return failed;
}

std::vector<std::string> ResourceSearchPath() {
    std::vector<std::string> folders;
#ifdef VELUNOR_RELATIVE_RESOURCE_DIR
    if (auto program = ProgramFolder(); !program.empty())
        folders.push_back(program + "/" + VELUNOR_RELATIVE_RESOURCE_DIR);
#endif
    folders.push_back(VELUNOR_RESOURCE_DIR);
#ifdef VELUNOR_SOURCE_RESOURCE_DIR
    folders.push_back(VELUNOR_SOURCE_RESOURCE_DIR);
#endif
    return folders;
}

std::string DataPath() {
    if (DataOverride()) return *DataOverride();
    if (auto env = FromEnv("VELUNOR_RESOURCE_DIR"); !env.empty()) return env;
    // Looked up once: the program does not move while it runs.
    static const std::string found = [] {
        // The override and the environment variable are checked before this on each call, so they
        // still take effect after the default has been found.
        std::vector<std::string> folders = ResourceSearchPath();
        for (const std::string& folder : folders)
            if (IsFolder(folder)) return folder;
        // The list has at least the configured folder, so front() is valid. When no candidate
        // exists, the first one is returned anyway and the caller gets a path that is not there.
        return folders.front();
    }();
    return found;
}

void SetDataPath(const std::string& path) {
    DataOverride() = path;
}

}  // namespace platform
