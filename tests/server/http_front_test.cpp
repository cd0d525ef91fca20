// The server's HTTP front under abuse: slow and half-open connections, oversized heads and
// bodies in either framing, and the ordinary things it must keep doing meanwhile (kept-alive
// and pipelined requests, chunked replies, HEAD).

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/game_server.h"
#include "server/http_front.h"
#include "server_support.h"

using server_tests::TestStorage;
using Clock = std::chrono::steady_clock;

namespace {

// A raw connection, for what no well-behaved client sends.
class Raw {
  public:
    // The result of connect is kept rather than reported, so each test decides whether it matters.
    // Connect can succeed as soon as the listening socket has queued the connection, so
    // connected() does not say that the front has accepted it yet.
    explicit Raw(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Raw() { ::close(fd_); }
    // The object owns its descriptor; a copy would close the same number twice, perhaps after the
    // system had given it to another connection.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool connected() const { return connected_; }
    // Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a
    // connection the server has closed into an error and a false result; without it SIGPIPE would
    // end the whole test program.
    bool Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Everything until the server closes, or until `wait` passes.
    std::string ReadUntilClosed(std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
        std::string out;
        // The end is fixed once, so a server that keeps trickling bytes cannot stretch the wait.
        const auto end = Clock::now() + wait;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd p{fd_, POLLIN, 0};
            // The check for time left comes before poll because a negative timeout would make poll
            // wait without limit. Leaving here keeps closed_ false, which is how a test tells a
            // connection still open from one the server ended.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as the server having ended the connection.
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    bool closed() const { return closed_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

// Reads the status of the first reply only. "HTTP/1.1 " is 9 characters, so for "HTTP/1.1 431 ..."
// atoi starts at the 4 and stops at the next space. An empty or foreign reply gives 0, which
// matches no expected status.
int Status(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

// A front with a plain handler and short deadlines, for the rules of the front itself.
class FrontTest : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, and Bind returns the one it got. Binding happens
    // before the thread starts, so when Start returns the port is known and clients may connect,
    // while Serve occupies its own thread until TearDown stops it.
    void Start(HttpLimits limits) {
        front = std::make_unique<HttpFront>(
            [](const httplib::Request& req, httplib::Response& res) {
                if (req.path == "/chunked") {
                    res.set_chunked_content_provider(
                        "text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                            // The offset is the number of body bytes written so far. Each call
                            // adds 1000 bytes of one letter, from 'a' at offset 0 to 'a' + 29 at
                            // offset 29000, and the call at 30000 ends the body.
                            if (offset >= 30000) {
                                sink.done();
                                return true;
                            }
                            const std::string piece(1000, static_cast<char>('a' + offset / 1000));
                            return sink.write(piece.data(), piece.size());
                        });
                    return;
                }
                // Echoes method, path, parameter x and body size, so a reply shows how its request
                // was understood: "GET /a?x=1" gives "GET /a 1 0". Without x, two spaces stand
                // between the path and the size.
                res.set_content(req.method + " " + req.path + " " + req.get_param_value("x") + " " +
                                    std::to_string(req.body.size()),
                                "text/plain");
            },
            limits);
        std::string error;
        port = front->Bind("127.0.0.1", 0, &error);
        ASSERT_GT(port, 0) << error;
        thread = std::thread([this] { front->Serve(); });
    }
    // Stop has to come before join, since the thread is inside Serve. A thread still joinable when
    // the fixture is destroyed would terminate the program. If Start failed before making the
    // thread, there is nothing to join.
    void TearDown() override {
        if (front) front->Stop();
        if (thread.joinable()) thread.join();
    }
    // One request on a connection of its own. Requests that should succeed carry "Connection:
    // close", or the read would go on until the front drops the idle connection or the wait runs
    // out. The result of Send is ignored because the front may refuse and close before a large
    // request is fully sent.
    std::string Exchange(const std::string& request) {
        Raw raw(port);
        EXPECT_TRUE(raw.connected());
        raw.Send(request);
        return raw.ReadUntilClosed();
    }

    std::unique_ptr<HttpFront> front;
    std::thread thread;
    int port = 0;
};

TEST_F(FrontTest, HeadsAndBodiesAreCappedWhileTheyAreRead) {
    Start({});
    std::string manyHeaders = "GET /a HTTP/1.1\r\nHost: x\r\n";
    // X-0 to X-99 together with Host make 101 header lines, each of them tiny, so it is their
    // number that is tested and not their size.
    for (int i = 0; i < 100; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    std::string chunked = "POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: 400 is 1024 bytes, so 20 chunks carry 20480. No single chunk is
    // large, so the cap must count the body across chunks.
    for (int i = 0; i < 20; ++i) chunked += "400\r\n" + std::string(1024, 'b') + "\r\n";
    chunked += "0\r\n\r\n";
    struct Case {
        std::string request;
        int status;
        const char* what;
    } cases[] = {
        {"GET /a?x=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "a plain request"},
        {manyHeaders + "Connection: close\r\n\r\n", 431, "101 headers"},
        {"GET /a HTTP/1.1\r\nX-Big: " + std::string(17000, 'h') + "\r\n\r\n", 431,
         "a 17 KB header"},
        {"GET /a HTTP/1.1\r\nX-Big: " + std::string(1 << 20, 'h'), 431,
         "a megabyte of head without its end"},
        {"POST /a HTTP/1.1\r\nContent-Length: 16385\r\n\r\n", 413, "a length over the cap"},
        {chunked, 413, "20 KB in chunks"},
        {"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfffffff\r\n", 413,
         "a chunk over the cap"},
        {"POST /a HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         "both framings"},
        {"POST /a HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501, "an unknown coding"},
        {"POST /a HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400,
         "two lengths"},
        {"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "no chunk size"},
        {"GET /a HTTP/1.1\r\n folded: x\r\n\r\n", 400, "a folded line"},
        {"GET /a HTTP/1.1\r\nName : x\r\n\r\n", 400, "a space before the colon"},
        {"GET a HTTP/1.1\r\n\r\n", 400, "a target without a slash"},
        {"GET /a HTTP/2.0\r\n\r\n", 400, "another version"},
    };
    // Several requests are deliberately left unfinished: the megabyte head never ends, and the
    // 16385-byte body and the fffffff chunk are announced but not sent. The expected status can
    // only come if the front decides on what it has read so far instead of waiting for the rest.
    for (const Case& c : cases) EXPECT_EQ(Status(Exchange(c.request)), c.status) << c.what;

    // A chunked form under the cap arrives whole, trailers and all.
    const std::string reply = Exchange(
        "POST /form HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n\r\n"
        "3;ext=1\r\nx=4\r\n2\r\n20\r\n0\r\nTrailer: t\r\n\r\n");
    EXPECT_EQ(Status(reply), 200);
    // The chunks "x=4" and "20" join to "x=420", which is 5 bytes. The extension after the chunk
    // size and the trailer line must not be counted in the body.
    EXPECT_NE(reply.find("POST /form 420 5"), std::string::npos) << reply;
}

TEST_F(FrontTest, ARequestMustArriveWithinItsDeadline) {
    HttpLimits limits;
    // The three limits differ so that each connection below runs into its own: a head that is
    // never finished, a body with 2 of its 10 bytes, and a connection that sends nothing.
    limits.headDeadline = std::chrono::milliseconds(300);
    limits.requestDeadline = std::chrono::milliseconds(600);
    limits.idleTimeout = std::chrono::milliseconds(400);
    Start(limits);
    Raw head(port), body(port), idle(port);
    const auto start = Clock::now();
    // A byte at a time: every read is fresh, but the head is late as a whole.
    std::thread drip([&] {
        // The 44 bytes at 50 ms each would take about 2.2 seconds, well past the 300 ms for a
        // head, and they hold no blank line that would end it.
        for (char c : std::string("GET /a HTTP/1.1\r\nHost: x\r\nX-Slow: 1234567890")) {
            if (!head.Send(std::string(1, c))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    body.Send("POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nab");
    // The connections are read one after another, but their deadlines run side by side in the
    // front, so the later replies are already waiting when their turn comes.
    EXPECT_EQ(Status(head.ReadUntilClosed()), 408);
    EXPECT_EQ(Status(body.ReadUntilClosed()), 408);
    // No status is expected here, because no request was begun; only the close counts.
    idle.ReadUntilClosed();
    EXPECT_TRUE(head.closed() && body.closed() && idle.closed());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    // The thread uses head, so it must end before head is destroyed. It usually ends early, when
    // Send fails on the closed connection.
    drip.join();
}

TEST_F(FrontTest, OneAddressHoldsOnlySoManyConnections) {
    HttpLimits limits;
    limits.maxConnectionsPerAddress = 4;
    Start(limits);
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<Raw>(port));
    // A finished connect does not mean the front has counted the connection. Without the pause the
    // fifth could be judged before the first four are on the books.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all four accepted
    Raw over(port);
    over.Send("GET /a HTTP/1.1\r\n\r\n");
    // The connection over the limit gets no reply at all, just a close. An empty string alone
    // could also mean that the wait ran out, so closed() is checked as well.
    EXPECT_EQ(over.ReadUntilClosed(), "");
    EXPECT_TRUE(over.closed());
    // The held ones are still served; once one goes, another may come.
    held[0]->Send("GET /held HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Status(held[0]->ReadUntilClosed()), 200);
    held.erase(held.begin());
    // Gives the front time to notice that the connection is gone and to free its place for the
    // address.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Status(Exchange("GET /again HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
}

TEST_F(FrontTest, KeptAlivePipelinedChunkedAndHeadRequests) {
    Start({});
    Raw raw(port);
    // Stray line breaks between requests are skipped.
    raw.Send(
        "\r\n\r\nGET /one HTTP/1.1\r\nHost: x\r\n\r\nPOST /two HTTP/1.1\r\nContent-Length: "
        "3\r\n\r\nabc\n\nHEAD /three HTTP/1.1\r\n\r\nGET /four HTTP/1.0\r\n\r\n");
    const std::string replies = raw.ReadUntilClosed();
    // The body for HEAD would be "HEAD /three  0", which is 14 bytes. The pattern wants that
    // length, then the blank line, then directly the "HTTP" of the next reply, so a body sent by
    // mistake would break the match.
    const auto one = replies.find("GET /one"), two = replies.find("POST /two  3"),
               three = replies.find("Content-Length: 14\r\nConnection: keep-alive\r\n\r\nHTTP"),
               four = replies.find("GET /four");
    EXPECT_NE(one, std::string::npos) << replies;
    EXPECT_NE(two, std::string::npos) << replies;
    EXPECT_NE(three, std::string::npos) << replies;  // HEAD: the length, no body
    EXPECT_NE(four, std::string::npos) << replies;
    EXPECT_TRUE(one < two && two < three && three < four) << replies;
    EXPECT_TRUE(raw.closed());  // HTTP/1.0 without keep-alive

    httplib::Client client("127.0.0.1", port);
    auto chunked = client.Get("/chunked");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->get_header_value("Transfer-Encoding"), "chunked");
    ASSERT_EQ(chunked->body.size(), 30000u);
    // The last piece starts at offset 29000, and 'a' + 29 is the same character as 'd' + 26.
    EXPECT_EQ(chunked->body.substr(29990), std::string(10, 'd' + 26));
    auto again = client.Get("/after");  // the same connection, kept alive
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "GET /after  0");
}

// The game's own server: 64 half-open connections dripping a byte a second hold no worker, so
// another player's requests are answered meanwhile.
class ServerAbuseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = storage.Open();
        ASSERT_TRUE(store);
        server = std::make_unique<GameServer>(*store, GameServerOptions{});
        std::string error;
        port = server->Bind("127.0.0.1", 0, &error);
        ASSERT_GT(port, 0) << error;
        thread = std::thread([this] { server->Serve(); });
    }
    void TearDown() override {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
    }
    // Declared first and so destroyed last: the server is built on the store that this storage
    // opened and must be gone before it.
    TestStorage storage{"sqlite"};
    PlayerStore* store = nullptr;
    std::unique_ptr<GameServer> server;
    std::thread thread;
    int port = 0;
};

TEST_F(ServerAbuseTest, ADripOfHalfOpenConnectionsStopsNoOtherClient) {
    constexpr int DRIPS = 64;
    std::vector<std::unique_ptr<Raw>> drips;
    for (int i = 0; i < DRIPS; ++i) {
        drips.push_back(std::make_unique<Raw>(port));
        ASSERT_TRUE(drips.back()->connected());
        // The head stops after a complete header line, without the blank line that would end it,
        // so the server has to go on waiting for more.
        drips.back()->Send("POST /games/mirrowen/api/login.php HTTP/1.1\r\nHost: x\r\n");
    }
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        while (dripping) {
            // Without a line break these bytes only lengthen one header line. Results are ignored,
            // so the drip goes on for the others when the server drops a connection.
            for (auto& d : drips) d->Send("X");
            // The second between bytes is cut into ten naps so that clearing the flag ends the
            // thread within about 100 ms.
            for (int i = 0; i < 10 && dripping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    httplib::Client client("127.0.0.1", port);
    // With one-second timeouts a request that finds no free worker comes back as an empty result
    // and fails the test, instead of hanging it.
    client.set_connection_timeout(1, 0);
    client.set_read_timeout(1, 0);
    Clock::duration slowest{};
    // With pauses of 200 ms the 12 rounds last at least 2.4 seconds, so they overlap several
    // rounds of the drip.
    for (int i = 0; i < 12; ++i) {
        const auto start = Clock::now();
        auto login = client.Post(
            "/games/mirrowen/api/login.php",
            httplib::Params{
                {"method", "login"}, {"social_id", "p" + std::to_string(i)}, {"name", "Dara"}});
        auto list = client.Get("/games/mirrowen/api/get_all_players.php");
        // The time covers the login and the list together, so both must fit into the one second
        // allowed below.
        slowest = std::max(slowest, Clock::now() - start);
        ASSERT_TRUE(login && list) << "request " << i;
        EXPECT_EQ(login->status, 200);
        EXPECT_EQ(list->status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    dripping = false;
    drip.join();
    EXPECT_LT(slowest, std::chrono::seconds(1));
}

}  // namespace

namespace {

TEST_F(ServerAbuseTest, ALongPipelineIsAnsweredWholeAndInOrder) {
    Raw raw(port);
    std::string requests;
    for (int i = 0; i < 100; ++i)
        requests += "GET /nothing/" + std::to_string(i) + " HTTP/1.1\r\n\r\n";
    // The last request asks for the close, which lets ReadUntilClosed return without using up its
    // wait, and its 200 marks the end of the pipeline.
    requests += "GET /games/mirrowen/api/get_all_players.php HTTP/1.1\r\nConnection: close\r\n\r\n";
    ASSERT_TRUE(raw.Send(requests));
    const std::string replies = raw.ReadUntilClosed();
    std::size_t count = 0;
    for (std::size_t at = replies.find("HTTP/1.1 404"); at != std::string::npos;
         at = replies.find("HTTP/1.1 404", at + 1))
        ++count;
    EXPECT_EQ(count, 100u);
    // Checked before the comparison below because npos is the largest possible value and would
    // pass as "later than the last 404".
    EXPECT_NE(replies.rfind("HTTP/1.1 200"), std::string::npos);
    EXPECT_GT(replies.rfind("HTTP/1.1 200"), replies.rfind("HTTP/1.1 404"));
    EXPECT_TRUE(raw.closed());
}

}  // namespace
