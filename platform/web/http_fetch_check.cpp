// The web build's HTTP stack under node, against a server of its own (http_fetch_check_server.js):
// bodies and forms, the desktop's texts for a status of 400 or more, a refused connection and a
// reply over the cap, and requests that end because nobody holds them or they were aborted.
// Frames run on the event loop, as a page's do, so replies arrive between them. Prints one line
// a check; the exit code counts the failures.

#include <emscripten.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/net/http_client.h"

// clang-format off
EM_JS(int, velunor_check_port, (), { return Module['checkPort']; });
// clang-format on

namespace {

using platform::Http;
using platform::HttpRequest;

// Holding the request here keeps it alive: the stack aborts transfers that nobody else holds.
struct Check {
    std::string what;
    std::shared_ptr<HttpRequest> request;
    std::function<bool(const HttpRequest&)> holds;
};

// Lives on the heap because the main loop goes on using it after main has been left.
struct Run {
    platform::HeadlessHost host;
    std::vector<Check> checks;
    std::weak_ptr<HttpRequest> dropped;
    std::shared_ptr<HttpRequest> aborted;
    int frames = 0;
    int failures = 0;
};

Run* run = nullptr;

std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(velunor_check_port()) + path;
}

// The length test keeps the two parts from overlapping and the subtraction from wrapping: "abc"
// with start "ab" and end "bc" fails, as 3 is less than 4.
bool StartsAndEnds(const std::string& text, const std::string& start, const std::string& end) {
    return text.size() >= start.size() + end.size() && text.compare(0, start.size(), start) == 0 &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The detail is printed for a failure only, and the count becomes the exit code.
void Expect(bool ok, const std::string& what, const std::string& detail) {
    std::printf("%s %s%s\n", ok ? "ok  " : "FAIL", what.c_str(),
                ok || detail.empty() ? "" : (": " + detail).c_str());
    if (!ok) ++run->failures;
}

void Frame() {
    run->host.RunFrames(1);
    ++run->frames;
    // Aborts a few frames in, when the transfer is already under way.
    if (run->frames == 3) run->aborted->Abort();
    bool done = true;
    for (const Check& check : run->checks) done = done && check.request->isDone();
    // Waits until the listed requests are done, or at most 1800 frames; one still unfinished by
    // then is reported as a failure rather than hanging the run.
    if (!done && run->frames < 60 * 30) return;

    emscripten_cancel_main_loop();
    for (const Check& check : run->checks) {
        const HttpRequest& r = *check.request;
        // The isDone test comes first, so holds never judges a half-finished request.
        Expect(r.isDone() && check.holds(r), check.what,
               "error \"" + r.error() + "\", status " + std::to_string(r.responseCode()) +
                   ", body of " + std::to_string(r.text().size()) + " bytes");
    }
    Expect(run->dropped.expired(), "a request nobody holds is dropped", "");
    Expect(run->aborted->error() == "aborted", "an aborted request ends as aborted",
           run->aborted->error());
    // The finished requests are still held by the checks, so this shows that the stack itself let
    // go of its transfers.
    Expect(Http::ActiveRequests() == 0, "no transfer is left running",
           std::to_string(Http::ActiveRequests()));
    // The runtime was left alive for the loop, so the process has to be ended explicitly.
    emscripten_force_exit(run->failures);
}

}  // namespace

int main() {
    run = new Run;
    // The request has already started when it gets here, so the transfers run side by side and
    // their order of completion does not matter.
    auto check = [](std::string what, std::shared_ptr<HttpRequest> request,
                    std::function<bool(const HttpRequest&)> holds) {
        run->checks.push_back({std::move(what), std::move(request), std::move(holds)});
    };
    check("a GET gives the body, its type and the status", Http::Get(Url("/hello")),
          [](const HttpRequest& r) {
              return !r.hasError() && r.text() == "hi" && r.responseCode() == 200 &&
                     r.contentType() == "text/plain";
          });
    // The expected reply is the content type, a newline and the body. The space turns into "+",
    // the slash into %2F, and the name is escaped byte by byte in UTF-8, its first letter giving
    // %E1%9E%8A.
    check("a POST sends the form in order, encoded",
          Http::Post(Url("/echo"), {{"social_id", "a/b c"}, {"name", "ដារ៉ា"}}),
          [](const HttpRequest& r) {
              return r.text() ==
                     "application/x-www-form-urlencoded\n"
                     "social_id=a%2Fb+c&name=%E1%9E%8A%E1%9E%B6%E1%9E%9A%E1%9F%89%E1%9E%B6";
          });
    check("a 404 ends with the status line and keeps the body", Http::Get(Url("/missing")),
          [](const HttpRequest& r) {
              return r.error() == "404 Not Found" && r.text() == "{\"code\":404}";
          });
    check("a 500 ends with the status line", Http::Get(Url("/broken")), [](const HttpRequest& r) {
        return r.error() == "500 Internal Server Error" && r.text() == "oops";
    });
    // The elapsed milliseconds differ from run to run, so only the text around them is compared.
    check("a refused connection ends with libcurl's text", Http::Get("http://127.0.0.1:9/x"),
          [](const HttpRequest& r) {
              return StartsAndEnds(r.error(), "Failed to connect to 127.0.0.1 port 9 after ",
                                   " ms: Couldn't connect to server");
          });
    check("a reply over the cap ends as an error without its body", Http::Get(Url("/huge")),
          [](const HttpRequest& r) {
              return r.error() ==
                         "reply larger than " + std::to_string(Http::MaxReplyBytes()) + " bytes" &&
                     r.text().empty();
          });
    // Only a weak pointer is kept, so once this statement ends the stack is the sole holder and
    // should drop the transfer at a poll.
    run->dropped = Http::Get(Url("/hang"));
    // Held strongly, unlike the one above, so that it is Abort that ends it.
    run->aborted = Http::Get(Url("/hang"));
    // Passing false lets the call return, so the next line is reached.
    emscripten_set_main_loop(Frame, 0, false);
    // Leaves main without shutting the runtime down, so Frame keeps being called.
    emscripten_exit_with_live_runtime();
}
