#pragma once
// An X server with a window manager for the rows that time what a user sees: Xvfb on a display
// it picks itself (-displayfd, so that benchmarks run side by side never race for a number) with
// openbox on it (xmessage and xprop of x11-utils see it ready), both ended with the object. A
// DISPLAY already given is used as it is.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace glint::bench {

class TXServer {
public:
    TXServer()
    {
        if (const char* given = std::getenv("DISPLAY"); given && *given) {
            display_ = QString::fromLocal8Bit(given);
            return;
        }
        int pipe[2];
        if (::pipe(pipe) != 0) {
            error = QStringLiteral("no pipe for Xvfb");
            return;
        }
        const std::string fd = std::to_string(pipe[1]);
        server_ = Start({"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"},
                        pipe[0]);
        ::close(pipe[1]);
        std::string number;
        char c = 0;
        while (server_ > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (server_ <= 0 || number.empty()) {
            error = QStringLiteral("Xvfb did not start (xvfb)");
            return;
        }
        display_ = QStringLiteral(":") + QString::fromStdString(number);
        ::setenv("DISPLAY", display_.toLocal8Bit().constData(), 1);
        StartManager();
    }
    ~TXServer()
    {
        for (pid_t pid : {manager_, server_})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        if (server_ > 0)
            ::unsetenv("DISPLAY");
    }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // Ends the openbox of this object and starts it again (a client it lost track of goes with
    // it); false when the display was given, so that its manager is not this object's.
    bool RestartManager()
    {
        if (manager_ <= 0)
            return false;
        ::kill(manager_, SIGTERM);
        // One that hangs on its way out is not waited for long.
        bool ended = false;
        for (int i = 0; i < 400 && !(ended = ::waitpid(manager_, nullptr, WNOHANG) == manager_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!ended) {
            ::kill(manager_, SIGKILL);
            ::waitpid(manager_, nullptr, 0);
        }
        manager_ = -1;
        // What it left on the root would pass for the new one's.
        for (const char* property : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"}) {
            const std::string command = "xprop -display " + display_.toStdString() + " -root -remove " + property;
            if (std::system(command.c_str()) != 0)
                break;
        }
        StartManager();
        return error.isEmpty();
    }

    // Whether openbox is this object's (no display was given).
    bool OwnsManager() const { return manager_ > 0; }

    // ":N"; empty when the server did not start (error says why).
    QString Display() const { return error.isEmpty() ? display_ : QString(); }
    QString error;

private:
    void StartManager()
    {
        manager_ = Start({"openbox", "--sm-disable"}, -1);
        if (manager_ <= 0) {
            error = QStringLiteral("openbox did not start (openbox)");
            return;
        }
        // Windows mapped before the manager runs are not managed: wait until it holds the screen.
        for (int i = 0; i < 100 && !ManagerRuns(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // It holds it before it manages windows: a program's window mapped in between was left
        // unframed and never painted. Once a window mapped for the purpose is listed as its
        // client, it manages them; the list is empty again before the rows start.
        const pid_t probe = Start({"xmessage", "-name", "glint-probe", "probe"}, -1);
        for (int i = 0; i < 200 && probe > 0 && !ManagerListsAClient(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (probe > 0) {
            ::kill(probe, SIGTERM);
            ::waitpid(probe, nullptr, 0);
        }
        for (int i = 0; i < 200 && ManagerListsAClient(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The program with its arguments, its output to /dev/null, without the descriptor close.
    static pid_t Start(std::initializer_list<const char*> argv, int close)
    {
        std::vector<char*> args;
        for (const char* a : argv)
            args.push_back(const_cast<char*>(a));
        args.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (close >= 0)
                ::close(close);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execvp(args[0], args.data());
            _exit(127);
        }
        return pid;
    }
    // Whether openbox has set its check window on the root window.
    bool ManagerRuns() const
    {
        const std::string command = "xprop -display " + display_.toStdString() +
                                    " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
        return std::system(command.c_str()) == 0;
    }

    // Whether the manager lists a window as its client.
    bool ManagerListsAClient() const
    {
        const std::string command = "xprop -display " + display_.toStdString() +
                                    " -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'window id # 0x'";
        return std::system(command.c_str()) == 0;
    }

    QString display_;
    pid_t server_ = -1, manager_ = -1;
};

} // namespace glint::bench
