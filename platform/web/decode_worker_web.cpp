// DecodeInBackground without threads: the web build runs the work where it is submitted (its
// decoder refuses every picture, so the work is short).

#include <utility>

#include "platform/image/decode_worker.h"

namespace platform {

class DecodeWorker {
  public:
    static void RunJob(DecodeJob& job) {
        std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(job.bytes_.data()), job.bytes_.size());
        job.picture_ = job.work_ ? job.work_(bytes, &job.error_) : std::nullopt;
        if (!job.picture_ && job.error_.empty()) job.error_ = "picture refused";
        job.bytes_.clear();
        job.done_.store(true, std::memory_order_release);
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
    DecodeWorker::RunJob(*job);
    return job;
}

}  // namespace platform
