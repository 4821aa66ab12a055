/*
 * Answers each connection with one canned reply from a background thread that runs Run, which
 * hands clients one by one to Serve. Serve reads the request head, records it, looks its path up
 * in the routes, sends the reply and lets the connection end. The test's thread sets routes and
 * reads the records while this goes on, so the maps they share are touched only under mutex_,
 * while the stop flag and the total count are atomic.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace glint::test {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// Strips spaces and tabs at both ends: " a b\t" has its first kept character at 1 and its last at
// 3, which gives the 3 characters "a b". Text of blanks only gives an empty string.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. With MSG_NOSIGNAL a client that has
        // hung up gives an error here instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        sent += size_t(n);
    }
    return true;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("test server: socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so test programs running side by side don't
    // collide; getsockname then reads the choice back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listener_);
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    // Started last: the thread uses the listener, which must be listening by then.
    thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The flag must be set before the join, or Run would never end. The listener is closed only
    // after it, since Run polls it until then.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void LoopbackHttpServer::Route(const std::string& path, THttpReply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::map<std::string, std::string> LoopbackHttpServer::LastHeaders() const {
    std::lock_guard lock(mutex_);
    return lastHeaders_;
}

int LoopbackHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = pathCounts_.find(path);
    return it == pathCounts_.end() ? 0 : it->second;
}

// Sleeps in steps of 10 ms so that a long delay doesn't hold up the destructor. False means the
// server is stopping.
bool LoopbackHttpServer::Wait(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stop_;
}

void LoopbackHttpServer::Run() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms limit brings the loop back to the stop flag when no client comes.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Serve(client);
        ::close(client);
    }
}

void LoopbackHttpServer::Serve(int client) {
    // Read the request head, bounded in size and time (a ceiling for a client that never sends).
    std::string head;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (stop_ || std::chrono::steady_clock::now() > deadline) return;
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) return;
        head.append(buf, size_t(n));
    }
    // Counted once a head is in and before the reply goes out, so a client holding its answer is
    // already counted. Connections that close or time out earlier don't count.
    ++requests_;
    std::string path;
    std::map<std::string, std::string> headers;
    size_t lineStart = 0;
    for (bool first = true;; first = false) {
        const size_t lineEnd = head.find("\r\n", lineStart);
        // An empty line ends the head.
        if (lineEnd == std::string::npos || lineEnd == lineStart) break;
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            const size_t a = line.find(' ');
            const size_t b = line.find(' ', a + 1);
            // "GET /a.zip HTTP/1.1" has its spaces at 3 and 10, so the path is the 6 characters
            // from 4, "/a.zip". A line without two spaces leaves the path empty.
            if (a != std::string::npos && b != std::string::npos) path = line.substr(a + 1, b - a - 1);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    THttpReply reply;
    {
        std::lock_guard lock(mutex_);
        lastHeaders_ = headers;
        ++pathCounts_[path];
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            // Copied, so that the delay and the sending run without the lock and Route may replace
            // the entry meanwhile.
            reply = it->second;
        } else {
            reply.status = 404;
            reply.reason = "Not Found";
            reply.body = "no such path";
        }
    }
    if (reply.delayMs > 0 && !Wait(reply.delayMs)) return;
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    if (reply.sendLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!SendAll(client, out)) return;
    SendAll(client, reply.body);
    ::shutdown(client, SHUT_WR);
}

} // namespace glint::test
