#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "platform/engine/engine.h"
#include "platform/net/http_common.h"

namespace platform {

// Owns the multi handle and the running transfers; polled by the engine as a frame service.
class HttpStack final : public FrameService {
  public:
    // The stack is built on first use, so curl_global_init has run before the first handle is
    // made.
    static HttpStack& Get() {
        static HttpStack stack;
        return stack;
    }

    std::shared_ptr<HttpRequest> Start(const std::string& url, const std::string* postBody);
    void Poll();
    void Abort(HttpRequest& request, const std::string& error);
    std::size_t Active() const { return running_.size(); }
    std::size_t maxReplyBytes = Http::DEFAULT_MAX_REPLY_BYTES;
    double deadlineSeconds = Http::DEFAULT_DEADLINE_SECONDS;

    void OnFrame() override { Poll(); }
    void OnEngineShutdown() override {
        // Nothing outlives the run: every transfer ends, whoever still holds it.
        for (auto& request : std::vector<std::shared_ptr<HttpRequest>>(running_))
            Abort(*request, "aborted");
        engine_ = nullptr;
    }

    // Easy handles have to leave the multi handle before it is cleaned up. The stored engine
    // pointer is only followed if it is still the current engine.
    ~HttpStack() override {
        for (auto& request : running_) Detach(*request);
        running_.clear();
        if (multi_) curl_multi_cleanup(multi_);
        if (engine_ == Engine::Current() && engine_) engine_->RemoveFrameService(this);
    }

  private:
    HttpStack() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void Detach(HttpRequest& request) {
        auto* easy = static_cast<CURL*>(request.easy_);
        if (!easy) return;
        if (request.inMulti_) {
            curl_multi_remove_handle(multi_, easy);
            request.inMulti_ = false;
            --origins_[request.origin_].active;
        }
        curl_easy_cleanup(easy);
        request.easy_ = nullptr;
    }
    // Gives waiting requests the connection slots that are free, oldest first. A request's
    // deadline starts here, so waiting behind a stalled server does not use it up.
    void StartWaiting();
    // False when the transfer goes on (a redirect being followed).
    bool Finish(HttpRequest& request, CURLcode code);
    // A 3xx reply: true when the transfer goes on at the new address; otherwise the error says why.
    bool FollowRedirect(HttpRequest& request, long status);
    void Drop(HttpRequest* request) {
        std::erase_if(running_, [request](const auto& r) { return r.get() == request; });
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);

    CURLM* multi_ = nullptr;
    Engine* engine_ = nullptr;
    // Every request not yet finished, in the order started.
    std::vector<std::shared_ptr<HttpRequest>> running_;
    // Per origin: the transfers holding a connection slot, and those waiting for one, oldest
    // first (a waiting request may be dropped meanwhile, hence the weak references).
    struct Origin {
        long active = 0;
        std::deque<std::weak_ptr<HttpRequest>> waiting;
    };
    std::map<std::string, Origin> origins_;
};

namespace {

std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// "scheme://host:port" of an address, lower case, with the scheme's port filled in; empty when
// the address does not parse.
std::string OriginOf(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return "";
    std::string origin;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin = std::string(scheme) + "://" + host + ":" + port;
        for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return origin;
}

std::string TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return std::string(line);
}

}  // namespace

size_t HttpStack::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    const size_t bytes = size * count;
    const size_t cap = Get().maxReplyBytes;
    // With the default limit of 16777216 bytes, a reply of exactly that size passes and one more
    // byte ends the transfer. The piece that would cross the limit is not stored.
    if (request->text_.size() + bytes > cap) {
        // Returning less than given makes libcurl end the transfer with a write error.
        request->tooLarge_ = true;
        return 0;
    }
    request->text_.append(data, bytes);
    return bytes;
}

