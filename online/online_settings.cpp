/*
 * Works out the base addresses of the game server and the picture service, and the leaderboard's
 * row cap. For an address, an override wins over the "online" resource, which wins over the web
 * page's origin and then the built-in default. The resource is read when first needed and kept,
 * while overrides are looked up on each call and may change later. Bases are normalised on the way
 * out, so stored values may carry any number of trailing slashes.
 */
#include "online/online_settings.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/engine/debug.h"
#include "platform/net/http_client.h"
#include "platform/store/resources.h"

namespace {

// A web page talks to the server it came from unless told otherwise: the game server serves the
// page beside its own routes.
struct Loaded {
    // Members are initialised in the order of their declaration, so origin must stay above the two
    // that read it.
    std::optional<std::string> origin = platform::Http::PageOrigin();
    std::string server = origin ? *origin : OnlineSettings::DEFAULT_SERVER;
    std::string pictures = origin ? *origin + "/graph/" : OnlineSettings::DEFAULT_PICTURES;
    std::size_t maxRows = OnlineSettings::DEFAULT_MAX_ROWS;
};

// A static inside a function is built on first use, so an override can be set even before main
// runs.
std::optional<std::string>& ServerOverride() {
    static std::optional<std::string> value;
    return value;
}
std::optional<std::string>& PicturesOverride() {
    static std::optional<std::string> value;
    return value;
}

// Read once per run: the settings do not change while the game runs.
const Loaded& FromResource() {
    static const Loaded loaded = [] {
        Loaded l;
        auto text = platform::Resources::LoadText("online");
        if (!text) return l;
        // With exceptions turned off, broken JSON gives a discarded value, which fails the
        // is_object test below like any other wrong type.
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (!json.is_object()) {
            platform::Debug::Log(
                "Resource \"online\" is not a JSON object; the default addresses are used");
            return l;
        }
        // A missing key keeps the default silently, an unusable value keeps it with a log line.
        // `why` stays empty when the value is not a string, as the address check is then not run.
        auto take = [&](const char* key, std::string& into) {
            auto it = json.find(key);
            if (it == json.end()) return;
            std::string why;
            if (!it->is_string() ||
                !OnlineSettings::IsUsableAddress(it->get<std::string>(), &why)) {
                platform::Debug::Log(
                    std::string("Resource \"online\": \"") + key + "\" is not a usable address" +
                    (why.empty() ? "" : " (" + why + ")") + "; the default is used");
                return;
            }
            into = it->get<std::string>();
        };
        take("server", l.server);
        take("pictures", l.pictures);
        if (auto it = json.find("max_rows"); it != json.end()) {
            // Takes 1 and 10000, but not 0, 10001, -5, 50.0 or "50".
            if (it->is_number_unsigned() && it->get<std::uint64_t>() >= 1 &&
                it->get<std::uint64_t>() <= OnlineSettings::LARGEST_MAX_ROWS)
                l.maxRows = it->get<std::size_t>();
            else
                platform::Debug::Log(
                    "Resource \"online\": \"max_rows\" is not a whole number "
                    "from 1 to " +
                    std::to_string(OnlineSettings::LARGEST_MAX_ROWS) + "; the default is used");
        }
        return l;
    }();
    return loaded;
}

}  // namespace

bool OnlineSettings::IsUsableAddress(const std::string& address, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    std::string rest;
    if (address.rfind("http://", 0) == 0)
        rest = address.substr(7);
    else if (address.rfind("https://", 0) == 0)
        rest = address.substr(8);
    else
        return fail("it must start with http:// or https://");
    if (rest.empty() || rest.front() == '/') return fail("it names no host");
    // The unsigned type matters: as negative chars, the bytes of non-ASCII text would count as
    // control characters.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return fail("it holds white space or control characters");
    // Paths are appended to the base, and after a "?" or "#" they would no longer be part of the
    // path.
    if (address.find_first_of("?#") != std::string::npos)
        return fail("it holds a query or fragment");
    return true;
}

std::string OnlineSettings::NormalisedServer(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string OnlineSettings::NormalisedPictures(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/";
}

std::string OnlineSettings::ServerBase() {
    return NormalisedServer(ServerOverride() ? *ServerOverride() : FromResource().server);
}

std::size_t OnlineSettings::MaxRows() {
    return FromResource().maxRows;
}

std::string OnlineSettings::PicturesBase() {
    return NormalisedPictures(PicturesOverride() ? *PicturesOverride() : FromResource().pictures);
}

// DUXServerParsingService builds its URLs in its constructor, so an override reaches only clients
// made after it.
void OnlineSettings::SetServerBase(std::optional<std::string> base) {
    ServerOverride() = std::move(base);
}
void OnlineSettings::SetPicturesBase(std::optional<std::string> base) {
    PicturesOverride() = std::move(base);
}
