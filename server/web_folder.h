#pragma once
// The game's web build, served at /play/ beside the game routes: one origin, so the game in a
// browser reaches /games/… and /graph/… without any cross-origin rules.
//
//   auto web = WebFolder::Open("build/web/site", &error);  // nullptr and a reason when unusable
//   options.web = web;                                      // GameServer then answers /play/…
//
// Only regular, visible files that lie inside the folder once every symlink is resolved are
// answered; directories are never listed (only /play/ itself, as its index.html). Text and wasm
// go out gzip-compressed, each file version compressed once and then served from memory, and a
// precompressed sibling FILE.br or FILE.gz from the build wins when the client takes it.
// Content-hashed names are cached by browsers for a year; anything else is revalidated by ETag.

#include <memory>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class WebFolder {
  public:
    // Checks that `dir` exists, is a directory and can be read.
    static std::shared_ptr<WebFolder> Open(const std::string& dir, std::string* error);
    ~WebFolder();
    WebFolder(const WebFolder&) = delete;
    WebFolder& operator=(const WebFolder&) = delete;

    // Answers any request for "/play" or "/play/…" (every method: all but GET and HEAD get 405).
    void Answer(const httplib::Request& req, httplib::Response& res) const;

    // A name carrying a content hash ("velunor.3f2a9c1b.wasm", "chunk-9f86d081.js"): a part of
    // 8 or more hex digits, digits and letters mixed, before the extension.
    static bool IsContentHashed(std::string_view fileName);

  private:
    explicit WebFolder(std::string root);
    struct Resolved;
    struct GzipCache;

    // The file a path relative to the folder names, when it may be served.
    std::unique_ptr<Resolved> Resolve(const std::string& relative) const;

    std::string root_;    // canonical, no trailing slash (except "/" itself)
    std::string prefix_;  // root_ with a trailing slash
    std::unique_ptr<GzipCache> cache_;
};
