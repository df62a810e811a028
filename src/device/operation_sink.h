// What a device or firmware operation tells its front end while it runs: messages the user
// must see, the one-line status with a second line of detail, and moments to process the
// front end's own events. The window shows them in alerts and its status field; the
// command-line front end prints them.
#pragma once

#include <string>
#include <utility>

class COperationSink {
public:
    virtual ~COperationSink() = default;

    // A message the user must see before the work goes on (a modal alert in the window).
    virtual void Message(const std::string& text) = 0;

    // The one-line status ("Download:35 %") the status field shows.
    virtual void Progress(const std::string& /*text*/) {}

    // The line under the status: transfer rate and time left, the file being fetched.
    virtual void Detail(const std::string& /*text*/) {}

    // Called between steps of long work, at most every few milliseconds: the front end
    // processes its pending events. Work started from there must not touch the device.
    virtual void Pump() {}
};

namespace device {

// The end of an operation: whether it did what it was asked, and why not.
struct Outcome {
    bool ok = false;
    std::string reason;  // empty when ok

    explicit operator bool() const { return ok; }
    static Outcome Done() { return {true, std::string()}; }
    static Outcome Failed(std::string why) { return {false, std::move(why)}; }
};

}  // namespace device
