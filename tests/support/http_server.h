#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace kiso::test {

// An HTTP server on 127.0.0.1 for one test, taking one connection at a time: it reads the
// request head and answers every request with the same bytes, or, stalled, never answers and
// holds the connection until the server goes.
class THttpTestServer {
  public:
    explicit THttpTestServer(std::string response, bool stall = false)
        : response_(std::move(response)), stall_(stall) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, Address(address), length) != 0 ||
            listen(listener_, 8) != 0 || getsockname(listener_, Address(address), &length) != 0)
            throw std::runtime_error("test server: cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~THttpTestServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

    THttpTestServer(const THttpTestServer&) = delete;
    THttpTestServer& operator=(const THttpTestServer&) = delete;

    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Port() const { return port_; }
    int Connections() const { return connections_; }

    // A port on 127.0.0.1 where nothing listens: connecting is refused.
    static int ClosedPort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, Address(address), length);
        getsockname(fd, Address(address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

  private:
    static sockaddr* Address(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

    void Serve() {
        while (!stop_) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            ++connections_;
            ReadHead(connection);
            if (stall_) {
                // Until the client hangs up or the server goes.
                char scratch[256];
                while (!stop_) {
                    if (Wait(connection, 50) && read(connection, scratch, sizeof scratch) <= 0)
                        break;
                }
            } else {
                for (size_t sent = 0; sent < response_.size();) {
                    const ssize_t n =
                        write(connection, response_.data() + sent, response_.size() - sent);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
            }
            close(connection);
        }
    }

    // Up to the blank line that ends the request head.
    void ReadHead(int connection) {
        std::string head;
        char c;
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos && Wait(connection, 2000) &&
               read(connection, &c, 1) == 1)
            head += c;
    }

    // Whether the connection has something to read within `ms`.
    static bool Wait(int connection, int ms) {
        pollfd entry{connection, POLLIN, 0};
        return poll(&entry, 1, ms) > 0;
    }

    std::string response_;
    bool stall_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// A complete response with the body and its length.
inline std::string HttpResponse(const std::string& body, const std::string& head = "200 OK") {
    return "HTTP/1.1 " + head + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace kiso::test
