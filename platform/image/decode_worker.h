#pragma once
// Pictures decoded off the frame: the bytes go to a worker thread, the pixels come back.
//
//   auto job = platform::DecodeInBackground(std::move(bytes), &DecodeAvatar);
//   co_await platform::WaitUntil([job] { return job->Done(); });   // polled once a frame
//   if (auto picture = job->Take()) Show(*picture); else Debug::Log(job->error());
//
// The work is a plain function of the bytes (it can capture nothing, so it touches no engine
// object); it runs on one worker thread in submission order. A job nobody holds any more is
// skipped. Results are read on the thread that submitted, once Done() has answered yes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/image/picture.h"

namespace platform {

// Decodes (and may crop or shrink) the bytes; nullopt with the reason in `error`.
using PictureWork = std::optional<Picture> (*)(std::span<const std::uint8_t> bytes,
                                               std::string* error);

class DecodeJob {
  public:
    // True once the work has run (or was refused); the result is then ready to take.
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // The picture, moved out (nullopt before Done, after a failure, or when taken already).
    std::optional<Picture> Take();
    // Why there is no picture (read once Done() has answered yes).
    const std::string& error() const { return error_; }

  private:
    friend class DecodeWorker;
    friend std::shared_ptr<DecodeJob> DecodeInBackground(std::string bytes, PictureWork work);
    std::string bytes_;
    PictureWork work_ = nullptr;
    std::optional<Picture> picture_;
    std::string error_;
    std::atomic<bool> done_{false};
};

std::shared_ptr<DecodeJob> DecodeInBackground(std::string bytes, PictureWork work);

}  // namespace platform
