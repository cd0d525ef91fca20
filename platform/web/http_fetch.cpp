// The web build's HTTP stack: the browser's fetch() (http_fetch.js) in the shape of the desktop's
// libcurl stack. Requests start at once, move on in the browser's event loop, and are looked at
// once per frame: a request finishes in the frame step, on the main thread, with the desktop's
// texts for its errors. What the browser does not tell apart (a refused connection, no route, no
// such host) ends as libcurl's text for a refused connection.

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/net/http_common.h"
// The request's transfer fields belong to the desktop stack's libcurl handles.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-private-field"
#include "platform/net/http_client.h"
#pragma clang diagnostic pop

extern "C" {
// http_fetch.js
int velunor_fetch_start(const char* url, const char* body, int bodyLength, double cap);
int velunor_fetch_state(int id);
double velunor_fetch_number(int id, int which);
void velunor_fetch_text(int id, int which, const char* url, char* buffer, int size);
void velunor_fetch_body(int id, char* buffer);
void velunor_fetch_forget(int id);
}

// clang-format off
EM_JS(int, velunor_page_origin, (char* buffer, int size), {
    if (typeof location == 'undefined') return 0;
    if (location.protocol != 'http:' && location.protocol != 'https:') return 0;
    stringToUTF8(location.origin, buffer, size);
    return 1;
});
// clang-format on

namespace platform {

class HttpStack final : public FrameService {
  public:
    static HttpStack& Get() {
        static HttpStack stack;
        return stack;
    }

    std::shared_ptr<HttpRequest> Start(const std::string& url, const std::string* postBody) {
        if (Engine* current = Engine::Current(); current && current != engine_) {
            current->AddFrameService(this);
            engine_ = current;
        }
        auto request = std::make_shared<HttpRequest>();
        request->url_ = url;
        if (postBody) request->postBody_ = *postBody;
        const int id =
            velunor_fetch_start(request->url_.c_str(), request->postBody_.data(),
                                postBody ? static_cast<int>(request->postBody_.size()) : -1,
                                static_cast<double>(maxReplyBytes));
        running_.push_back({request, id});
        return request;
    }

    void Poll() {
        // Requests nobody waits for any more (their routine or scene went) are dropped, as on the
        // desktop.
        for (auto& transfer : std::vector<Transfer>(running_))
            if (transfer.request.use_count() <= 2) End(*transfer.request, "aborted");
        for (auto& transfer : std::vector<Transfer>(running_)) {
            if (transfer.request->isDone()) continue;
            const int state = velunor_fetch_state(transfer.id);
            if (state == RUNNING) continue;
            Finish(transfer, state);
            Drop(transfer.request.get());
        }
    }

    void End(HttpRequest& request, const std::string& error) {
        if (request.isDone()) return;
        request.error_ = error;
        request.Finish();
        Drop(&request);
    }

    std::size_t Active() const { return running_.size(); }
    std::size_t maxReplyBytes = Http::DEFAULT_MAX_REPLY_BYTES;

    void OnFrame() override { Poll(); }
    void OnEngineShutdown() override {
        // Nothing outlives the run: every transfer ends, whoever still holds it.
        for (auto& transfer : std::vector<Transfer>(running_)) End(*transfer.request, "aborted");
        engine_ = nullptr;
    }

    ~HttpStack() override {
        if (engine_ && engine_ == Engine::Current()) engine_->RemoveFrameService(this);
    }

  private:
    // http_fetch.js's states of a transfer.
    enum : int { RUNNING = 0, DONE = 1, UNREACHABLE = 2, TOO_LARGE = 3, TIMED_OUT = 4 };

    struct Transfer {
        std::shared_ptr<HttpRequest> request;
        int id = 0;
    };

    HttpStack() = default;

    static std::string Text(const Transfer& transfer, int which) {
        char buffer[1024] = {};
        velunor_fetch_text(transfer.id, which, transfer.request->url_.c_str(), buffer,
                           sizeof buffer);
        return buffer;
    }
    static long Number(const Transfer& transfer, int which) {
        return static_cast<long>(velunor_fetch_number(transfer.id, which));
    }

    void Finish(const Transfer& transfer, int state) {
        HttpRequest& request = *transfer.request;
        const long status = Number(transfer, 0);
        const long elapsed = Number(transfer, 2);
        request.responseCode_ = status;
        request.contentType_ = Text(transfer, 1);
        if (state == DONE) {
            request.text_.resize(static_cast<std::size_t>(Number(transfer, 1)));
            velunor_fetch_body(transfer.id, request.text_.data());
            if (status >= 400) {
                const std::string reason = Text(transfer, 0);
                request.error_ = std::to_string(status) + " " +
                                 (reason.empty() ? HttpReasonPhrase(status) : reason);
            }
        } else if (state == TOO_LARGE) {
            request.error_ = "reply larger than " + std::to_string(maxReplyBytes) + " bytes";
        } else if (state == TIMED_OUT) {
            request.error_ =
                "Connection timed out after " + std::to_string(elapsed) + " milliseconds";
        } else if (state == UNREACHABLE) {
            request.error_ = "Failed to connect to " + Text(transfer, 2) + " port " +
                             Text(transfer, 3) + " after " + std::to_string(elapsed) +
                             " ms: Couldn't connect to server";
        } else {
            // A redirect: the desktop does not follow one either, but the browser hides its
            // status and body from the page.
            request.error_ = "the server answered with a redirect, which is not followed";
        }
        velunor_fetch_forget(transfer.id);
        request.Finish();
    }

    void Drop(HttpRequest* request) {
        auto it = std::find_if(running_.begin(), running_.end(),
                               [request](const Transfer& t) { return t.request.get() == request; });
        if (it == running_.end()) return;
        velunor_fetch_forget(it->id);
        running_.erase(it);
    }

    Engine* engine_ = nullptr;
    std::vector<Transfer> running_;
};

void HttpRequest::Abort() {
    HttpStack::Get().End(*this, "aborted");
}

std::shared_ptr<HttpRequest> Http::Get(const std::string& url) {
    return HttpStack::Get().Start(url, nullptr);
}

std::shared_ptr<HttpRequest> Http::Post(const std::string& url, const HttpForm& form) {
    std::string body = EncodeForm(form);
    return HttpStack::Get().Start(url, &body);
}

std::optional<std::string> Http::PageOrigin() {
    char buffer[1024] = {};
    if (!velunor_page_origin(buffer, sizeof buffer)) return std::nullopt;
    return std::string(buffer);
}

std::size_t Http::MaxReplyBytes() {
    return HttpStack::Get().maxReplyBytes;
}
std::size_t Http::ActiveRequests() {
    return HttpStack::Get().Active();
}
void Http::Poll() {
    HttpStack::Get().Poll();
}

}  // namespace platform
