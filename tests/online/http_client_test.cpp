// The HTTP client against a real server on loopback: bodies, forms, the two kinds of error, a
// slow server while frames go on, the reply cap, and requests that nobody waits for any more.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "online_test_support.h"
#include "platform/engine/game_object.h"
#include "platform/net/http_client.h"
#include "test_support.h"

using platform::Http;
using platform::HttpRequest;

namespace {

// Coroutine parameters are copied into the coroutine's frame, so a routine started from Wait owns
// a share of its request until it finishes or is destroyed. The test of abandoned requests builds
// on that: with the test's own pointer gone, destroying this component's object has to let go of
// the request too.
class Waiter : public platform::Component {
  public:
    std::shared_ptr<HttpRequest> seen;
    bool resumed = false;
    platform::Routine Wait(std::shared_ptr<HttpRequest> request) {
        co_await platform::WaitFor(request);
        resumed = true;
    }
};

// Two loopback servers answer from fixed handlers while the test drives the client by running
// frames of the host. Handlers are registered first and the servers started last in SetUp; a test
// then starts requests, runs frames until they are done and checks the outcome.
class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        web.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi", "text/plain");
        });
        // Sends back the content type, a line break and the raw body, so that one string
        // comparison checks both the header and the encoding of the form.
        web.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "\n" + req.body, "text/plain");
        });
        web.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"code\":404}", "application/json");
        });
        web.server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        web.server.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        web.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        // Waits in 10 ms steps, 1000 at most, so about 10 s unless release is set. That is far
        // beyond the 0.5 s deadline used below, yet a test that ends early need not sit out the
        // rest.
        web.server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 1000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("released", "text/plain");
        });
        // 100 MB, with and without a length announced up front.
        web.server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // With a size given, the reply announces its length, so a client can tell it is too
            // large before the body arrives. The provider is called again and again: 104,857,600
            // bytes make 1600 blocks of 65,536.
            res.set_content_provider(HUGE_BYTES, "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         static const std::string block(64 * 1024, 'x');
                                         (void)offset;
                                         return sink.write(block.data(),
                                                           std::min(length, block.size()));
                                     });
        });
        web.server.Get("/huge-chunked", [](const httplib::Request&, httplib::Response& res) {
            // The provider goes on being called after this handler has returned, so the count
            // lives on the heap and is shared with the lambda instead of being a local captured by
            // reference.
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("application/octet-stream",
                                             [sent](size_t, httplib::DataSink& sink) {
                                                 static const std::string block(64 * 1024, 'x');
                                                 // A chunked reply has no announced end, so the
                                                 // provider has to call done itself. Returning true
                                                 // with it marks a complete reply, not a failed one.
                                                 if (*sent >= HUGE_BYTES) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 *sent += block.size();
                                                 return sink.write(block.data(), block.size());
                                             });
        });
        web.server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        // Exactly the cap, and one byte over, with and without a length announced.
        for (auto [path, bytes] : {std::pair{"/at-cap", Http::DEFAULT_MAX_REPLY_BYTES},
                                   {"/over-cap", Http::DEFAULT_MAX_REPLY_BYTES + 1}}) {
            // A copy for each path, which both handlers capture by value because they run long
            // after this loop has moved on.
            const std::size_t size = bytes;
            web.server.Get(path, [size](const httplib::Request&, httplib::Response& res) {
                res.set_content(std::string(size, 'x'), "application/octet-stream");
            });
            web.server.Get(std::string(path) + "-chunked", [size](const httplib::Request&,
                                                                  httplib::Response& res) {
                auto sent = std::make_shared<size_t>(0);
                res.set_chunked_content_provider(
                    "application/octet-stream", [sent, size](size_t, httplib::DataSink& sink) {
                        static const std::string block(64 * 1024, 'x');
                        // Trims the last block so that the total is exact to the byte. For a size
                        // of 65,537 the calls send 65,536 bytes, then 1, and the third finds 0
                        // left and ends the reply.
                        const size_t n = std::min(block.size(), size - *sent);
                        if (n == 0) {
                            sink.done();
                            return true;
                        }
                        *sent += n;
                        return sink.write(block.data(), n);
                    });
            });
        }
        // The first group is the status to send, the second either a keyword or the target itself.
        // In /redirect/302//hello the second group is "/hello", hence the double slash;
        // /redirect/307//redirect/308//hello leads to a second redirect and only then to /hello.
        web.server.Get(R"(/redirect/(\d+)/(.*))",
                       [this](const httplib::Request& req, httplib::Response& res) {
                           res.status = std::stoi(req.matches[1]);
                           std::string to = req.matches[2];
                           // localhost reaches the same server on the same port, so only the
                           // written host name differs. The scheme case below likewise keeps
                           // address and port and changes nothing but the scheme.
                           if (to == "another-host")
                               to = "http://localhost:" + std::to_string(web.port) + "/hello";
                           if (to == "another-port") to = other.Url("/hello");
                           if (to == "another-scheme")
                               to = "https://127.0.0.1:" + std::to_string(web.port) + "/hello";
                           // Points the reply at its own path, so each redirect followed meets the
                           // same one again until the client gives up.
                           if (to == "loop") to = req.path;
                           if (to != "none") res.set_header("Location", to);
                           res.set_content("moved", "text/plain");
                       });
        // Unlike the GET handler, this one adds the leading slash itself: /redirect/307/echo leads
        // to /echo.
        web.server.Post(R"(/redirect/(\d+)/(.*))",
                        [](const httplib::Request& req, httplib::Response& res) {
                            res.status = std::stoi(req.matches[1]);
                            res.set_header("Location", "/" + std::string(req.matches[2]));
                        });
        // Shares its path with the POST handler above, so the text of the reply tells which method
        // arrived after a redirect.
        web.server.Get("/echo", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("echo by GET", "text/plain");
        });
        other.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("other", "text/plain");
        });
        web.Start();
        other.Start();
    }
    void TearDown() override {
        // Set before the servers are stopped, so that handlers still waiting in /hang return
        // within one 10 ms step.
        release = true;
        // The deadline belongs to Http as a whole and not to a request, so a value set by one test
        // would otherwise carry over into the next.
        Http::SetDeadline(0);
        web.Stop();
        other.Stop();
    }

    // Returns the request whether or not it finished in time; tests that could be misled by an
    // unfinished one check isDone first.
    std::shared_ptr<HttpRequest> Finished(std::shared_ptr<HttpRequest> request,
                                          double seconds = 10) {
        RunUntilReal(
            *host, [&] { return request->isDone(); }, seconds);
        return request;
    }

    static constexpr size_t HUGE_BYTES = 100u << 20;
    testing_support::TempDataFolder folder;
    LoopbackServer web;
    LoopbackServer other;  // another port of the same machine
    // Held by pointer so that a test can destroy the engine while the servers and the fixture live
    // on.
    std::unique_ptr<platform::HeadlessHost> host = std::make_unique<platform::HeadlessHost>();
    std::atomic<bool> release{false};
};

