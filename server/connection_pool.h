/*
 * Take blocks until a connection is free and wraps it in a Lease, whose destructor puts it back
 * and wakes one waiter, so a borrower has nothing to return by hand; the pool has to outlive its
 * leases.
 */
#pragma once
// A fixed set of database connections handed out one caller at a time.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

template <class Connection>
class ConnectionPool {
  public:
    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> c)
            : pool_(pool), c_(std::move(c)) {}
        ~Lease() { pool_.Return(std::move(c_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

      private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> c_;
    };

    void Add(std::unique_ptr<Connection> c) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(c));
    }

    Lease Take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !free_.empty(); });
        auto c = std::move(free_.back());
        free_.pop_back();
        // The Lease is built directly in the caller's object, so it can be returned although
        // copying is deleted.
        return Lease(*this, std::move(c));
    }

  private:
    void Return(std::unique_ptr<Connection> c) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(std::move(c));
        }
        // Notified after the lock is released, so the woken thread can take it at once.
        ready_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::unique_ptr<Connection>> free_;
};
