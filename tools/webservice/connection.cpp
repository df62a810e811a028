/*
 * Wraps one accepted socket for an HTTP library, with optional TLS set up by StartTls before any
 * request. Reads go through an internal buffer filled by Fill and Receive. read caps each request
 * at the head limit until the blank line that ends the head, then at a body allowance counted from
 * that point. Waits poll in short slices against a deadline and, where allowed, the shared
 * stopping flag. For each request the caller uses WaitForRequest, then BeginRequest to reset the
 * counters, then read and write. The destructor ends TLS, drains unread input when asked and
 * closes the socket.
 */
#include "connection.h"

#include <netdb.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = Connection::Clock;

// Waits are cut into slices so that a stopping service is noticed.
constexpr auto kSlice = std::chrono::milliseconds(100);
// How long the rest of a request that was not read is taken and dropped before closing.
constexpr auto kLinger = std::chrono::milliseconds(1000);

// Thread-local, so each worker thread sees only the connection it is serving; ServingScope sets it
// and clears it.
thread_local Connection* t_serving = nullptr;

bool WouldBlock() {
    // EINTR is grouped with the would-block codes, so an interrupted call is waited on and retried
    // rather than failed.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void Address(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* a = reinterpret_cast<sockaddr*>(&address);
    char host[NI_MAXHOST], service[NI_MAXSERV];
    ip.clear();
    port = -1;
    // On any failure ip stays empty and port stays -1.
    if ((peer ? getpeername(fd, a, &length) : getsockname(fd, a, &length)) != 0 ||
        getnameinfo(a, length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

}  // namespace

Connection::Connection(int fd, const TransferLimits& limits, const std::atomic<bool>& stopping)
    : m_fd(fd), m_limits(limits), m_stopping(stopping) {}

Connection::~Connection() {
    if (m_ssl) {
        // close_notify is sent only when the handshake has finished and the link is not broken.
        if (m_fault != Fault::Broken && SSL_is_init_finished(m_ssl)) SSL_shutdown(m_ssl);
        SSL_free(m_ssl);  // the socket stays open: SSL_set_fd does not hand it over
    }
    // Drains only when the answer closes the connection and the link is still usable.
    if (m_closeAfterAnswer && m_fault != Fault::TimedOut && m_fault != Fault::Broken) Drain();
    ::close(m_fd);
}

bool Connection::StartTls(SSL_CTX* context, Clock::time_point deadline) {
    m_ssl = SSL_new(context);
    if (!m_ssl || SSL_set_fd(m_ssl, m_fd) != 1) {
        m_fault = Fault::Broken;
        return false;
    }
    // Partial writes let SSL_write return after part of a large buffer, and write's loop continues
    // from there; the moving-buffer mode allows a retry after WANT to pass a different pointer.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_accept(m_ssl);
        if (rc == 1) return true;
        const int error = SSL_get_error(m_ssl, rc);
        const short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                             : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                             : 0;
        // Any error other than WANT_READ or WANT_WRITE ends the handshake, as do the deadline and
        // a stopping service.
        if (!events || !WaitFor(events, deadline, true)) {
            m_fault = Fault::Broken;
            return false;
        }
    }
}

bool Connection::WaitForRequest(Clock::time_point until) {
    // Bytes already buffered here, or decrypted and held inside OpenSSL, do not show in a poll on
    // the socket, so they are checked first.
    if (m_begin < m_end || (m_ssl && SSL_pending(m_ssl) > 0)) return true;
    if (m_eof || m_fault != Fault::None) return false;
    return WaitFor(POLLIN, until, true);
}

void Connection::BeginRequest(Clock::time_point deadline) {
    m_deadline = deadline;
    // The buffer positions are kept, so bytes of a pipelined next request that were already
    // received stay available for it.
    m_read = m_headEnd = m_written = 0;
    m_headMatch = 0;
    m_fault = Fault::None;
}

Connection* Connection::Serving() {
    return t_serving;
}

Connection::ServingScope::ServingScope(Connection& connection) {
    t_serving = &connection;
}

Connection::ServingScope::~ServingScope() {
    t_serving = nullptr;
}

bool Connection::is_readable() const {
    if (m_begin < m_end || (m_ssl && SSL_pending(m_ssl) > 0)) return true;
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

bool Connection::is_writable() const {
    pollfd p{m_fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0;
}

ssize_t Connection::read(char* ptr, size_t size) {
    if (m_fault != Fault::None) return -1;
    // End of stream returns 0, and a fault returns -1.
    if (m_begin == m_end && !Fill()) return m_fault == Fault::None ? 0 : -1;
    const size_t allowance = Allowance();
    if (allowance == 0) {
        // Which fault is set depends on whether the head's end has been seen, so the limit that
        // was hit is the one reported.
        m_fault = m_headEnd ? Fault::TooLarge : Fault::HeadTooLarge;
        return -1;
    }
    const size_t n = std::min({size, m_end - m_begin, allowance});
    std::memcpy(ptr, m_buffer + m_begin, n);
    // Runs before m_read grows, because NoteHeadEnd measures the head's end from m_read.
    if (!m_headEnd) NoteHeadEnd(m_buffer + m_begin, n);
    m_begin += n;
    m_read += n;
    return static_cast<ssize_t>(n);
}

ssize_t Connection::write(const char* ptr, size_t size) {
    size_t done = 0;
    while (done < size) {
        // SSL_write takes an int length, so the data is sent in parts of at most INT_MAX bytes.
        const size_t part = std::min(size - done, static_cast<size_t>(INT_MAX));
        short want = POLLOUT;
        ssize_t n;
        if (m_ssl) {
            ERR_clear_error();
            n = SSL_write(m_ssl, ptr + done, static_cast<int>(part));
            const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, static_cast<int>(n));
            // Under TLS a write may need incoming data first, so the wait turns to POLLIN.
            if (error == SSL_ERROR_WANT_READ) want = POLLIN;
            if (n <= 0 && error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return -1;
        } else {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
            n = ::send(m_fd, ptr + done, part, MSG_NOSIGNAL);
            if (n < 0 && !WouldBlock()) return -1;
        }
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (!WaitFor(want, Clock::now() + m_limits.writeTime, false)) {
            return -1;
        }
    }
    // Counts only complete writes; a failure returns -1 and adds nothing.
    m_written += size;
    return static_cast<ssize_t>(size);
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
    Address(m_fd, true, ip, port);
}

void Connection::get_local_ip_and_port(std::string& ip, int& port) const {
    Address(m_fd, false, ip, port);
}

// Refills the buffer; false at the end of the stream or on a fault (m_fault says which).
bool Connection::Fill() {
    // Called only once the buffer is used up, so starting again at 0 loses nothing.
    m_begin = m_end = 0;
    for (;;) {
        int want = 0;
        const ssize_t n = Receive(m_buffer, sizeof m_buffer, want);
        if (n > 0) {
            m_end = static_cast<size_t>(n);
            return true;
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        // Before its first byte a request may be given up for a stopping service.
        if (!want || !WaitFor(static_cast<short>(want), m_deadline, m_read == 0)) {
            // A wait that fails after the deadline counts as timed out; no events to wait for, or
            // a wait ended by stop or by a poll error, counts as broken.
            m_fault = want && Clock::now() >= m_deadline ? Fault::TimedOut : Fault::Broken;
            return false;
        }
    }
}

// One receive: bytes, 0 at the end of the stream, or -1 with the poll events to wait for in
// `wantEvents` (0 when the connection failed).
ssize_t Connection::Receive(char* to, size_t size, int& wantEvents) {
    wantEvents = 0;
    if (!m_ssl) {
        const ssize_t n = ::recv(m_fd, to, size, 0);
        if (n < 0 && WouldBlock()) wantEvents = POLLIN;
        return n;
    }
    ERR_clear_error();
    const int n =
        SSL_read(m_ssl, to, static_cast<int>(std::min(size, static_cast<size_t>(INT_MAX))));
    if (n > 0) return n;
    switch (SSL_get_error(m_ssl, n)) {
        // A TLS close_notify is a clean end of stream.
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        case SSL_ERROR_WANT_READ:
            wantEvents = POLLIN;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            wantEvents = POLLOUT;
            return -1;
        default:
            return -1;
    }
}

// Waits for `events` until `until` (and, when `stopEnds`, until the service stops).
bool Connection::WaitFor(short events, Clock::time_point until, bool stopEnds) const {
    for (;;) {
        if (stopEnds && m_stopping) return false;
        const auto now = Clock::now();
        if (now >= until) return false;
        // Rounding up keeps a sub-millisecond remainder from becoming a zero timeout that would
        // spin; with 250 ms left, the waits are 100, 100 and 50 ms.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            std::min<Clock::duration>(until - now, kSlice));
        pollfd p{m_fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(wait.count()));
        // Any reported event counts, including error or hang-up, and the next read or write then
        // shows the failure.
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
    }
}

// Bytes the library may still read of this request: up to the head limit until the blank line
// that ends the head, then the raw room of a body at its limit (chunk lines and compression
// add to the decoded size, which the body reader counts).
size_t Connection::Allowance() const {
    // Example: with headBytes 8192, a head ending at byte 300 and bodyBytes 1000, the cap becomes
    // 2300 bytes in all, and read faults once 2300 bytes have been read.
    const size_t cap = m_headEnd ? m_headEnd + 2 * m_limits.bodyBytes : m_limits.headBytes;
    return cap > m_read ? cap - m_read : 0;
}

void Connection::NoteHeadEnd(const char* data, size_t size) {
    static const char kEnd[] = "\r\n\r\n";
    for (size_t i = 0; i < size; ++i) {
        // A mismatching '\r' restarts the match at 1, not at 0. m_headMatch persists across calls,
        // so a blank line split between two reads is still found.
        m_headMatch = data[i] == kEnd[m_headMatch] ? m_headMatch + 1 : (data[i] == '\r' ? 1 : 0);
        if (m_headMatch == 4) {
            // m_headEnd is the offset just past the blank line, counted from the start of the
            // request.
            m_headEnd = m_read + i + 1;
            return;
        }
    }
}

void Connection::Drain() {
    ::shutdown(m_fd, SHUT_WR);
    // Shutting the write side marks the answer's end for the peer. Reading and dropping the rest
    // for up to kLinger keeps the close from resetting a connection that still has unread input,
    // which could discard the answer.
    const auto until = Clock::now() + kLinger;
    char sink[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, sink, sizeof sink, 0);
        // Plain recv is used even with TLS, since the bytes only need to be consumed.
        if (n == 0 || (n < 0 && !WouldBlock())) return;
        if (n < 0 && !WaitFor(POLLIN, until, false)) return;
        if (Clock::now() >= until) return;
    }
}
