// One accepted client connection (plain or TLS) as the HTTP library reads and writes it, with
// the service's bounds applied underneath: each request must arrive by its deadline and within
// its byte allowance, however the client frames it, and no wait outlasts the deadline.
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>

#include "transfer_limits.h"

class Connection : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // Why the reading of the current request stopped early.
    enum class Fault {
        None,
        TimedOut,      // not in by its deadline
        HeadTooLarge,  // request line and headers over TransferLimits::headBytes
        TooLarge,      // raw bytes over the allowance of a body at its limit
        Broken,        // the socket or TLS layer failed
    };

    // Takes the socket `fd` (non-blocking). `stopping` going true ends the waits for a request
    // that has not begun.
    Connection(int fd, const TransferLimits& limits, const std::atomic<bool>& stopping);
    // Ends the connection: TLS close notify, then FIN. After a request that was not read whole,
    // what the client still sends is read and dropped for a moment first, so that the client
    // reads the answer rather than a reset.
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The TLS handshake, finished by `deadline`.
    bool StartTls(SSL_CTX* context, Clock::time_point deadline);

    // True when bytes of a next request arrive (or wait in the buffer) before `until`.
    bool WaitForRequest(Clock::time_point until);

    // Starts a request: it must be read whole by `deadline`.
    void BeginRequest(Clock::time_point deadline);

    Fault ReadFault() const { return m_fault; }
    // Whether any of an answer to the current request has been written.
    bool Answered() const { return m_written > 0; }

    // The connection ends after the current answer (its request was not read whole).
    void CloseAfterAnswer() { m_closeAfterAnswer = true; }
    bool ClosingAfterAnswer() const { return m_closeAfterAnswer; }

    // The connection served on the calling thread (set by ServingScope); null elsewhere.
    static Connection* Serving();
    class ServingScope {
    public:
        explicit ServingScope(Connection& connection);
        ~ServingScope();
        ServingScope(const ServingScope&) = delete;
        ServingScope& operator=(const ServingScope&) = delete;
    };

    // httplib::Stream
    using httplib::Stream::write;
    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_fd; }

private:
    bool Fill();
    ssize_t Receive(char* to, size_t size, int& wantEvents);
    bool WaitFor(short events, Clock::time_point until, bool stopEnds) const;
    size_t Allowance() const;
    void NoteHeadEnd(const char* data, size_t size);
    void Drain();

    int m_fd;
    SSL* m_ssl = nullptr;
    const TransferLimits m_limits;
    const std::atomic<bool>& m_stopping;

    char m_buffer[16384];
    size_t m_begin = 0, m_end = 0;  // unread bytes of m_buffer
    bool m_eof = false;

    // The current request.
    Clock::time_point m_deadline;
    size_t m_read = 0;     // bytes handed to the library
    size_t m_headEnd = 0;  // m_read where the head ended; 0 while it goes on
    int m_headMatch = 0;   // characters of "\r\n\r\n" matched so far
    size_t m_written = 0;
    Fault m_fault = Fault::None;
    bool m_closeAfterAnswer = false;
};
