// DecodeInBackground without threads: the browser decodes the pixels in its own time
// (platform/web/picture_decode.js) and calls back; the job's work then runs on the original bytes
// with those pixels lent to DecodeImage, so it shrinks and crops as on the desktop.

#include <emscripten/emscripten.h>

#include <map>
#include <utility>

#include "platform/image/decode_worker.h"
#include "platform/web/image_decode_web.h"

extern "C" {
// Starts the browser's decode of the bytes into width × height RGBA pixels at `rgba`; false
// where the browser has no decoder to offer (node).
int velunor_picture_start(int id, const std::uint8_t* bytes, int length, std::uint8_t* rgba,
                          int width, int height);
}

namespace platform {

class DecodeWorker {
  public:
    struct Pending {
        std::weak_ptr<DecodeJob> job;
        Picture picture;  // the page writes the pixels here
    };

    static std::map<int, Pending>& PendingJobs() {
        static std::map<int, Pending> pending;
        return pending;
    }

    static std::span<const std::uint8_t> Bytes(const DecodeJob& job) {
        return {reinterpret_cast<const std::uint8_t*>(job.bytes_.data()), job.bytes_.size()};
    }

    static void Finish(DecodeJob& job, std::optional<Picture> picture, std::string error) {
        job.picture_ = std::move(picture);
        job.error_ = std::move(error);
        if (!job.picture_ && job.error_.empty()) job.error_ = "picture refused";
        job.bytes_.clear();
        job.done_.store(true, std::memory_order_release);
    }

    static void Start(const std::shared_ptr<DecodeJob>& job) {
        // The work's own DecodeImage call says which limits apply: it is run once to learn them.
        DecodeLimits limits;
        if (job->work_) {
            std::string ignored;
            web::gLimitsProbe = &limits;
            job->work_(Bytes(*job), &ignored);
            web::gLimitsProbe = nullptr;
        }
        std::string error;
        auto size = web::ReadPictureSize(Bytes(*job), limits, &error);
        if (!size || !job->work_) return Finish(*job, std::nullopt, std::move(error));
        static int nextId = 1;
        const int id = nextId++;
        Pending& pending = PendingJobs()[id];
        pending.job = job;
        pending.picture.width = size->width;
        pending.picture.height = size->height;
        pending.picture.rgba.resize(static_cast<std::size_t>(size->width) *
                                    static_cast<std::size_t>(size->height) * 4);
        if (!velunor_picture_start(id, Bytes(*job).data(), static_cast<int>(job->bytes_.size()),
                                   pending.picture.rgba.data(), size->width, size->height)) {
            PendingJobs().erase(id);
            Finish(*job, std::nullopt, "this browser cannot decode pictures");
        }
    }

    static void Decoded(int id, bool ok, const char* reason) {
        auto found = PendingJobs().find(id);
        if (found == PendingJobs().end()) return;
        Pending pending = std::move(found->second);
        PendingJobs().erase(found);
        auto job = pending.job.lock();
        if (!job) return;  // nobody waits for it any more
        if (!ok) return Finish(*job, std::nullopt, reason ? reason : "picture refused");
        std::string error;
        web::gPreDecoded = {Bytes(*job), &pending.picture};
        std::optional<Picture> picture = job->work_(Bytes(*job), &error);
        web::gPreDecoded = {};
        Finish(*job, std::move(picture), std::move(error));
    }
};

std::optional<Picture> DecodeJob::Take() {
    if (!Done()) return std::nullopt;
    return std::exchange(picture_, std::nullopt);
}

std::shared_ptr<DecodeJob> DecodeInBackground(std::string bytes, PictureWork work) {
    auto job = std::make_shared<DecodeJob>();
    job->bytes_ = std::move(bytes);
    job->work_ = work;
    DecodeWorker::Start(job);
    return job;
}

}  // namespace platform

// The page's answer for picture `id`: its pixels are in place (ok), or `reason` says why not.
extern "C" EMSCRIPTEN_KEEPALIVE void velunor_picture_decoded(int id, int ok, const char* reason) {
    platform::DecodeWorker::Decoded(id, ok != 0, reason);
}
