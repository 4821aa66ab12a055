#include "platform/OrderedWork.h"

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

} // namespace glint
