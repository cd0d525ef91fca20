/*
 * Serves HTTP with a few epoll loops that accept and read, and a pool of workers that run the
 * handler and send replies that may have to wait. A connection has one holder at a time: its
 * loop's map while bytes are awaited, then a job, then the loop's returned list, with an eventfd
 * to wake the loop. Replies from the quick handler are sent on the loop thread and skip that trip
 * when the socket takes them whole. Bind comes before Serve, which runs the first loop on the
 * calling thread until Stop and then joins and closes everything.
 */
#include "server/http_front.h"

#include "server/http_request_reader.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A code not listed still gets a phrase: 202 gives "OK" and 418 gives "Error".
const char* Reason(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 416:
            return "Range Not Satisfiable";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        default:
            return status < 400 ? "OK" : "Error";
    }
}

using http_reading::EqualsNoCase;

// Gives the numeric form, without a name lookup. For another address family the text is empty and
// the port is left untouched. The text is also the key under which connections are counted per
// address.
std::string Address(const sockaddr_storage& a, int* port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        *port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        *port = ntohs(v6.sin6_port);
    }
    return text;
}

// Sends all of `data` on a non-blocking socket, waiting at most `stall` for each bit of progress.
bool SendAll(int fd, const char* data, std::size_t size, std::chrono::milliseconds stall) {
    while (size > 0) {
        // With MSG_NOSIGNAL a client that has gone shows up as an error here; the SIGPIPE sent
        // otherwise would by default end the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Each wait starts afresh, so a slow client may take far longer than the stall in all,
            // provided it keeps taking bytes.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(stall.count())) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

struct HttpFront::Impl {
    struct Loop;

    struct Connection {
        int fd = -1;
        Loop* loop = nullptr;
        std::string address, localAddress;
        int port = 0, localPort = 0;
        // Bytes received and not yet used by the reader. With pipelining the next request may
        // already be in here, so it travels with the connection to the worker and back.
        std::string in;
        std::unique_ptr<HttpRequestReader> reader;
        Clock::time_point since;  // the request's first byte, or the end of the last reply
        bool reading = false;     // a request has begun
        bool continued = false;   // "100 Continue" sent
    };
    using ConnectionPtr = std::unique_ptr<Connection>;

    // Carries either a whole request for the handler or, with no reader, the rest of a quick reply
    // that the socket did not take. While it holds the connection, no loop watches it.
    struct Job {
        ConnectionPtr connection;
        std::unique_ptr<HttpRequestReader> reader;  // the complete request, when one is to be run
        std::string out;                            // bytes to send first (a quick reply)
        bool keepAlive = false;
    };

    // While the loops run, connections is touched only by the loop's own thread and needs no
    // mutex. Other threads hand connections over through returned, which has one.
    struct Loop {
        Impl* impl = nullptr;
        int epoll = -1;
        int wake = -1;  // eventfd: connections back from the workers, or Stop
        std::unordered_map<int, ConnectionPtr> connections;
        std::mutex returnedMutex;
        std::vector<std::pair<ConnectionPtr, bool>> returned;  // (connection, keep it)
        std::thread thread;
    };

    Handler handler;
    QuickHandler quick;
    HttpLimits limits;
    int listener = -1;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> serving{false};
    // Counts connections from accept to close, whether a loop, a job or a returned list holds
    // them.
    std::atomic<std::size_t> open{0};
    std::mutex addressMutex;
    std::unordered_map<std::string, std::size_t> perAddress;
    std::vector<std::unique_ptr<Loop>> loops;

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    // Guarded by jobMutex, like the queue, so a worker cannot miss the change between testing it
    // and going to sleep.
    bool workersStop = false;
    std::vector<std::thread> workers;

    Impl(Handler h, HttpLimits l, QuickHandler q)
        : handler(std::move(h)), quick(std::move(q)), limits(l) {}

    // ---- connections ----------------------------------------------------------------------

    void Close(ConnectionPtr c) {
        // Unwatch gives null for a descriptor that is no longer in the map.
        if (!c) return;
        ::close(c->fd);
        {
            std::lock_guard lock(addressMutex);
            auto it = perAddress.find(c->address);
            // The entry goes with the address's last connection; otherwise the map would grow with
            // each new address.
            if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
        }
        --open;
    }

    void Accept(Loop& loop) {
        // Runs until accept4 fails, normally because the queue is empty. That needs the
        // non-blocking listener Bind makes: on a blocking one the loop would hang here and serve
        // nobody.
        for (;;) {
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: those waiting stay queued until some close.
                if (errno == EMFILE || errno == ENFILE)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->loop = &loop;
            c->address = Address(peer, &c->port);
            sockaddr_storage local{};
            size = sizeof local;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
                c->localAddress = Address(local, &c->localPort);
            bool admitted = open < limits.maxConnections;
            {
                std::lock_guard lock(addressMutex);
                std::size_t& mine = perAddress[c->address];
                admitted = admitted && mine < limits.maxConnectionsPerAddress;
                // Both counts go up even for a connection that is turned away, because Close takes
                // them down again. With a limit of 2, the third connection sees 2, is not
                // admitted, makes it 3, and Close brings it back to 2.
                ++mine;
            }
            ++open;
            if (!admitted) {
                Close(std::move(c));
                continue;
            }
            // Turns off Nagle's algorithm, which can hold back a small last piece of a reply until
            // the client has acknowledged the earlier ones.
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            c->reader = std::make_unique<HttpRequestReader>(limits);
            c->since = Clock::now();
            Watch(loop, std::move(c));
        }
    }

    void Watch(Loop& loop, ConnectionPtr c) {
        epoll_event ev{};
        // Level-triggered: bytes that came in before the descriptor was added are reported too.
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = c->fd;
        if (::epoll_ctl(loop.epoll, EPOLL_CTL_ADD, c->fd, &ev) != 0) return Close(std::move(c));
        const int fd = c->fd;
        loop.connections[fd] = std::move(c);
    }

    // Passes ownership to the caller. The descriptor leaves the epoll set as well, so that no
    // event for it reaches this loop while a worker is using the connection.
    ConnectionPtr Unwatch(Loop& loop, int fd) {
        auto it = loop.connections.find(fd);
        if (it == loop.connections.end()) return nullptr;
        ConnectionPtr c = std::move(it->second);
        loop.connections.erase(it);
        ::epoll_ctl(loop.epoll, EPOLL_CTL_DEL, fd, nullptr);
        return c;
    }

    // A refusal the reader decided on: sent as far as the socket takes it now, then closed.
    void RefuseAndClose(ConnectionPtr c, int status) {
        const std::string body = std::string("{\"code\":") + std::to_string(status) +
                                 ",\"message\":\"" + Reason(status) + "\"}";
        const std::string reply =
            "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        // Tried once, without waiting: this runs on a loop thread, where one slow client would
        // hold up the others.
        [[maybe_unused]] ssize_t sent = ::send(c->fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::shutdown(c->fd, SHUT_WR);
        Close(std::move(c));
    }

    // After Gone the connection is out of the loop's map and may be destroyed already, so the
    // caller must not touch its reference again.
    enum class Step { NeedBytes, Again, Gone };

    // Reads what the socket has; a complete request goes to a worker (or is answered here).
    void Read(Loop& loop, int fd) {
        char buffer[16 * 1024];
        for (int answered = 0;;) {
            auto it = loop.connections.find(fd);
            if (it == loop.connections.end()) return;
            Connection& c = *it->second;
            // Parsing comes before recv because pipelined bytes may be left in the buffer, and
            // those raise no new event.
            const Step step = Advance(loop, c);
            if (step == Step::Gone) return;
            // At the 32nd answer in a row the connection goes through Finished and the loop's
            // wake-up, and Rewatch carries on with the bytes still buffered.
            if (step == Step::Again) {
                // A client pipelining without end gets its turn again after the others.
                if (++answered == 32) return Finished(Unwatch(loop, fd), true);
                continue;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The socket is drained; the connection stays watched and the next bytes bring a new
            // event.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            Close(Unwatch(loop, fd));  // closed by the client, or broken
            return;
        }
    }

    // Parses what has arrived. Again: a request was answered here and the connection reads on.
    Step Advance(Loop& loop, Connection& c) {
        if (c.in.empty()) return Step::NeedBytes;
        // The clock starts at the first byte and is not moved by later ones, so a client that
        // sends a byte now and then still runs into the deadlines in Sweep.
        if (!c.reading) {
            c.reading = true;
            c.since = Clock::now();
        }
        int status = 0;
        HttpRequestReader::State state;
        try {
            state = c.reader->Step(c.in, &status);
        } catch (const std::exception&) {
            // A bug in reading must cost this request, not the server.
            state = HttpRequestReader::State::Refused;
            status = 400;
        }
        switch (state) {
            case HttpRequestReader::State::More:
                if (c.reader->expectsContinue() && !c.continued) {
                    // More comes back for each further piece of the body, so the flag keeps the
                    // interim reply from going out twice.
                    c.continued = true;
                    static const char CONTINUE[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    [[maybe_unused]] ssize_t sent =
                        ::send(c.fd, CONTINUE, sizeof CONTINUE - 1, MSG_NOSIGNAL);
                }
                return Step::NeedBytes;
            case HttpRequestReader::State::Refused:
                RefuseAndClose(Unwatch(loop, c.fd), status);
                return Step::Gone;
            case HttpRequestReader::State::Done:
                break;
        }
        // The finished reader holds the request, so it leaves with the job. The connection gets a
        // new reader and cleared flags before anything is answered, ready for the next request.
        Job job;
        job.reader = std::move(c.reader);
        job.keepAlive = job.reader->keepAlive();
        c.reader = std::make_unique<HttpRequestReader>(limits);
        c.reading = false;
        c.continued = false;
        c.since = Clock::now();
        Fill(c, job.reader->request());
        if (quick) {
            httplib::Response res;
            bool answered = false;
            try {
                answered = quick(job.reader->request(), res);
            } catch (const std::exception&) {
                answered = false;  // the worker answers it, with 500 if it throws there too
                res = httplib::Response();
            }
            if (answered) {
                // Serialise may clear keepAlive through its reference, so it has to run before the
                // tests below.
                std::string out = Serialise(job.reader->request(), res, job.keepAlive);
                const ssize_t sent = ::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL);
                if (sent == static_cast<ssize_t>(out.size()) && job.keepAlive) return Step::Again;
                if (sent == static_cast<ssize_t>(out.size()) ||
                    (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    Close(Unwatch(loop, c.fd));
                    return Step::Gone;
                }
                // The socket took only a part, or nothing for now. If 3000 of 5000 bytes went out,
                // the last 2000 are left for a worker; if send failed with EAGAIN, all 5000 are.
                // Dropping the reader tells the worker not to run the handler for a request
                // already answered.
                job.out = out.substr(sent > 0 ? static_cast<std::size_t>(sent) : 0);
                job.reader.reset();
            }
        }
        // The job owns the connection from here on. Once it is queued a worker may finish and
        // destroy it at any moment, so nothing after the push may use c.
        job.connection = Unwatch(loop, c.fd);
        {
            std::lock_guard lock(jobMutex);
            jobs.push_back(std::move(job));
        }
        jobReady.notify_one();
        return Step::Gone;
    }

    static void Fill(const Connection& c, httplib::Request& req) {
        req.remote_addr = c.address;
        req.remote_port = c.port;
        req.local_addr = c.localAddress;
        req.local_port = c.localPort;
    }

    // A worker's connection back from a reply: its loop reads on (what was pipelined first).
    void Finished(ConnectionPtr c, bool keep) {
        if (!keep || stopRequested) return Close(std::move(c));
        c->since = Clock::now();
        // Fetched before c is moved away. Only the returned list is touched here, since the caller
        // is usually a worker and the map belongs to the loop's thread.
        Loop& loop = *c->loop;
        {
            std::lock_guard lock(loop.returnedMutex);
            loop.returned.emplace_back(std::move(c), true);
        }
        // Written after the connection is in the list, so the woken loop finds it. An eventfd adds
        // writes up, so several returns may share one wake-up, and the loop takes the whole list
        // each time.
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(loop.wake, &one, sizeof one);
    }

    void Rewatch(Loop& loop, ConnectionPtr c) {
        const int fd = c->fd;
        // Bytes already buffered raise no epoll event, so without the direct Read a pipelined
        // request would lie there until the client sent more. If Watch had to close the
        // connection, Read finds nothing under this descriptor and returns.
        const bool pending = !c->in.empty();
        Watch(loop, std::move(c));
        if (pending) Read(loop, fd);
    }

    // ---- replies ---------------------------------------------------------------------------

    static bool HasBody(const httplib::Request& req, int status) {
        // After these replies the client expects the next one straight after the head, so a body
        // would be misread as its start.
        return req.method != "HEAD" && status != 204 && status != 304 && status >= 200;
    }

    // The head, and the body when it is in memory.
    static std::string Serialise(const httplib::Request& req, httplib::Response& res,
                                 bool& keepAlive, bool* chunked = nullptr) {
        if (res.status <= 0) res.status = 200;
        std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " +
                          (res.reason.empty() ? Reason(res.status) : res.reason.c_str()) + "\r\n";
        for (const auto& [name, value] : res.headers) {
            // These three say where the message ends and are worked out below; a handler's own
            // copy could contradict them.
            if (EqualsNoCase(name, "Content-Length") || EqualsNoCase(name, "Connection") ||
                EqualsNoCase(name, "Transfer-Encoding"))
                continue;
            out += name;
            out += ": ";
            out += value;
            out += "\r\n";
        }
        // A body in memory or a provider of known length gets a Content-Length. A provider without
        // one is sent in chunks to an HTTP/1.1 client; in the remaining cases the end of the
        // connection marks the end of the body, and keepAlive is cleared for the caller too.
        const bool provided = static_cast<bool>(res.content_provider_);
        bool isChunked = false;
        if (res.status != 204 && res.status != 304 && res.status >= 200) {
            if (!provided) {
                // HEAD gets this length as well, although its body is left out below: it is the
                // length GET would have sent.
                out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
            } else if (res.content_length_ > 0 || !res.is_chunked_content_provider_) {
                if (res.content_length_ > 0)
                    out += "Content-Length: " + std::to_string(res.content_length_) + "\r\n";
                else
                    keepAlive = false;  // a body without a length ends with the connection
            } else if (req.version == "HTTP/1.1") {
                out += "Transfer-Encoding: chunked\r\n";
                isChunked = true;
            } else {
                keepAlive = false;
            }
        }
        // Comes last because the cases above may have cleared keepAlive.
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (chunked) *chunked = isChunked;
        if (!provided && HasBody(req, res.status)) out += res.body;
        return out;
    }

    bool Write(int fd, const httplib::Request& req, httplib::Response& res, bool& keepAlive) {
        // False means that the client stopped taking bytes or the provider gave up. The reply may
        // then be cut short, so Work does not keep the connection.
        bool chunked = false;
        const std::string head = Serialise(req, res, keepAlive, &chunked);
        if (!res.content_provider_ || !HasBody(req, res.status))
            return SendAll(fd, head.data(), head.size(), limits.writeStall);
        if (!SendAll(fd, head.data(), head.size(), limits.writeStall)) return false;
        bool ok = true;
        std::size_t offset = 0;
        bool done = false;
        httplib::DataSink sink;
        sink.write = [&](const char* data, std::size_t size) {
            // Once a send has failed, later writes fail at once; a provider that ignores the
            // result would otherwise wait out the stall time after time.
            if (!ok) return false;
            if (chunked) {
                // A chunk of length 0 ends a chunked body, so an empty write must not be sent as
                // one.
                if (size == 0) return true;
                char line[32];
                // The length goes out in hexadecimal: 300 bytes are sent as "12c", a line break,
                // the bytes and another line break.
                const int n = std::snprintf(line, sizeof line, "%zx\r\n", size);
                ok = SendAll(fd, line, static_cast<std::size_t>(n), limits.writeStall) &&
                     SendAll(fd, data, size, limits.writeStall) &&
                     SendAll(fd, "\r\n", 2, limits.writeStall);
            } else {
                ok = SendAll(fd, data, size, limits.writeStall);
            }
            // Counts body bytes without the chunk framing, since it tells the provider where to go
            // on.
            offset += size;
            return ok;
        };
        sink.is_writable = [&] { return ok; };
        sink.done = [&] { done = true; };
        if (res.content_length_ > 0) {
            // The provider may write less than it is asked for and is then called again: for
            // 100000 bytes of which it wrote 65536, the second call gets offset 65536 and length
            // 34464.
            while (ok && offset < res.content_length_)
                if (!res.content_provider_(offset, res.content_length_ - offset, sink)) ok = false;
        } else {
            // With no known length, only done or a failure ends the loop.
            while (ok && !done)
                if (!res.content_provider_(offset, 0, sink)) ok = false;
            // The closing chunk is sent only after a full body; when it is missing, the client can
            // tell that the reply was cut short.
            if (ok && chunked) ok = SendAll(fd, "0\r\n\r\n", 5, limits.writeStall);
        }
        res.content_provider_success_ = ok;
        return ok;
    }

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(jobMutex);
                jobReady.wait(lock, [this] { return workersStop || !jobs.empty(); });
                // A worker leaves only when the queue is empty. Jobs still queued at a stop are
                // taken too, but their handler is skipped and Finished closes the connection.
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            const int fd = job.connection->fd;
            bool ok = true;
            if (!job.out.empty())
                ok = SendAll(fd, job.out.data(), job.out.size(), limits.writeStall);
            if (ok && job.reader && !stopRequested) {
                const httplib::Request& req = job.reader->request();
                httplib::Response res;
                // An exception that left the thread's function would end the whole process, so
                // everything is caught.
                try {
                    handler(req, res);
                } catch (...) {
                    // Starts again from an empty response, because the handler may have filled in
                    // a part before it threw.
                    res = httplib::Response();
                    res.status = 500;
                    res.set_content("{\"code\":500,\"message\":\"internal error\"}",
                                    "application/json");
                }
                ok = Write(fd, req, res, job.keepAlive);
            }
            Finished(std::move(job.connection), ok && job.keepAlive);
        }
    }

    // ---- the loops -------------------------------------------------------------------------

    void Sweep(Loop& loop) {
        const auto now = Clock::now();
        // Collected first, because Unwatch erases from the very map being walked.
        std::vector<std::pair<int, int>> expired;  // (fd, status; 0 closes silently)
        for (auto& [fd, c] : loop.connections) {
            if (c->reading) {
                // Two limits hold during a request: one for the whole of it, and one that applies
                // only until its head has been read.
                if (now - c->since > limits.requestDeadline ||
                    (now - c->since > limits.headDeadline && !HeadRead(*c)))
                    expired.emplace_back(fd, 408);
            } else if (now - c->since > limits.idleTimeout) {
                expired.emplace_back(fd, 0);
            }
        }
        for (auto [fd, status] : expired) {
            ConnectionPtr c = Unwatch(loop, fd);
            if (status)
                RefuseAndClose(std::move(c), status);
            else
                Close(std::move(c));
        }
    }

    static bool HeadRead(const Connection& c);

    void RunLoop(Loop& loop) {
        epoll_event events[256];
        auto lastSweep = Clock::now();
        while (!stopRequested) {
            // Returns after 100 ms even without an event. Stop only sets a flag, so this timeout
            // is what lets an idle loop notice it, and it keeps the sweep going. On an error n is
            // -1 and the for loop is skipped.
            const int n = ::epoll_wait(loop.epoll, events, 256, 100);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == listener) {
                    Accept(loop);
                } else if (fd == loop.wake) {
                    std::uint64_t count;
                    // Sets the eventfd back to 0, or it would wake the loop again and again. It is
                    // read before the list is taken, so a connection returned in between causes
                    // another wake-up and is not left lying.
                    [[maybe_unused]] ssize_t r = ::read(loop.wake, &count, sizeof count);
                    std::vector<std::pair<ConnectionPtr, bool>> back;
                    {
                        std::lock_guard lock(loop.returnedMutex);
                        // Emptied by a swap so that the mutex is free during the loop below:
                        // Rewatch can get to Finished, which locks the same mutex on this thread.
                        back.swap(loop.returned);
                    }
                    for (auto& [c, keep] : back) {
                        if (keep && !stopRequested)
                            Rewatch(loop, std::move(c));
                        else
                            Close(std::move(c));
                    }
                } else {
                    Read(loop, fd);
                }
            }
            if (Clock::now() - lastSweep > std::chrono::milliseconds(100)) {
                Sweep(loop);
                lastSweep = Clock::now();
            }
        }
    }
};

bool HttpFront::Impl::HeadRead(const Connection& c) {
    return c.reader && c.reader->headRead();
}

HttpFront::HttpFront(Handler handler, HttpLimits limits, QuickHandler quick)
    : impl_(std::make_unique<Impl>(std::move(handler), limits, std::move(quick))) {}

HttpFront::~HttpFront() {
    Stop();
    if (impl_->listener >= 0) ::close(impl_->listener);
}

int HttpFront::Bind(const std::string& host, int port, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + why;
        return -1;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return fail(::gai_strerror(rc));
    int fd = -1;
    std::string why = "no address";
    // Tries the addresses in turn until one can be bound and listened on; why keeps the last
    // failure of bind or listen for the message.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR only: SO_REUSEPORT would let a second server bind the same port and take
        // half of the connections.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) return fail(why);
    // Asks the socket for its port, because with port 0 the system has picked one.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    int boundPort = 0;
    Address(bound, &boundPort);
    // The earlier listener is closed only once the new one works, so a failed Bind leaves it in
    // place.
    if (impl_->listener >= 0) ::close(impl_->listener);
    impl_->listener = fd;
    return boundPort;
}

bool HttpFront::Serve() {
    Impl& m = *impl_;
    // The stop flag is not cleared again: after Stop, a further call returns true at once without
    // serving.
    if (m.stopRequested) return true;
    if (m.listener < 0) return false;
    int loopCount = m.limits.loops;
    // A quarter of the cores, held between 1 and 4: 8 cores give 2 loops, 32 give 4, and 2 cores,
    // or an unknown count of 0, give 1.
    if (loopCount <= 0)
        loopCount = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 1, 4);
    for (int i = 0; i < loopCount; ++i) {
        auto loop = std::make_unique<Impl::Loop>();
        loop->impl = &m;
        loop->epoll = ::epoll_create1(EPOLL_CLOEXEC);
        loop->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = loop->wake;
        ::epoll_ctl(loop->epoll, EPOLL_CTL_ADD, loop->wake, &ev);
        // Each waiting connection wakes one loop only.
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.fd = m.listener;
        ::epoll_ctl(loop->epoll, EPOLL_CTL_ADD, m.listener, &ev);
        m.loops.push_back(std::move(loop));
    }
    m.serving = true;
    const int workers = m.limits.workers > 0 ? m.limits.workers : 1;
    for (int i = 0; i < workers; ++i) m.workers.emplace_back([&m] { m.Work(); });
    // Starts at 1 because the first loop runs on the calling thread, which keeps Serve from
    // returning until the stop.
    for (std::size_t i = 1; i < m.loops.size(); ++i)
        m.loops[i]->thread = std::thread([&m, loop = m.loops[i].get()] { m.RunLoop(*loop); });
    m.RunLoop(*m.loops.front());
    // The loops end first, so no new jobs can come in when the workers are told to stop. The
    // loops' data has to last until the workers are joined, since one of them may still be handing
    // a connection back.
    for (std::size_t i = 1; i < m.loops.size(); ++i) m.loops[i]->thread.join();
    {
        std::lock_guard lock(m.jobMutex);
        m.workersStop = true;
    }
    m.jobReady.notify_all();
    for (std::thread& t : m.workers) t.join();
    m.workers.clear();
    // No thread uses these any more. A Connection does not close its descriptor when destroyed, so
    // those in the maps and in the returned lists are closed by hand.
    for (auto& loop : m.loops) {
        for (auto& [fd, c] : loop->connections) {
            ::close(fd);
            --m.open;
        }
        for (auto& [c, keep] : loop->returned) {
            ::close(c->fd);
            --m.open;
        }
        ::close(loop->epoll);
        ::close(loop->wake);
    }
    m.loops.clear();
    m.perAddress.clear();
    m.serving = false;
    return true;
}

void HttpFront::Stop() {
    // Then waits for Serve to clear its flag, which it does after joining the workers. A handler
    // must not call this: its worker would wait for its own end.
    impl_->stopRequested = true;
    while (impl_->serving) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool HttpFront::running() const {
    return impl_->serving;
}
