// The staged webservice executable run as a process of its own on an ephemeral loopback port,
// for tests that need to watch it from outside (its memory, whether it is still up) or stop
// it (SIGSTOP, so that connections pile up in its listen queue); and a raw loopback client
// that sends exactly the bytes a test means, framing included.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class ServiceProcess {
public:
    // Serves `database` with a data folder in `folder`, `arguments` added to "serve".
    ServiceProcess(const std::string& database, const std::string& folder,
                   const std::vector<std::string>& arguments = {});
    ~ServiceProcess();  // SIGTERM, then waits for the process
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int Port() const { return m_port; }
    std::string RequestUrl() const;
    bool Running();
    // A line of /proc/PID/status in kB: "VmRSS" (resident now), "VmHWM" (resident at most).
    long MemoryKb(const char* field) const;
    void Pause();
    void Resume();

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

namespace rawhttp {

// A connected loopback TCP socket (blocking), or -1.
int Connect(int port);

// Sends `head`, then the parts `nextPart` fills in (until it returns false) while watching for
// an answer: once the service answers, sending stops, as a client would. Returns everything
// the service wrote until its answer was complete, it closed the connection or `seconds`
// passed.
std::string Exchange(int port, const std::string& head,
                     const std::function<bool(std::string& part)>& nextPart, double seconds = 20);

// The status code of an answer's first line; 0 when there is none.
int Status(const std::string& answer);

}  // namespace rawhttp