// The expected body fixes the field order and the encoding: a slash becomes %2F, a space a plus
// sign, a bar %7C, and the five Khmer code points are escaped byte by byte, three bytes each.
TEST_F(HttpClientTest, GetGivesTheBodyAndPostSendsTheFormInOrder) {
    auto get = Finished(Http::Get(web.Url("/hello")));
    ASSERT_TRUE(get->isDone());
    EXPECT_FALSE(get->hasError()) << get->error();
    EXPECT_EQ(get->text(), "hi");
    EXPECT_EQ(get->responseCode(), 200);

    auto post = Finished(Http::Post(web.Url("/echo"),
                                    {{"social_id", "a/b c"}, {"data", "1|2|3"}, {"name", "ដារ៉ា"}}));
    ASSERT_FALSE(post->hasError()) << post->error();
    EXPECT_EQ(
        post->text(),
        "application/x-www-form-urlencoded\n"
        "social_id=a%2Fb+c&data=1%7C2%7C3&name=%E1%9E%8A%E1%9E%B6%E1%9E%9A%E1%9F%89%E1%9E%B6");
}

// Without a connection there is no status, and the wording is left to the HTTP stack, so any text
// will do. With a status the error is the code and its reason phrase, and the body stays readable
// beside it.
TEST_F(HttpClientTest, FailuresEndWithTheStacksTextOrTheStatusLine) {
    struct Case {
        std::string url;
        std::string error;  // empty: any non-empty text of the HTTP stack
        std::string body;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "", ""},
        {web.Url("/missing"), "404 Not Found", "{\"code\":404}"},
        {web.Url("/broken"), "500 Internal Server Error", "oops"},
        {web.Url("/nowhere"), "404 Not Found", ""},
    };
    for (const Case& c : cases) {
        auto request = Finished(Http::Get(c.url));
        ASSERT_TRUE(request->isDone()) << c.url;
        EXPECT_TRUE(request->hasError()) << c.url;
        if (c.error.empty())
            EXPECT_FALSE(request->error().empty());
        else
            EXPECT_EQ(request->error(), c.error);
        if (!c.body.empty()) {
            EXPECT_EQ(request->text(), c.body);
        }
    }
    // A successful reply may be empty: missing text alone is no error.
    auto empty = Finished(Http::Get(web.Url("/empty")));
    EXPECT_FALSE(empty->hasError());
    EXPECT_EQ(empty->text(), "");
}

