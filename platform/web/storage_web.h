#pragma once
// The data folder in the browser's storage (IndexedDB): loaded before the game reads a file,
// copied back after every file the stores write, so a closed tab or a reload loses nothing the
// game had saved.
//
//   platform::WebStorage::Mount(platform::PersistentDataPath(), [](bool kept) { StartGame(); });
//
// The stored files arrive asynchronously: nothing may read the folder before onReady (a page's
// main starts its frames from there). Writes between copies fold into the next copy: at most one
// is in flight and one waits. When the browser refuses storage (private mode, no IndexedDB) or it
// is full, the game plays on with the folder in memory: one log line, and once a toast that says
// progress is not kept. Outside a browser (node) nothing is mounted and onReady comes at once.

#include <functional>
#include <string>

namespace platform {

class WebStorage {
  public:
    // Mounts `folder` and loads its stored files; onReady(kept) follows, at once or from the
    // browser's event loop. kept: the folder's files reach IndexedDB.
    static void Mount(const std::string& folder, std::function<void(bool kept)> onReady);

    // Calls `then` once every write so far has been copied (or failed to be): at once when no
    // copy is in flight. A page ends its run from here, so the last save is stored first.
    static void WhenFlushed(std::function<void()> then);

    // Whether the game speaks Khmer when the toast is shown (for its language); unset: English.
    static void SetLanguageSource(std::function<bool()> khmer);

    // The toast's two texts.
    static constexpr const char* NOT_KEPT_TOAST_EN =
        "This browser does not keep your progress: it is lost when the page closes.";
    static constexpr const char* NOT_KEPT_TOAST_KM =
        "កម្មវិធីរុករកនេះមិនរក្សាទុកការលេងរបស់អ្នកទេ៖ វានឹងបាត់ពេលបិទទំព័រ។";
};

}  // namespace platform
