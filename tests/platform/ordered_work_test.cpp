// How far the workers of a TOrderedWork run ahead of the steps taken: up to the steps ahead per
// worker times the workers, and never further, whatever the steps ahead asked for; and kept
// workers (TBatchWorkers) serving one batch after another.
#include "platform/orderedwork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace glint {
namespace {

class TBatchThreads {
public:
    explicit TBatchThreads(int n) { SetBatchThreads(n); }
    ~TBatchThreads() { SetBatchThreads(0); }
};

TEST(OrderedWork, WorkersRunAheadByTheStepsAskedFor)
{
    // (workers, steps ahead per worker; 0 reads as 1), steps in all.
    const struct {
        int threads, stepsAhead, count;
    } cases[] = {
        {2, kStepsAheadPerThread, 40},
        {4, 16, 200},
        {3, 0, 20},
        {4, 16, 30}, // fewer steps than the reach
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " workers, " << c.stepsAhead << " ahead");
        const TBatchThreads threads(c.threads);
        const int reach = c.threads * std::max(c.stepsAhead, 1);
        std::atomic<int> started{0}, taken{0}, beyond{0};
        TOrderedWork<int> work(
            c.count,
            [&](int i) {
                // The caller counts a step as taken before it asks for it.
                if (i >= taken.load() + reach)
                    beyond.fetch_add(1);
                started.fetch_add(1);
                return i * 3;
            },
            0, c.stepsAhead);
        ASSERT_TRUE(work.Threaded());
        // Before anything is taken the workers fill their reach (the ceiling only ends a hang).
        const int first = std::min(reach, c.count);
        const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (started.load() < first && std::chrono::steady_clock::now() < ceiling)
            std::this_thread::yield();
        EXPECT_EQ(started.load(), first);
        for (int i = 0; i < c.count; ++i) {
            taken.store(i + 1);
            EXPECT_EQ(work.Take(i), i * 3);
        }
        EXPECT_EQ(started.load(), c.count);
        EXPECT_EQ(beyond.load(), 0);
    }
}

TEST(OrderedWork, KeptWorkersServeOneBatchAfterAnother)
{
    const TBatchThreads threads(4);
    TBatchWorkers pool;
    std::mutex lock;
    std::set<std::thread::id> seen;
    // Batches of (steps, most workers): a smaller batch takes fewer of the kept threads, a
    // batch too small for threads runs on the caller.
    const struct {
        int count, maxThreads;
        bool threaded;
    } batches[] = {{50, 4, true}, {30, 2, true}, {3, 4, false}, {60, 4, true}};
    for (const auto& b : batches) {
        SCOPED_TRACE(testing::Message() << b.count << " steps on at most " << b.maxThreads);
        TOrderedWork<int> work(
            b.count,
            [&](int i) {
                const std::lock_guard<std::mutex> hold(lock);
                seen.insert(std::this_thread::get_id());
                return i + 1000;
            },
            b.maxThreads, kStepsAheadPerThread, &pool);
        EXPECT_EQ(work.Threaded(), b.threaded);
        for (int i = 0; i < b.count; ++i)
            EXPECT_EQ(work.Take(i), i + 1000);
    }
    // Every step ran on the four kept threads, or on this one for the small batch.
    EXPECT_EQ(pool.Threads(), 4);
    EXPECT_LE(seen.size(), size_t(5));
    EXPECT_TRUE(seen.count(std::this_thread::get_id()));
}

TEST(OrderedWork, KeptWorkersEndABatchLeftEarly)
{
    // The caller takes a few steps and goes (a stopped scan): the batch's steps end, and the
    // kept threads serve the next batch in full.
    const TBatchThreads threads(3);
    TBatchWorkers pool;
    std::atomic<int> ran{0};
    {
        TOrderedWork<int> work(200, [&](int i) { ran.fetch_add(1); return i; }, 0, kStepsAheadPerThread, &pool);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(work.Take(i), i);
    }
    EXPECT_LE(ran.load(), 5 + 3 * kStepsAheadPerThread);
    TOrderedWork<int> next(40, [](int i) { return -i; }, 0, kStepsAheadPerThread, &pool);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(next.Take(i), -i);
}

TEST(OrderedWork, WaitForAsksForTheStepAndSaysWhetherItIsDone)
{
    // One step ahead per worker: step 5 lies beyond the workers' reach until it is asked for.
    const TBatchThreads threads(2);
    std::mutex hold;
    std::unique_lock<std::mutex> blocked(hold);
    TOrderedWork<int> work(
        20,
        [&](int i) {
            if (i == 7) {
                // Ends once the test lets go of hold.
                const std::lock_guard<std::mutex> wait(hold);
            }
            return i * 5;
        },
        0, 1);
    ASSERT_TRUE(work.Threaded());
    // The ceilings only end a hang.
    EXPECT_TRUE(work.WaitFor(5, std::chrono::seconds(60)));
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(work.Take(i), i * 5);
    // A step that cannot end is not done however often it is waited for.
    EXPECT_FALSE(work.WaitFor(7, std::chrono::milliseconds(20)));
    EXPECT_FALSE(work.WaitFor(7, std::chrono::milliseconds(20)));
    blocked.unlock();
    EXPECT_TRUE(work.WaitFor(7, std::chrono::seconds(60)));
    for (int i = 6; i < 20; ++i)
        EXPECT_EQ(work.Take(i), i * 5);
}

} // namespace
} // namespace glint
