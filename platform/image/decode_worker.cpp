// The worker thread behind DecodeInBackground. Native builds only: the web build runs the work
// where it is submitted (platform/web/decode_worker_web.cpp).

#include "platform/image/decode_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

// One thread and one queue shared by every submitter. The mutex guards queue_ and stopping_; a
// job's own fields are handed over through its done_ flag instead.
class DecodeWorker {
  public:
    static DecodeWorker& Get() {
        static DecodeWorker worker;
        return worker;
    }

    void Submit(std::shared_ptr<DecodeJob> job) {
        {
            std::lock_guard lock(mutex_);
            // Started by the first job, so a program that decodes nothing has no thread. The lock
            // keeps two submitters from both starting one.
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    static void RunJob(DecodeJob& job) {
        std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(job.bytes_.data()), job.bytes_.size());
        job.picture_ = job.work_(bytes, &job.error_);
        // Work that fails without a reason still gets one, so a finished job has either a picture
        // or an error text.
        if (!job.picture_ && job.error_.empty()) job.error_ = "picture refused";
        // The encoded bytes are of no more use, while the job may be held for long; clear() alone
        // would keep their memory.
        job.bytes_.clear();
        job.bytes_.shrink_to_fit();
        // Must stay last: the release store pairs with the acquire in Done(), so a thread that
        // sees true also sees picture_ and error_ complete.
        job.done_.store(true, std::memory_order_release);
    }

    ~DecodeWorker() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex, or the worker could test the condition, miss the change and
            // then sleep through the notify.
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

  private:
    DecodeWorker() = default;

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue, so jobs still waiting at shutdown are dropped and never
            // become Done; the one being decoded is finished first, as the destructor joins.
            if (stopping_) return;
            std::shared_ptr<DecodeJob> job = std::move(queue_.front());
            queue_.pop_front();
            // The submitter let go (its routine or scene went): nobody would see the pixels.
            if (job.use_count() == 1) continue;
            // Decoding runs unlocked, so Submit never waits for a picture.
            lock.unlock();
            RunJob(*job);
            // Released before locking again: if this is the last reference, the pixels are freed
            // outside the lock.
            job.reset();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    std::thread thread_;
    bool stopping_ = false;
};

std::optional<Picture> DecodeJob::Take() {
    if (!Done()) return std::nullopt;
    // A plain move would leave the optional engaged with an emptied picture; the exchange makes a
    // second Take() return nullopt.
    return std::exchange(picture_, std::nullopt);
}

std::shared_ptr<DecodeJob> DecodeInBackground(std::string bytes, PictureWork work) {
    auto job = std::make_shared<DecodeJob>();
    job->bytes_ = std::move(bytes);
    job->work_ = work;
    // Refused here without reaching the worker. The job comes back already Done, so the caller's
    // usual wait and error path work unchanged.
    if (!work) {
        job->error_ = "no decoder given";
        job->done_.store(true, std::memory_order_release);
        return job;
    }
    DecodeWorker::Get().Submit(job);
    return job;
}

}  // namespace platform
