/*
 * Ties the game's file writes to the page's storage script through one shared state. Mounting
 * records the folder and callback, hooks file writes and asks the script for the stored files; its
 * answer decides whether writes are copied, then runs the callback. From then on a write inside
 * the folder asks for a copy. Trouble is logged once, and its toast waits for a running engine.
 * WhenFlushed callbacks queue until the script reports that it is idle.
 */
#include "platform/web/storage_web.h"

#include <emscripten.h>

#include <utility>
#include <vector>

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/services/native_toasts_helper.h"
#include "platform/store/file_io.h"

extern "C" {
// storage_web.js
void velunor_storage_mount(const char* folder);
void velunor_storage_flush();
int velunor_storage_when_idle();
void velunor_storage_error(char* buffer, int size);
}

namespace platform {
namespace {

struct StorageState {
    std::string folder;
    std::function<void(bool)> onReady;
    std::vector<std::function<void()>> whenFlushed;
    std::function<bool()> khmer;
    bool kept = false;
    bool reported = false;  // the one log line of the run is written
    bool toastDue = false;
};

StorageState& State() {
    static StorageState state;
    return state;
}

std::string ErrorText() {
    char buffer[512] = {};
    velunor_storage_error(buffer, sizeof buffer);
    return buffer;
}

// A toast needs a running engine to be seen: until one runs it waits for the next save.
void ShowToastWhenDue() {
    StorageState& s = State();
    if (!s.toastDue || !Engine::Current()) return;
    s.toastDue = false;
    const bool khmer = s.khmer && s.khmer();
    NativeToastsHelper::ShowLongToast(khmer ? WebStorage::NOT_KEPT_TOAST_KM
                                            : WebStorage::NOT_KEPT_TOAST_EN);
}

void ReportNotKept(const std::string& why) {
    StorageState& s = State();
    if (s.reported) return;
    s.reported = true;
    s.toastDue = true;
    Debug::Log("Progress is not kept: " + why + "; the game plays on with its files in memory");
    ShowToastWhenDue();
}

// The separator test keeps sibling names out: with folder /data, /data/a matches, but /database/a
// and /data itself do not.
bool InFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

void RunWhenFlushed() {
    // Taken out first, so a callback may queue another without disturbing this loop.
    auto waiting = std::move(State().whenFlushed);
    State().whenFlushed.clear();
    for (auto& then : waiting) then();
}

}  // namespace

void WebStorage::Mount(const std::string& folder, std::function<void(bool kept)> onReady) {
    StorageState& s = State();
    s.folder = folder;
    while (s.folder.size() > 1 && s.folder.back() == '/') s.folder.pop_back();
    s.onReady = std::move(onReady);
    SetFileWrittenHook([](const std::string& path) {
        StorageState& state = State();
        if (!InFolder(path, state.folder)) return;
        if (state.kept) velunor_storage_flush();
        ShowToastWhenDue();
    });
    // Comes last because the answer may arrive at once, and velunor_storage_ready needs the state
    // set above.
    velunor_storage_mount(s.folder.c_str());
}

void WebStorage::WhenFlushed(std::function<void()> then) {
    State().whenFlushed.push_back(std::move(then));
    if (!velunor_storage_when_idle()) RunWhenFlushed();
}

void WebStorage::SetLanguageSource(std::function<bool()> khmer) {
    State().khmer = std::move(khmer);
}

}  // namespace platform

// Called from storage_web.js.
extern "C" {

EMSCRIPTEN_KEEPALIVE void velunor_storage_ready(int code) {
    auto& s = platform::State();
    // 1 means writes are copied and 0 is a failure to report; any other code leaves kept false
    // without a log line or toast.
    s.kept = code == 1;
    if (code == 0) platform::ReportNotKept(platform::ErrorText());
    // Emptied before the call, so a callback that mounts again keeps its new onReady.
    auto onReady = std::move(s.onReady);
    s.onReady = nullptr;
    if (onReady) onReady(s.kept);
}

EMSCRIPTEN_KEEPALIVE void velunor_storage_failed() {
    platform::ReportNotKept(platform::ErrorText());
}

EMSCRIPTEN_KEEPALIVE void velunor_storage_idle() {
    platform::RunWhenFlushed();
}
}
