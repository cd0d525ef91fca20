#pragma once
// The server's HTTP/1.1 front: a few epoll loops read requests and hand only complete ones to a
// pool of workers, which run the routes (httplib's Request and Response types, so the routes
// and the web folder stay as they are) and write the replies.
//
// A connection that sends slowly costs a few kilobytes and no thread: its request must arrive
// whole within a deadline (the head sooner), or it is answered 408 and closed. The head, the
// header count and the body (whatever the transfer encoding) are capped while they are read
// (431, 413), so no request grows the server's memory past its caps.
//
//   HttpFront front([](const httplib::Request& req, httplib::Response& res) { … }, {});
//   int port = front.Bind("127.0.0.1", 0, &error);
//   front.Serve();   // until Stop(), from any thread

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

struct HttpLimits {
    std::size_t maxHeadBytes = 16 * 1024;  // request line, headers and trailers together
    std::size_t maxHeaders = 100;
    std::size_t maxBodyBytes = 16 * 1024;
    std::chrono::milliseconds headDeadline{5000};      // from the request's first byte
    std::chrono::milliseconds requestDeadline{10000};  // the whole request
    std::chrono::milliseconds idleTimeout{5000};       // a kept-alive connection between requests
    std::chrono::milliseconds writeStall{5000};        // a reply that makes no progress
    std::size_t maxConnections = 8192;
    // One address may hold this many connections; more are closed at once. Generous, since
    // many players may share one address behind a NAT or a proxy.
    std::size_t maxConnectionsPerAddress = 512;
    int workers = 64;  // requests answered at once
    int loops = 0;     // reading threads; 0: one per four cores, at most four
};

class HttpFront {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // A handler for replies that never wait (a cached body, a refusal): run on the reading
    // thread itself. Returns false to send the request on to `handler` in a worker.
    using QuickHandler = std::function<bool(const httplib::Request&, httplib::Response&)>;

    HttpFront(Handler handler, HttpLimits limits, QuickHandler quick = nullptr);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds the address; returns the port (the chosen one for port 0) or -1 with `error`.
    int Bind(const std::string& host, int port, std::string* error);
    // Answers requests until Stop(); false when it could not serve.
    bool Serve();
    void Stop();
    bool running() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
