#pragma once
// The publisher's online settings: the game server's base address (scheme and host, no
// trailing slash) and the picture service's base address (with a trailing slash). They come
// from the resource "online" (online.json), else from the web page's origin in a browser, else
// the defaults below; the --server and --pictures options override them. Beside them, the most
// rows the leaderboard shows.

#include <cstddef>
#include <optional>
#include <string>

class OnlineSettings {
  public:
    static constexpr const char* DEFAULT_SERVER = "http://127.0.0.1:8470";
    static constexpr const char* DEFAULT_PICTURES = "http://127.0.0.1:8470/graph/";

    // The most rows the leaderboard shows (and the client reads from a list reply), as the
    // server's own default: "max_rows" in the resource.
    static constexpr std::size_t DEFAULT_MAX_ROWS = 100;
    static constexpr std::size_t LARGEST_MAX_ROWS = 10000;

    static std::string ServerBase();
    static std::size_t MaxRows();
    static std::string PicturesBase();

    // Overrides (the command line, tests); nullopt goes back to the resource.
    static void SetServerBase(std::optional<std::string> base);
    static void SetPicturesBase(std::optional<std::string> base);

    // An address the settings accept: http:// or https://, a host, no white space or control
    // characters. `why` says what is wrong.
    static bool IsUsableAddress(const std::string& address, std::string* why = nullptr);
    // The server base without trailing slashes, the picture base with exactly one.
    static std::string NormalisedServer(std::string base);
    static std::string NormalisedPictures(std::string base);
};
