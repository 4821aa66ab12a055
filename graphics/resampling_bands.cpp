// Row bands of a resize spread over the shared thread pool.
#include "graphics/resampling_private.h"

#include <QThreadPool>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace glint::resample_detail {

std::atomic<int> RowBandOverride{0};

namespace {

// What the caller and the pooled helpers share. A helper that starts after every band was taken
// finds nothing to do; it holds its own reference, so the state outlives the caller's call.
struct TBandJob {
    int Rows = 0, Bands = 0;
    const std::function<void(int, int)>* Band = nullptr; // valid until every band has ended
    std::atomic<int> Next{0};
    std::mutex Lock;
    std::condition_variable Ended;
    int Done = 0;
    std::exception_ptr Error;

    // Takes bands until none is left.
    void Work() {
        for (int b = Next.fetch_add(1); b < Bands; b = Next.fetch_add(1)) {
            std::exception_ptr error;
            try {
                (*Band)(int(int64_t(Rows) * b / Bands), int(int64_t(Rows) * (b + 1) / Bands));
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> hold(Lock);
            if (error && !Error) Error = error;
            if (++Done == Bands) Ended.notify_all();
        }
    }
};

} // namespace

void RunRowBands(int rows, int bands, const std::function<void(int, int)>& band) {
    auto job = std::make_shared<TBandJob>();
    job->Rows = rows;
    job->Bands = bands;
    job->Band = &band;
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int b = 1; b < bands; ++b)
        if (!pool->tryStart([job] { job->Work(); })) break; // no idle thread: the caller does the rest
    job->Work();
    std::unique_lock<std::mutex> hold(job->Lock);
    job->Ended.wait(hold, [&] { return job->Done == job->Bands; });
    if (job->Error) std::rethrow_exception(job->Error);
}

} // namespace glint::resample_detail
