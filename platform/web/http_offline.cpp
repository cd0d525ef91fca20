// The web build's HTTP stack, for now an offline one: every request ends with an error at the
// next poll of the transfers, much as a transfer to an unreachable host ends a poll or two later
// on the desktop. The callers keep the shape they have there (start, poll once per frame, wait
// for done), so a backend on the browser's fetch can take this file's place without touching
// them. (A fetch cannot answer while the bot's headless run holds the page's thread from start
// to end: its replies come from the browser's event loop.)

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/engine/engine.h"
// The request's transfer fields belong to the desktop stack's libcurl handles.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-private-field"
#include "platform/net/http_client.h"
#pragma clang diagnostic pop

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
        running_.push_back(request);
        return request;
    }

    void Poll() {
        // Requests nobody waits for any more end as aborted, as on the desktop.
        for (auto& request : std::vector<std::shared_ptr<HttpRequest>>(running_)) {
            const bool held = request.use_count() > 2;  // the copy above and running_
            End(*request, held ? OFFLINE : "aborted");
        }
    }

    void End(HttpRequest& request, const char* error) {
        if (request.isDone()) return;
        request.error_ = error;
        request.Finish();
        std::erase_if(running_, [&request](const auto& r) { return r.get() == &request; });
    }

    std::size_t Active() const { return running_.size(); }
    std::size_t maxReplyBytes = Http::DEFAULT_MAX_REPLY_BYTES;

    void OnFrame() override { Poll(); }
    void OnEngineShutdown() override {
        for (auto& request : std::vector<std::shared_ptr<HttpRequest>>(running_))
            End(*request, "aborted");
        engine_ = nullptr;
    }

    ~HttpStack() override {
        if (engine_ && engine_ == Engine::Current()) engine_->RemoveFrameService(this);
    }

  private:
    HttpStack() = default;

    static constexpr const char* OFFLINE = "offline: this build of the game makes no web requests";

    Engine* engine_ = nullptr;
    std::vector<std::shared_ptr<HttpRequest>> running_;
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

// The two encoders are the desktop stack's, letter for letter: what a request would carry must
// not depend on the host.
std::string Http::UrlEncode(std::string_view text) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string Http::EncodeForm(const HttpForm& form) {
    auto encode = [](std::string_view text) {
        std::string encoded = UrlEncode(text);
        // Form encoding writes a space as "+".
        std::string out;
        out.reserve(encoded.size());
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            if (encoded.compare(i, 3, "%20") == 0) {
                out += '+';
                i += 2;
            } else {
                out += encoded[i];
            }
        }
        return out;
    };
    std::string body;
    for (const auto& [name, value] : form) {
        if (!body.empty()) body += '&';
        body += encode(name);
        body += '=';
        body += encode(value);
    }
    return body;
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
