#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glint::test {

// A named pipe at a path. A reader that opens it blocks until a writer comes: should the code
// under test still be blocked when the watch ends (a generous ceiling), the watch opens the
// writing end itself so the test goes on and fails instead of hanging.
class TFifo {
public:
    explicit TFifo(const QString& path) : path_(QFile::encodeName(path))
    {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
    }
    ~TFifo() { EndWatch(); }
    TFifo(const TFifo&) = delete;
    TFifo& operator=(const TFifo&) = delete;

    bool Made() const { return made_; }

    void StartWatch(std::chrono::seconds ceiling = std::chrono::seconds(60))
    {
        watch_ = std::thread([this, ceiling] {
            std::unique_lock<std::mutex> hold(lock_);
            if (done_.wait_for(hold, ceiling, [this] { return ended_; }))
                return;
            // Still blocked: release every reader with a writer that goes at once.
            for (int k = 0; k < 100 && !ended_; ++k) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    released_ = true;
                    ::close(fd);
                }
                done_.wait_for(hold, std::chrono::milliseconds(50), [this] { return ended_; });
            }
        });
    }
    // Ends the watch; true when a reader had to be released.
    bool EndWatch()
    {
        if (watch_.joinable()) {
            {
                const std::lock_guard<std::mutex> hold(lock_);
                ended_ = true;
            }
            done_.notify_all();
            watch_.join();
        }
        return released_;
    }
    bool IsStillFifo() const
    {
        struct stat st;
        return ::stat(path_.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    QByteArray path_;
    bool made_ = false;
    std::thread watch_;
    std::mutex lock_;
    std::condition_variable done_;
    bool ended_ = false;
    std::atomic<bool> released_{false};
};

} // namespace glint::test