size_t HttpStack::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after a 100 Continue, or a redirect the stack does not follow):
        // "HTTP/1.1 404 Not Found". HTTP/2 has no reason phrase.
        request->reason_.clear();
        request->contentType_.clear();
        auto first = line.find(' ');
        if (first != std::string_view::npos) {
            auto second = line.find(' ', first + 1);
            if (second != std::string_view::npos)
                request->reason_ = TrimLine(line.substr(second + 1));
        }
    } else if (line.size() > 13) {
        std::string name(line.substr(0, 13));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "content-type:") request->contentType_ = TrimLine(line.substr(13));
    }
    return bytes;
}

std::shared_ptr<HttpRequest> HttpStack::Start(const std::string& url, const std::string* postBody) {
    if (Engine* current = Engine::Current(); current && current != engine_) {
        current->AddFrameService(this);
        engine_ = current;
    }
    if (!multi_) {
        multi_ = curl_multi_init();
        // A screen of pictures from one host shares a few connections, as a browser does, instead
        // of opening one per picture.
        if (multi_)
            curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, Http::MAX_HOST_CONNECTIONS);
    }

    auto request = std::make_shared<HttpRequest>();
    request->url_ = url;
    request->deadlineLeft_ = deadlineSeconds;
    CURL* easy = curl_easy_init();
    if (!multi_ || !easy) {
        if (easy) curl_easy_cleanup(easy);
        request->error_ = "the HTTP stack could not start a transfer";
        request->Finish();
        return request;
    }
    request->easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request->url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpStack::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpStack::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Addresses come from settings and server replies: plain web requests only. Redirects are
    // followed here, by hand, after their address has been checked (FollowRedirect).
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineSeconds * 1000));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxReplyBytes));
    // A proxy from the environment is used, but never for this machine's own addresses.
    static const std::string noProxy = [] {
        std::string list = "localhost,127.0.0.1,::1";
        for (const char* name : {"no_proxy", "NO_PROXY"})
            if (const char* value = std::getenv(name); value && *value) return list + "," + value;
        return list;
    }();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    if (postBody) {
        request->postBody_ = *postBody;
        request->post_ = true;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->postBody_.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request->postBody_.size()));
    }
    request->origin_ = OriginOf(url);
    running_.push_back(request);
    origins_[request->origin_].waiting.push_back(request);
    StartWaiting();
    return request;
}

void HttpStack::StartWaiting() {
    for (auto& [name, origin] : origins_) {
        while (origin.active < Http::MAX_HOST_CONNECTIONS && !origin.waiting.empty()) {
            std::shared_ptr<HttpRequest> request = origin.waiting.front().lock();
            origin.waiting.pop_front();
            if (!request || request->inMulti_ || !request->easy_ || request->isDone()) continue;
            auto* easy = static_cast<CURL*>(request->easy_);
            if (CURLMcode added = curl_multi_add_handle(multi_, easy); added != CURLM_OK) {
                request->error_ = curl_multi_strerror(added);
                Detach(*request);
                request->Finish();
                Drop(request.get());
                continue;
            }
            request->inMulti_ = true;
            ++origin.active;
        }
    }
    std::erase_if(origins_, [](const auto& entry) {
        return entry.second.active == 0 && entry.second.waiting.empty();
    });
}

bool HttpStack::Finish(HttpRequest& request, CURLcode code) {
    auto* easy = static_cast<CURL*>(request.easy_);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    request.responseCode_ = status;
    if (request.tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
        request.error_ = "reply larger than " + std::to_string(maxReplyBytes) + " bytes";
        request.text_.clear();
        request.text_.shrink_to_fit();
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        request.error_ = "no complete reply within " + FormatSeconds(deadlineSeconds) + " s";
    } else if (code != CURLE_OK) {
        request.error_ = request.errorBuffer_[0] ? request.errorBuffer_ : curl_easy_strerror(code);
    } else if (status >= 300 && status < 400) {
        if (FollowRedirect(request, status)) return false;
    } else if (status >= 400) {
        request.error_ = std::to_string(status) + " " +
                         (request.reason_.empty() ? HttpReasonPhrase(status) : request.reason_);
    }
    Detach(request);
    request.Finish();
    return true;
}