TEST_F(HttpClientTest, OnlyA2xxOr3xxFollowedHomeIsASuccess) {
    struct Case {
        std::string path;
        std::string error;  // empty: a success
        std::string text;
    } cases[] = {
        {"/status/200", "", "status body"},
        {"/status/299", "", "status body"},
        {"/status/400", "400 Bad Request", "status body"},
        {"/status/401", "401 Unauthorized", "status body"},
        {"/status/503", "503 Service Unavailable", "status body"},
        {"/status/304", "304 reply without a usable Location", ""},
        // Redirects within the same scheme, host and port are followed, a few times at most.
        {"/redirect/302//hello", "", "hi"},
        {"/redirect/308//status/201", "", "status body"},
        {"/redirect/307//redirect/308//hello", "", "hi"},
        {"/redirect/302/loop", "302 reply: more than 3 redirects", ""},
        {"/redirect/302/none", "302 reply without a usable Location", ""},
        {"/redirect/302/another-host", "302 reply to another host refused", ""},
        {"/redirect/302/another-port", "302 reply to another host refused", ""},
        {"/redirect/302/another-scheme", "302 reply to another host refused", ""},
    };
    for (const Case& c : cases) {
        auto request = Finished(Http::Get(web.Url(c.path)));
        ASSERT_TRUE(request->isDone()) << c.path;
        if (c.error.empty()) {
            EXPECT_FALSE(request->hasError()) << c.path << ": " << request->error();
            EXPECT_EQ(request->text(), c.text) << c.path;
        } else {
            // Compares only the start, so the client may add detail after the expected words. An
            // empty error fails as well, which makes a separate hasError check needless.
            EXPECT_EQ(request->error().substr(0, c.error.size()), c.error) << c.path;
        }
    }
    // A form sent on through 307 stays a form; 303 turns it into a plain GET.
    auto kept = Finished(Http::Post(web.Url("/redirect/307/echo"), {{"a", "1"}}));
    EXPECT_EQ(kept->text(), "application/x-www-form-urlencoded\na=1") << kept->error();
    auto turned = Finished(Http::Post(web.Url("/redirect/303/echo"), {{"a", "1"}}));
    EXPECT_EQ(turned->text(), "echo by GET") << turned->error();
}

// Pins the boundary from both sides. The chunked paths matter because no length is announced there
// and the client has to count what arrives. The servers size these replies by the default cap, so
// the test holds only while MaxReplyBytes still equals it.
TEST_F(HttpClientTest, AReplyOfExactlyTheCapIsKeptAndOneByteMoreIsNot) {
    for (const char* path : {"/at-cap", "/at-cap-chunked"}) {
        auto request = Finished(Http::Get(web.Url(path)), 30);
        EXPECT_FALSE(request->hasError()) << path << ": " << request->error();
        EXPECT_EQ(request->text().size(), Http::MaxReplyBytes()) << path;
    }
    for (const char* path : {"/over-cap", "/over-cap-chunked"}) {
        auto request = Finished(Http::Get(web.Url(path)), 30);
        EXPECT_NE(request->error().find("larger than"), std::string::npos) << path;
        EXPECT_TRUE(request->text().empty()) << path;
    }
}

// Abort must do nothing once a request is done, whether it ended well or badly; otherwise the body
// or the status line would give way to an abort error.
TEST_F(HttpClientTest, AbortingAFinishedRequestKeepsItsReply) {
    auto done = Finished(Http::Get(web.Url("/hello")));
    auto failed = Finished(Http::Get(web.Url("/missing")));
    ASSERT_TRUE(done->isDone() && failed->isDone());
    done->Abort();
    failed->Abort();
    EXPECT_FALSE(done->hasError());
    EXPECT_EQ(done->text(), "hi");
    EXPECT_EQ(failed->error(), "404 Not Found");
    EXPECT_EQ(failed->text(), "{\"code\":404}");
}

