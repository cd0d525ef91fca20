#pragma once
// HTTP on the frame loop: libcurl's multi interface (the browser's fetch in the web build), polled
// once per frame by the engine.
//
//   auto request = platform::Http::Get("http://127.0.0.1:8080/list");
//   co_await platform::WaitFor(request);
//   if (request->hasError()) Debug::Log(request->error()); else Use(request->text());
//
// A request finishes with its body, or with an error: the HTTP stack's text when the transfer
// fails (no connection, reply too large, past its deadline, aborted) and "<code> <reason
// phrase>" ("404 Not Found") for a status of 400 or more; the body of such a reply is still kept
// in text(). A redirect is followed only to the same scheme, host and port, at most
// MAX_REDIRECTS times; any other 3xx reply is an error. Nothing here blocks: transfers move on in
// the frame step, results arrive on the main thread.
//
// Every transfer has a deadline (DEFAULT_DEADLINE_SECONDS unless set) counted from the moment it
// gets a connection; a host gets at most MAX_HOST_CONNECTIONS at once and further requests to it
// wait their turn, so a stalled server holds its own requests, never everyone else's for good.
//
// Lifetime: the stack keeps a request only while someone else holds it. A routine waiting on a
// request holds it; when that routine goes (its component or scene is destroyed) the transfer is
// aborted on the next frame. When the engine goes, every transfer is aborted.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/routine.h"

namespace platform {

// Form fields in the order they are sent; values are UTF-8.
using HttpForm = std::vector<std::pair<std::string, std::string>>;

class HttpRequest : public AsyncOperation {
  public:
    const std::string& url() const { return url_; }
    const std::string& text() const { return text_; }
    bool hasError() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    long responseCode() const { return responseCode_; }
    const std::string& contentType() const { return contentType_; }

    // Ends the transfer now with the error "aborted" (nothing happens once it is done).
    void Abort();

  private:
    friend class HttpStack;
    std::string url_;
    std::string postBody_;
    std::string text_;
    std::string error_;
    std::string reason_;
    std::string contentType_;
    long responseCode_ = 0;
    void* easy_ = nullptr;
    char errorBuffer_[256] = {};
    bool tooLarge_ = false;
    bool post_ = false;
    int redirects_ = 0;
    std::string origin_;       // scheme://host:port: the requests that share connections
    bool inMulti_ = false;     // has its connection slot (else it waits its turn)
    double deadlineLeft_ = 0;  // seconds, for the transfers still to come after a redirect
};

class Http {
  public:
    // Starts a GET of `url`.
    static std::shared_ptr<HttpRequest> Get(const std::string& url);
    // Starts a POST of `form` as application/x-www-form-urlencoded.
    static std::shared_ptr<HttpRequest> Post(const std::string& url, const HttpForm& form);

    // Percent-encoding of everything but the unreserved characters (A-Z a-z 0-9 - . _ ~).
    static std::string UrlEncode(std::string_view text);
    // name=value pairs joined with "&", both encoded, spaces as "+".
    static std::string EncodeForm(const HttpForm& form);

    // Replies longer than this end with an error; the memory a reply takes stays below it.
    static std::size_t MaxReplyBytes();
    static constexpr std::size_t DEFAULT_MAX_REPLY_BYTES = 16u << 20;

    // The origin ("https://host:port") of the web page the app runs in; nullopt outside a
    // browser. A web app's server addresses default to it: the page came from the game server.
    static std::optional<std::string> PageOrigin();
    // How long one transfer may take, connection to last byte (0 or less: the default).
    static void SetDeadline(double seconds);
    static double Deadline();
    static constexpr double DEFAULT_DEADLINE_SECONDS = 15;
    static constexpr long MAX_HOST_CONNECTIONS = 6;
    static constexpr int MAX_REDIRECTS = 3;

    // Transfers still running.
    static std::size_t ActiveRequests();
    // Runs one step of the transfers outside a frame (the engine calls it every frame).
    static void Poll();
};

}  // namespace platform