bool HttpStack::FollowRedirect(HttpRequest& request, long status) {
    auto* easy = static_cast<CURL*>(request.easy_);
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const std::string prefix = std::to_string(status) + " reply";
    if (!location || !*location) {
        request.error_ = prefix + " without a usable Location";
        return false;
    }
    const std::string target = location;
    if (request.redirects_ >= Http::MAX_REDIRECTS) {
        request.error_ =
            prefix + ": more than " + std::to_string(Http::MAX_REDIRECTS) + " redirects";
        return false;
    }
    if (OriginOf(target) != OriginOf(request.url_) || OriginOf(target).empty()) {
        request.error_ = prefix + " to another host refused (" + target.substr(0, 200) + ")";
        return false;
    }
    // The same transfer again at the new address, with what is left of the deadline.
    ++request.redirects_;
    curl_multi_remove_handle(multi_, easy);
    request.text_.clear();
    request.contentType_.clear();
    request.reason_.clear();
    request.errorBuffer_[0] = 0;
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    // 301, 302 and 303 turn a form into a plain GET, as browsers do; 307 and 308 send it again.
    if (request.post_ && status != 307 && status != 308)
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    double spent = 0;
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &spent);
    request.deadlineLeft_ -= spent;
    if (request.deadlineLeft_ <= 0) {
        request.error_ = "no complete reply within " + FormatSeconds(deadlineSeconds) + " s";
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadlineLeft_ * 1000));
    if (CURLMcode added = curl_multi_add_handle(multi_, easy); added != CURLM_OK) {
        request.error_ = curl_multi_strerror(added);
        return false;
    }
    return true;
}

// Body text received so far stays in the request. Drop comes last because it may release the final
// reference.
void HttpStack::Abort(HttpRequest& request, const std::string& error) {
    if (request.isDone()) return;
    Detach(request);
    request.error_ = error;
    request.Finish();
    Drop(&request);
}

void HttpStack::Poll() {
    // Transfers nobody waits for any more (their routine or scene went) are dropped.
    for (auto& request : std::vector<std::shared_ptr<HttpRequest>>(running_))
        if (request.use_count() <= 2) Abort(*request, "aborted");  // the copy above and running_
    if (!multi_ || running_.empty()) return;
    StartWaiting();

    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* user = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
        auto* request = static_cast<HttpRequest*>(user);
        CURLcode code = message->data.result;
        // Keep it alive while finishing: Drop releases the stack's reference.
        auto it = std::find_if(running_.begin(), running_.end(),
                               [request](const auto& r) { return r.get() == request; });
        if (it == running_.end()) continue;
        std::shared_ptr<HttpRequest> keep = *it;
        if (Finish(*keep, code)) Drop(request);
    }
    StartWaiting();
}

void HttpRequest::Abort() {
    HttpStack::Get().Abort(*this, "aborted");
}

std::shared_ptr<HttpRequest> Http::Get(const std::string& url) {
    return HttpStack::Get().Start(url, nullptr);
}

std::shared_ptr<HttpRequest> Http::Post(const std::string& url, const HttpForm& form) {
    std::string body = EncodeForm(form);
    return HttpStack::Get().Start(url, &body);
}

std::optional<std::string> Http::PageOrigin() {
    return std::nullopt;
}

std::size_t Http::MaxReplyBytes() {
    return HttpStack::Get().maxReplyBytes;
}
void Http::SetDeadline(double seconds) {
    HttpStack::Get().deadlineSeconds = seconds > 0 ? seconds : DEFAULT_DEADLINE_SECONDS;
}
double Http::Deadline() {
    return HttpStack::Get().deadlineSeconds;
}
std::size_t Http::ActiveRequests() {
    return HttpStack::Get().Active();
}
void Http::Poll() {
    HttpStack::Get().Poll();
}

}  // namespace platform
