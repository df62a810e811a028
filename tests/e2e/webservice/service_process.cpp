/*
 * Starts the staged webservice executable as a child process with posix_spawn, sends its stdout
 * and stderr to service.log, and blocks until the service has written a positive port number to
 * its port file, as long as the 60 passed to testutil::WaitFor allows. The destructor stops and
 * reaps the child. Running, MemoryKb, Pause and Resume all act on the saved pid. The rawhttp
 * client opens a loopback socket and drives it without blocking through poll: it writes the head
 * and then the parts it is given, and reads until the answer is complete, the peer closes or the
 * deadline passes.
 */
#include "service_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "temp_dir.h"

// Passed to posix_spawn so that the service inherits the test's environment.
extern char** environ;

ServiceProcess::ServiceProcess(const std::string& database, const std::string& folder,
                               const std::vector<std::string>& arguments) {
    // The service writes the port file once it listens; the data folder has to exist before the
    // child starts.
    const std::string portFile = folder + "/port", data = folder + "/data";
    std::filesystem::create_directories(data);
    std::vector<std::string> words = {VELKOR_STAGE_DIR "/webservice",
                                      "serve",
                                      "--db",
                                      database,
                                      "--data",
                                      data,
                                      "--port-file",
                                      portFile,
                                      "--quiet"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the buffers of `words`, so `words` must stay alive and unchanged until
    // posix_spawn has returned.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = folder + "/service.log";
    // In the child, fd 1 becomes the log, truncated on each start.
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicates fd 1 onto 2, so stderr goes to the same log as stdout.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    // posix_spawn returns an error number instead of setting errno. argv[0] is an absolute path,
    // so there is no PATH lookup.
    const int rc = posix_spawn(&m_pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) throw std::runtime_error("cannot start " + words[0]);
    const bool listening = testutil::WaitFor(
        [&] {
            std::ifstream in(portFile);
            // A missing file, or one not yet written, fails the extraction, so the wait goes on
            // until a positive number can be read.
            return (in >> m_port) && m_port > 0;
        },
        60);
    // Running() also catches a service that wrote its port and then exited. The log is put in the
    // message to show why.
    if (!listening || !Running())
        throw std::runtime_error("the service did not start: " + testutil::ReadFile(log));
}

ServiceProcess::~ServiceProcess() {
    if (m_pid <= 0) return;
    // A stopped process keeps SIGTERM pending, so SIGCONT comes first to let a paused service
    // receive it. waitpid then blocks until the child is gone.
    kill(m_pid, SIGCONT);
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
}

std::string ServiceProcess::RequestUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "//api//example//jsondata";
}

bool ServiceProcess::Running() {
    int status = 0;
    // WNOHANG returns 0 while the child runs. Once it has exited, the call reaps it, and later
    // calls return -1, so every later call also gives false.
    return waitpid(m_pid, &status, WNOHANG) == 0;
}

long ServiceProcess::MemoryKb(const char* field) const {
    // The lines look like "VmRSS:   1234 kB"; atol skips the blanks after the colon and stops at "
    // kB", which gives 1234.
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    // -1 when the field is absent or the process's status file cannot be read.
    return -1;
}

void ServiceProcess::Pause() {
    // SIGSTOP cannot be caught, so the service stops accepting until Resume.
    kill(m_pid, SIGSTOP);
}

void ServiceProcess::Resume() {
    kill(m_pid, SIGCONT);
}

namespace rawhttp {

int Connect(int port) {
    // SOCK_CLOEXEC keeps the socket out of any service spawned later.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

namespace {

// Whether `answer` holds a whole answer with a Content-Length (a kept-alive connection does
// not end after it).
bool Complete(const std::string& answer) {
    const size_t head = answer.find("\r\n\r\n");
    const size_t length = answer.find("\r\nContent-Length: ");
    if (head == std::string::npos || length == std::string::npos || length > head) return false;
    // 18 is the length of "\r\nContent-Length: ". With the blank line at offset 100 and a length
    // of 30, the answer is complete at 134 bytes. The header match is case-sensitive and must come
    // before the blank line.
    return answer.size() >= head + 4 + std::strtoul(answer.c_str() + length + 18, nullptr, 10);
}

}  // namespace

std::string Exchange(int port, const std::string& head,
                     const std::function<bool(std::string& part)>& nextPart, double seconds) {
    const int fd = Connect(port);
    if (fd < 0) return "";
    // Non-blocking, so neither send nor recv can stall past the deadline.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    std::string pending = head, answer;
    bool sending = true;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        // The 100 ms poll timeout checks the deadline at least that often, even while the socket
        // is idle.
        if (::poll(&p, 1, 100) <= 0) continue;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16384];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero means the peer closed, and any error other than EAGAIN ends the exchange;
            // EAGAIN just polls again.
            if (n <= 0 && !(n < 0 && errno == EAGAIN)) break;
            if (n > 0) answer.append(buffer, static_cast<size_t>(n));
            sending = false;  // answered: the rest is not wanted
            if (Complete(answer)) break;
            continue;
        }
        // A drained `pending` is refilled from nextPart. When nextPart returns false, `sending`
        // turns false and only reading goes on.
        if (pending.empty() && !(sending = nextPart(pending))) continue;
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would
        // kill the test.
        const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (n > 0) pending.erase(0, static_cast<size_t>(n));
        // A hard send error such as a reset stops the sending, but whatever the service already
        // wrote can still be read.
        if (n < 0 && errno != EAGAIN) sending = false;
    }
    ::close(fd);
    return answer;
}

int Status(const std::string& answer) {
    std::istringstream in(answer);
    std::string version;
    int status = 0;
    in >> version >> status;
    // Anything whose first word is not "HTTP/...", an empty answer included, gives 0.
    return version.rfind("HTTP/", 0) == 0 ? status : 0;
}

}  // namespace rawhttp
