#pragma once
// A real HTTP server on 127.0.0.1 (a free port) for the client's tests, answering in a thread of
// its own with whatever handlers the test sets.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

class LoopbackServer {
  public:
    // One request per connection: stopping never waits for a client's idle connection.
    LoopbackServer() { server.set_keep_alive_max_count(1); }
    ~LoopbackServer() { Stop(); }

    // Starts answering; call after the handlers are set.
    void Start() {
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread_ = std::thread([this] {
            server.listen_after_bind();
            ended_ = true;
        });
        while (!server.is_running() && !ended_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        if (!thread_.joinable()) return;
        // Stop may come before the listener has started: ask until it has ended.
        while (!ended_) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        thread_.join();
    }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    httplib::Server server;
    int port = 0;

  private:
    std::thread thread_;
    std::atomic<bool> ended_{false};
};

// A port on loopback where nothing listens: bound for a moment by the test, then closed.
inline int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}
