#pragma once
// Batch work over many files on the machine's cores, its results taken in order. The pure part of
// each step (reading, decoding, encoding) runs on worker threads a few steps ahead of the caller;
// the caller takes step 0, 1, 2, ... and does the rest of each step (adding to a document, messages,
// progress, writing) itself, so that what the user sees comes in the same order as on one thread.
// Only a few steps per worker are done ahead, so memory stays bounded whatever the batch's size.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace glint {

// The threads batch work may use: the machine's cores, or what SetBatchThreads set (0: the
// machine's again). 1 keeps every batch on the calling thread.
int BatchThreads();
void SetBatchThreads(int threads);

// Whether this thread is a worker of a TOrderedWork.
bool OnBatchWorker();
void SetOnBatchWorker();

// Batches below this many steps are not worth starting threads for.
constexpr int kMinThreadedBatch = 4;
// Steps done ahead per worker thread.
constexpr int kStepsAheadPerThread = 2;

// Worker threads kept for one batch after another (a scan's folders): a batch of few steps
// otherwise spends more waiting for new threads to start and the last ones to end than working.
// The threads sleep between batches and end with this object. Used from one thread at a time.
class TBatchWorkers {
public:
    TBatchWorkers() = default;
    ~TBatchWorkers();
    TBatchWorkers(const TBatchWorkers&) = delete;
    TBatchWorkers& operator=(const TBatchWorkers&) = delete;

    // Runs job on n of the threads (started as needed) and returns at once; one job at a time.
    void Start(int n, std::function<void()> job);
    // Waits until every thread running the job has returned from it.
    void Wait();
    // The threads started so far.
    int Threads() const { return int(threads_.size()); }

private:
    void Serve();

    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::function<void()> job_;
    int unclaimed_ = 0; // runs of the job not yet begun
    int running_ = 0;   // runs of the job not yet ended
    bool ending_ = false;
};

template <typename Result>
class TOrderedWork {
public:
    // prepare(i) must be safe to run on any thread at the same time as the caller's own work and
    // other steps; an exception it raises is raised again by Take(i). maxThreads (0: none) caps
    // the workers where the caller's own part of each step bounds what more of them win;
    // stepsAhead sets the steps done ahead per worker; with pool the workers are its threads.
    TOrderedWork(int count, std::function<Result(int)> prepare, int maxThreads = 0,
                 int stepsAhead = kStepsAheadPerThread, TBatchWorkers* pool = nullptr)
        : count_(count), prepare_(std::move(prepare))
    {
        int threads = count >= kMinThreadedBatch ? std::min(BatchThreads(), count) : 1;
        if (maxThreads > 0)
            threads = std::min(threads, maxThreads);
        if (threads <= 1)
            return;
        slots_.resize(size_t(count));
        ahead_ = threads * std::max(stepsAhead, 1);
        if (pool) {
            pool_ = pool;
            pool_->Start(threads, [this] { Work(); });
            return;
        }
        workers_.reserve(size_t(threads));
        for (int t = 0; t < threads; ++t)
            workers_.emplace_back([this] { Work(); });
    }
    ~TOrderedWork()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ending_ = true;
        }
        more_.notify_all();
        // A step already running ends first; those not started are never started.
        for (std::thread& t : workers_)
            t.join();
        if (pool_)
            pool_->Wait();
    }
    TOrderedWork(const TOrderedWork&) = delete;
    TOrderedWork& operator=(const TOrderedWork&) = delete;

    // Whether steps run on worker threads; otherwise Take does each on the calling thread.
    bool Threaded() const { return !workers_.empty() || pool_; }
    int Count() const { return count_; }

    // Waits at most wait for step i to be done (asking for it as Take does): whether Take(i)
    // returns without waiting. Always true when the steps run on the calling thread.
    bool WaitFor(int i, std::chrono::milliseconds wait)
    {
        if (!Threaded())
            return true;
        std::unique_lock<std::mutex> hold(lock_);
        if (taken_ < i + 1) {
            taken_ = i + 1;
            more_.notify_all();
        }
        return done_.wait_for(hold, wait, [&] { return slots_[size_t(i)].finished; });
    }

    // Step i's result, waiting for it; steps are taken once each, in order.
    Result Take(int i)
    {
        if (!Threaded())
            return prepare_(i);
        std::unique_lock<std::mutex> hold(lock_);
        taken_ = i + 1;
        more_.notify_all();
        done_.wait(hold, [&] { return slots_[size_t(i)].finished; });
        TSlot slot = std::move(slots_[size_t(i)]);
        slots_[size_t(i)] = TSlot();
        hold.unlock();
        if (slot.error)
            std::rethrow_exception(slot.error);
        return std::move(*slot.result);
    }

private:
    struct TSlot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool finished = false;
    };

    void Work()
    {
        SetOnBatchWorker();
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            more_.wait(hold, [&] { return ending_ || (next_ < count_ && next_ < taken_ + ahead_); });
            if (ending_)
                return;
            const int i = next_++;
            hold.unlock();
            TSlot slot;
            try {
                slot.result.emplace(prepare_(i));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.finished = true;
            hold.lock();
            slots_[size_t(i)] = std::move(slot);
            done_.notify_all();
        }
    }

    const int count_;
    std::function<Result(int)> prepare_;
    std::vector<std::thread> workers_;
    TBatchWorkers* pool_ = nullptr;
    std::vector<TSlot> slots_;
    std::mutex lock_;
    std::condition_variable more_, done_;
    int ahead_ = 0;
    int next_ = 0;  // the next step a worker starts
    int taken_ = 0; // steps the caller has asked for
    bool ending_ = false;
};

} // namespace glint