TEST_F(HttpClientTest, StalledTransfersEndAtTheirDeadlineAndTheRestKeepMoving) {
    Http::SetDeadline(0.5);
    // As many stalled downloads as a host gets connections, one more request to that host
    // waiting its turn, and one to another server.
    std::vector<std::shared_ptr<HttpRequest>> stalled;
    for (long i = 0; i < Http::MAX_HOST_CONNECTIONS; ++i)
        stalled.push_back(Http::Get(web.Url("/hang")));
    // A frame in between gives the stalled downloads their connections before the next request to
    // the same host is made.
    host->RunFrames(1);
    auto queued = Http::Get(web.Url("/hello"));
    auto elsewhere = Http::Get(other.Url("/hello"));
    ASSERT_TRUE(RunUntilReal(
        *host, [&] { return elsewhere->isDone(); }, 10));
    EXPECT_EQ(elsewhere->text(), "other");
    // Still unfinished here, which proves that the other server's reply came while these were
    // stalled and not after their deadline had freed the client.
    for (auto& request : stalled) EXPECT_FALSE(request->isDone());

    ASSERT_TRUE(RunUntilReal(
        *host,
        [&] {
            for (auto& request : stalled)
                if (!request->isDone()) return false;
            return queued->isDone();
        },
        10));
    for (auto& request : stalled) EXPECT_EQ(request->error(), "no complete reply within 0.5 s");
    // This request could get a connection only when a stalled one gave its up, at about 0.5 s, and
    // must still end with its body, not with the deadline's error.
    EXPECT_FALSE(queued->hasError()) << queued->error();
    EXPECT_EQ(queued->text(), "hi");
}

TEST_F(HttpClientTest, FramesGoOnWhileASlowServerThinks) {
    auto request = Http::Get(web.Url("/slow"));
    int frames = 0;
    ASSERT_TRUE(RunUntilReal(
        *host, [&] { return request->isDone(); }, 10, &frames));
    EXPECT_EQ(request->text(), "late");
    // About 1.5 s of frames of a few milliseconds each: the frame loop never waited for it.
    EXPECT_GT(frames, 100);
}

TEST_F(HttpClientTest, AReplyOverTheCapEndsAsAnErrorWithoutKeepingIt) {
    for (const char* path : {"/huge", "/huge-chunked"}) {
        auto request = Finished(Http::Get(web.Url(path)), 30);
        ASSERT_TRUE(request->isDone()) << path;
        EXPECT_TRUE(request->hasError()) << path;
        EXPECT_NE(request->error().find("larger than"), std::string::npos) << request->error();
        EXPECT_TRUE(request->text().empty());
        // An emptied string can still hold its buffer, so the capacity is checked too: the memory
        // kept must stay within the cap.
        EXPECT_LE(request->text().capacity(), Http::MaxReplyBytes());
    }
}

TEST_F(HttpClientTest, ARequestNobodyWaitsForIsDroppedWithItsRoutine) {
    platform::GameObject* object = platform::GameObject::Create("Waiter");
    auto* waiter = object->AddComponent<Waiter>();
    // Observes the request without owning it. Once the block below ends, the test holds no share,
    // so expiry shows that nobody else does either.
    std::weak_ptr<HttpRequest> watched;
    {
        auto request = Http::Get(web.Url("/hang"));
        watched = request;
        waiter->StartRoutine(waiter->Wait(request));
    }
    host->RunFrames(3);
    // /hang has not answered yet, so the request is still running and the waiting routine keeps it
    // alive. When the count drops to 0 below, the cause is the destroyed object and not a finished
    // reply.
    EXPECT_EQ(Http::ActiveRequests(), 1u);
    EXPECT_FALSE(watched.expired());

    platform::GameObject::Destroy(object);
    host->RunFrames(2);
    EXPECT_EQ(Http::ActiveRequests(), 0u);
    EXPECT_TRUE(watched.expired());
}

// The test's own pointer keeps the request readable after the engine is gone. Destroying the host
// has to finish it with "aborted", so that a holder never waits on a request that nothing drives
// any more.
TEST_F(HttpClientTest, NothingOutlivesTheEngine) {
    auto held = Http::Get(web.Url("/hang"));
    host->RunFrames(2);
    EXPECT_FALSE(held->isDone());
    host.reset();
    EXPECT_TRUE(held->isDone());
    EXPECT_EQ(held->error(), "aborted");
    EXPECT_EQ(Http::ActiveRequests(), 0u);
}

}  // namespace
