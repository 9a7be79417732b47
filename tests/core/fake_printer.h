#pragma once

// A network receipt printer on 127.0.0.1 for the tests. It takes jobs on any number of
// connections and, asked for its status in real time (DLE EOT n), answers with the bytes it was
// given, or stays quiet; or it takes connections and never reads from them. It serves on a
// thread of its own, so a blocking sendToPrinter can talk to it, and stops by itself after its
// lifetime (and when destroyed).

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrava::testing {

class FakeNetworkPrinter {
  public:
    enum class Mode { Reads, NeverReads };
    // Status bytes of a printer with paper in and its cover shut.
    static constexpr unsigned char kHealthy = 0x12;

    explicit FakeNetworkPrinter(Mode mode = Mode::Reads, int lifetimeMs = 30'000)
        : mode_(mode),
          deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("no socket for the fake printer");
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("the fake printer cannot listen");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeNetworkPrinter() {
        stop_ = true;
        thread_.join();
        for (int fd : clients_) ::close(fd);
        ::close(listener_);
    }
    FakeNetworkPrinter(const FakeNetworkPrinter&) = delete;
    FakeNetworkPrinter& operator=(const FakeNetworkPrinter&) = delete;

    quint16 port() const { return port_; }

    // Answers DLE EOT 2 with `offline` and DLE EOT 4 with `paper` from now on.
    void answer(unsigned char offline, unsigned char paper) {
        std::lock_guard lock(mutex_);
        answers_ = std::make_pair(offline, paper);
    }
    void stayQuiet() {
        std::lock_guard lock(mutex_);
        answers_.reset();
    }

    // Every byte received so far, connections one after another.
    QByteArray received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    int statusRequests() const { return statusRequests_; }
    int connections() const { return connections_; }

  private:
    void serve() {
        while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            if (mode_ == Mode::Reads)
                for (int fd : open_) fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) accept();
            for (std::size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) read(fds[i].fd);
        }
    }

    void accept() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        clients_.push_back(fd);
        open_.push_back(fd);
        ++connections_;
    }

    void read(int fd) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            std::erase(open_, fd);
            return;
        }
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) {
            received_.append(buffer[i]);
            // A real-time request is the last three bytes: DLE EOT n.
            const qsizetype k = received_.size();
            if (k >= 3 && received_.at(k - 3) == 0x10 && received_.at(k - 2) == 0x04) {
                ++statusRequests_;
                if (!answers_) continue;
                const char n4 = received_.at(k - 1);
                const char reply = static_cast<char>(n4 == 2   ? answers_->first
                                                     : n4 == 4 ? answers_->second
                                                               : kHealthy);
                (void)::send(fd, &reply, 1, MSG_NOSIGNAL);
            }
        }
    }

    const Mode mode_;
    const std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::vector<int> clients_;  // closed at the end, so a client never sees a close early
    std::vector<int> open_;     // still sending
    std::atomic<bool> stop_{false};
    std::atomic<int> statusRequests_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    QByteArray received_;
    std::optional<std::pair<unsigned char, unsigned char>> answers_ =
        std::make_pair(kHealthy, kHealthy);
    std::thread thread_;
};

}  // namespace kestrava::testing
