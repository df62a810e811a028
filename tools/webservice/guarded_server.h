// The HTTP library's request handling behind our own listener: we accept the connections
// (with the system's usual listen backlog), serve each on a thread of its own, started as
// needed up to TransferLimits::connections, and read every request through a Connection, so
// that a request must arrive within its time and byte bounds. The library parses the requests
// and runs the handlers installed on this object as usual.
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connection.h"
#include "error_page.h"
#include "transfer_limits.h"

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(const TransferLimits& limits);
    ~GuardedServer() override;

    // Every connection speaks TLS with this certificate chain and key (PEM files).
    bool UseTls(const std::string& certFile, const std::string& keyFile, std::string& error);

    // Listens on host:port (port 0: a free one); the port, or -1 with `error`.
    int Listen(const std::string& host, int port, std::string& error);
    // Starts accepting on a thread of its own.
    void Start();
    // Stops accepting, lets the requests being read or answered finish, ends every connection
    // and joins every thread.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Accepted {
        int fd;
        Clock::time_point at;
    };

    void AcceptLoop();
    void Hand(int fd);
    void ConnectionThread();
    void Serve(const Accepted& accepted);
    void AnswerUnread(Connection& connection);

    const TransferLimits m_limits;
    SSL_CTX* m_tls = nullptr;
    int m_listenFd = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;

    std::mutex m_lock;  // guards what follows
    std::condition_variable m_wake;
    std::deque<Accepted> m_waiting;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
};

namespace webservice {

// What a client is told when the reading of its request stopped for `fault`: 408, 431 or 413;
// status 0 when there is no one left to tell (a broken connection).
ServiceError TransferError(Connection::Fault fault);

}  // namespace webservice
