/*
 * Keeps one process-wide list of paths whose latest reported write fell short; a failure adds the
 * path, a success removes it, and an empty list means everything is saved.
 */
#include "platform/store/save_status.h"

#include <algorithm>

namespace platform {
namespace {

std::vector<std::string>& Behind() {
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace

void SaveStatus::Failed(const std::string& path) {
    auto& behind = Behind();
    // A repeated failure keeps the path's first position.
    if (std::find(behind.begin(), behind.end(), path) == behind.end()) behind.push_back(path);
}

void SaveStatus::Succeeded(const std::string& path) {
    auto& behind = Behind();
    behind.erase(std::remove(behind.begin(), behind.end(), path), behind.end());
}

bool SaveStatus::AllSaved() {
    return Behind().empty();
}

std::vector<std::string> SaveStatus::Unsaved() {
    return Behind();
}

void SaveStatus::Reset() {
    Behind().clear();
}

}  // namespace platform
