// Runs numbered jobs on worker threads and hands their results back in job order. Workers run
// ahead of the consumer by at most one job per thread, so memory stays bounded however many jobs
// there are. With one thread no worker is started: each job runs inside Take, in order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace qbuild {

template <typename Result>
class OrderedPool {
  public:
    // run(i) makes the result of job i; an exception it throws comes out of Take(i).
    OrderedPool(size_t jobs, unsigned threads, std::function<Result(size_t)> run)
        : run_(std::move(run)), slots_(jobs), ahead_(size_t{threads}) {
        // More workers than jobs would only wait.
        const size_t workers = threads > 1 ? std::min<size_t>(threads, jobs) : 0;
        try {
            for (size_t t = 0; t < workers; ++t) {
                workers_.emplace_back([this] { Work(); });
            }
        } catch (...) {
            Stop(); // a thread could not be started: end the ones that were
            throw;
        }
    }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;
    ~OrderedPool() { Stop(); }

    // The result of job i; jobs must be taken in increasing order.
    Result Take(size_t i) {
        if (workers_.empty()) {
            return run_(i);
        }
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return slots_[i].finished; });
        Slot slot = std::move(slots_[i]);
        slots_[i] = Slot{};
        taken_ = i + 1;
        lock.unlock();
        wake_.notify_all();
        if (slot.error) {
            std::rethrow_exception(slot.error);
        }
        return std::move(*slot.result);
    }

  private:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) {
            t.join();
        }
        workers_.clear();
    }

    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool finished = false;
    };

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock,
                       [&] { return stop_ || (next_ < slots_.size() && next_ < taken_ + ahead_); });
            if (stop_) {
                return;
            }
            const size_t i = next_++;
            lock.unlock();
            Slot slot;
            try {
                slot.result.emplace(run_(i));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.finished = true;
            lock.lock();
            slots_[i] = std::move(slot);
            done_.notify_all();
        }
    }

    std::function<Result(size_t)> run_;
    std::vector<Slot> slots_;
    size_t ahead_;
    std::mutex mutex_;
    std::condition_variable wake_; // workers: a job may be started, or stop
    std::condition_variable done_; // the consumer: a job has finished
    size_t next_ = 0;              // the next job a worker starts
    size_t taken_ = 0;             // jobs the consumer has taken
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace qbuild
