/*
 * Holds the batch thread count, marks worker threads and runs the threads of TBatchWorkers. Start
 * posts a job with n runs to claim; a thread in Serve claims one, runs it unlocked and counts it
 * ended, and Wait returns once all n have ended. Wait must come between two Starts, since the
 * second would overwrite the job and its counts.
 */
#include "platform/orderedwork.h"

#include <atomic>

namespace glint {

namespace {

std::atomic<int> setThreads{0};
thread_local bool batchWorker = false;

} // namespace

int BatchThreads()
{
    const int set = setThreads.load(std::memory_order_relaxed);
    if (set > 0)
        return set;
    // Read once: the library asks the system (a file read) on every call.
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return cores;
}

void SetBatchThreads(int threads)
{
    setThreads.store(std::max(threads, 0), std::memory_order_relaxed);
}

bool OnBatchWorker()
{
    return batchWorker;
}

void SetOnBatchWorker()
{
    batchWorker = true;
}

TBatchWorkers::~TBatchWorkers()
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void TBatchWorkers::Start(int n, std::function<void()> job)
{
    std::unique_lock<std::mutex> hold(lock_);
    job_ = std::move(job);
    unclaimed_ = n;
    running_ = n;
    hold.unlock();
    while (int(threads_.size()) < n)
        threads_.emplace_back([this] { Serve(); });
    wake_.notify_all();
}

void TBatchWorkers::Wait()
{
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return running_ == 0; });
    job_ = nullptr;
}

void TBatchWorkers::Serve()
{
    SetOnBatchWorker();
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [&] { return ending_ || unclaimed_ > 0; });
        if (ending_)
            return;
        --unclaimed_;
        // A reference is enough outside the lock: Wait clears job_ only once running_ is 0, which
        // is after this run has ended.
        const std::function<void()>& job = job_;
        hold.unlock();
        job();
        hold.lock();
        if (--running_ == 0)
            done_.notify_all();
    }
}

} // namespace glint
