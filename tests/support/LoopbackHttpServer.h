#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for download tests: fixed replies per path, served one
// connection at a time on its own thread, stopped by the destructor.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace glint::test {

struct THttpReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool sendLength = true;  // false: the body ends when the connection closes
    int delayMs = 0;         // wait before answering (cut short when the server stops)
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Route(const std::string& path, THttpReply reply);
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    // Header lines of the last request, names in lower case.
    std::map<std::string, std::string> LastHeaders() const;
    int RequestCount() const { return requests_; }
    // Requests of one path.
    int RequestCount(const std::string& path) const;

private:
    void Run();
    void Serve(int client);
    bool Wait(int ms);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::map<std::string, THttpReply> routes_;
    std::map<std::string, std::string> lastHeaders_;
    std::map<std::string, int> pathCounts_;
    std::thread thread_;
};

} // namespace glint::test
