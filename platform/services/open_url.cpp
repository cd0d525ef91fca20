#include "platform/services/open_url.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/engine/debug.h"

namespace platform {
namespace {

constexpr const char* OPENER = "xdg-open";

UrlLauncher& Launcher() {
    static UrlLauncher launcher;
    return launcher;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The address as it may appear in a log line: control characters shown as '?'.
std::string Printable(std::string_view url) {
    std::string out;
    for (char c : url.substr(0, 200)) {
        auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    if (url.size() > 200) out += "...";
    return out;
}

std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// Starts the opener detached: a child forks the grandchild that runs it and leaves at once, so
// the opener belongs to init and never lingers as a zombie of the game.
bool SpawnDetached(const std::vector<std::string>& argv) {
    std::string program = FindOnPath(argv[0].c_str());
    if (program.empty()) {
        Debug::Log(std::string("LoadURL: no ") + OPENER +
                   " on this system; the address is not opened");
        return false;
    }
    // Everything the children need is made before forking: between fork and exec only plain
    // system calls are safe.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0) {
        Debug::Log("LoadURL: cannot start the opener (fork failed)");
        return false;
    }
    if (child == 0) {
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(program.c_str(), args.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Debug::Log("LoadURL: cannot start the opener (fork failed)");
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Why the address is not handed on, or null when it may be.
const char* RefusalReason(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return "only http and https addresses are opened";
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return "the address names no host";
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return "the address holds white space or control characters";
    }
    return nullptr;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    return RefusalReason(url) == nullptr;
}

bool OpenUrl(std::string_view url) {
    if (const char* reason = RefusalReason(url)) {
        Debug::Log("LoadURL: refused \"" + Printable(url) + "\": " + reason);
        return false;
    }
    std::vector<std::string> argv{OPENER, std::string(url)};
    if (Launcher()) return Launcher()(argv);
    return SpawnDetached(argv);
}

void SetUrlLauncher(UrlLauncher launcher) {
    Launcher() = std::move(launcher);
}

}  // namespace platform
