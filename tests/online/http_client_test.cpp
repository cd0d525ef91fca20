// The HTTP client against a real server on loopback: bodies, forms, the two kinds of error, a
// slow server while frames go on, the reply cap, and requests that nobody waits for any more.

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "online_test_support.h"
#include "platform/engine/game_object.h"
#include "platform/net/http_client.h"
#include "test_support.h"

using platform::Http;
using platform::HttpRequest;

namespace {

class Waiter : public platform::Component {
  public:
    std::shared_ptr<HttpRequest> seen;
    bool resumed = false;
    platform::Routine Wait(std::shared_ptr<HttpRequest> request) {
        co_await platform::WaitFor(request);
        resumed = true;
    }
};

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        web.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi", "text/plain");
        });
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
        web.server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 1000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("released", "text/plain");
        });
        // 100 MB, with and without a length announced up front.
        web.server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(HUGE_BYTES, "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         static const std::string block(64 * 1024, 'x');
                                         (void)offset;
                                         return sink.write(block.data(),
                                                           std::min(length, block.size()));
                                     });
        });
        web.server.Get("/huge-chunked", [](const httplib::Request&, httplib::Response& res) {
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("application/octet-stream",
                                             [sent](size_t, httplib::DataSink& sink) {
                                                 static const std::string block(64 * 1024, 'x');
                                                 if (*sent >= HUGE_BYTES) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 *sent += block.size();
                                                 return sink.write(block.data(), block.size());
                                             });
        });
        web.Start();
    }
    void TearDown() override {
        release = true;
        web.Stop();
    }

    std::shared_ptr<HttpRequest> Finished(std::shared_ptr<HttpRequest> request,
                                          double seconds = 10) {
        RunUntilReal(
            *host, [&] { return request->isDone(); }, seconds);
        return request;
    }

    static constexpr size_t HUGE_BYTES = 100u << 20;
    testing_support::TempDataFolder folder;
    LoopbackServer web;
    std::unique_ptr<platform::HeadlessHost> host = std::make_unique<platform::HeadlessHost>();
    std::atomic<bool> release{false};
};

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
    auto empty = Finished(Http::Get(web.Url("/empty")));
    EXPECT_FALSE(empty->hasError());
    EXPECT_EQ(empty->text(), "");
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
        EXPECT_LE(request->text().capacity(), Http::MaxReplyBytes());
    }
}

TEST_F(HttpClientTest, ARequestNobodyWaitsForIsDroppedWithItsRoutine) {
    platform::GameObject* object = platform::GameObject::Create("Waiter");
    auto* waiter = object->AddComponent<Waiter>();
    std::weak_ptr<HttpRequest> watched;
    {
        auto request = Http::Get(web.Url("/hang"));
        watched = request;
        waiter->StartRoutine(waiter->Wait(request));
    }
    host->RunFrames(3);
    EXPECT_EQ(Http::ActiveRequests(), 1u);
    EXPECT_FALSE(watched.expired());

    platform::GameObject::Destroy(object);
    host->RunFrames(2);
    EXPECT_EQ(Http::ActiveRequests(), 0u);
    EXPECT_TRUE(watched.expired());
}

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
