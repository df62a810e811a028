#include "guarded_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "connection.h"
#include "error_page.h"

namespace {

constexpr int kAcceptSliceMs = 100;  // how soon the accept loop notices Stop

const char* ReasonPhrase(int status) {
    switch (status) {
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Error";
    }
}

}  // namespace

ServiceError webservice::TransferError(Connection::Fault fault) {
    switch (fault) {
        case Connection::Fault::TimedOut:
            return {408, "Request too slow",
                    "The request did not arrive in time; the connection was closed."};
        case Connection::Fault::HeadTooLarge:
            return {431, "Request head too large",
                    "The request line and headers are larger than this service accepts."};
        case Connection::Fault::TooLarge:
            return {413, "Request too large", "The request is larger than this service accepts."};
        default:
            return {0, "", ""};
    }
}

GuardedServer::GuardedServer(const TransferLimits& limits) : m_limits(limits) {
    // What the library announces in its Keep-Alive header; the connection loop below has no
    // limit on the number of requests.
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits.idleTime).count());
    set_keep_alive_max_count(100000);
    // TLS writes go through OpenSSL's own socket writes, which raise SIGPIPE at a client that
    // has gone away; a failed write is handled where it happens.
    std::signal(SIGPIPE, SIG_IGN);
}

GuardedServer::~GuardedServer() {
    Stop();
    if (m_tls) SSL_CTX_free(m_tls);
}

bool GuardedServer::UseTls(const std::string& certFile, const std::string& keyFile,
                           std::string& error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const bool ok = context && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
                    SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) == 1 &&
                    SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
                    SSL_CTX_check_private_key(context) == 1;
    if (!ok) {
        error = "cannot load the certificate " + certFile + " or key " + keyFile;
        SSL_CTX_free(context);
        return false;
    }
    // A client that closes without TLS's close notice has still ended its stream.
    SSL_CTX_set_options(
        context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (m_tls) SSL_CTX_free(m_tls);
    m_tls = context;
    return true;
}

int GuardedServer::Listen(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string where = host + ":" + std::to_string(port);
    if (const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(),
                                   std::to_string(port).c_str(), &hints, &found)) {
        error = "cannot listen on " + where + ": " + gai_strerror(rc);
        return -1;
    }
    int lastError = 0;
    for (const addrinfo* a = found; a && m_listenFd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The system's usual backlog: clients connecting all at once wait in it, not reset.
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            m_listenFd = fd;
        } else {
            lastError = errno;
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (m_listenFd < 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        error = "cannot listen on " + where + ": " + std::strerror(lastError ? lastError : errno);
        return -1;
    }
    // The library reads this to tell whether the server is shutting down.
    svr_sock_ = m_listenFd;
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

void GuardedServer::Start() {
    m_stopping = false;
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

void GuardedServer::Stop() {
    m_stopping = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    {
        std::lock_guard<std::mutex> lock(m_lock);  // no thread may miss the wake-up
    }
    m_wake.notify_all();
    // No thread is added once the acceptor has ended.
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    svr_sock_ = INVALID_SOCKET;
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

void GuardedServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, kAcceptSliceMs) <= 0) continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory: the client waits in the backlog meanwhile.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptSliceMs));
            continue;
        }
        const int on = 1;  // headers and body go out as separate writes
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Hand(fd);
    }
}

// Queues the connection for a free thread, starting one when none is idle and the limit
// allows; otherwise it waits for the first thread that finishes its connection.
void GuardedServer::Hand(int fd) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_waiting.push_back({fd, Clock::now()});
    if (m_waiting.size() > m_idle &&
        m_threads.size() < static_cast<size_t>(std::max(1, m_limits.connections)))
        m_threads.emplace_back([this] { ConnectionThread(); });
    else
        m_wake.notify_one();
}

void GuardedServer::ConnectionThread() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return !m_waiting.empty() || m_stopping; });
        --m_idle;
        if (m_waiting.empty()) return;  // stopping, and every accepted client was served
        const Accepted next = m_waiting.front();
        m_waiting.pop_front();
        lock.unlock();
        Serve(next);
        lock.lock();
    }
}

// One connection's requests, one after the other, until the client or the service ends it. A
// request must be in within the request time, counted for the first one from the moment the
// connection was accepted (so a client that connects and sends nothing is let go as well).
void GuardedServer::Serve(const Accepted& accepted) {
    Connection connection(accepted.fd, m_limits, m_stopping);
    if (m_tls && !connection.StartTls(m_tls, accepted.at + m_limits.requestTime)) return;
    const Connection::ServingScope serving(connection);
    Clock::time_point deadline = accepted.at + m_limits.requestTime;
    for (;;) {
        connection.BeginRequest(deadline);
        bool clientCloses = false;
        const bool ok =
            process_request(connection, m_stopping, clientCloses, [](httplib::Request&) {});
        if (!ok) AnswerUnread(connection);
        if (!ok || clientCloses || m_stopping || connection.ClosingAfterAnswer() ||
            connection.ReadFault() != Connection::Fault::None)
            return;
        if (!connection.WaitForRequest(Clock::now() + m_limits.idleTime)) return;
        deadline = Clock::now() + m_limits.requestTime;
    }
}

// A request cut off in its first line gets no answer from the library; the client is told why.
void GuardedServer::AnswerUnread(Connection& connection) {
    const ServiceError error = webservice::TransferError(connection.ReadFault());
    if (connection.Answered() || error.status == 0) return;
    const std::string page = webservice::ErrorPage(error);
    const std::string answer = "HTTP/1.1 " + std::to_string(error.status) + " " +
                               ReasonPhrase(error.status) +
                               "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
    connection.write(answer.data(), answer.size());
}
