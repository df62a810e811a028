// velkor info: connect, print the hardware information, disconnect.
#include <cstdio>

#include "cli/commands.h"
#include "cli/console_sink.h"
#include "cli/device_session.h"
#include "device/j2534_status.h"
#include "platform/json_text.h"

namespace cli {
namespace {

// Writes the same four values either as one JSON object, each value passed through JsonQuote, or
// as aligned labelled lines. In both forms the device identifier is the MAC text info.mac, and the
// JSON member is named device_id.
void PrintInfo(const std::string& name, const device::HwInfo& info, bool json) {
    if (json) {
        std::printf("{\"device\":%s,\"version\":%s,\"mcu\":%s,\"device_id\":%s}\n",
                    platform::JsonQuote(name).c_str(), platform::JsonQuote(info.version).c_str(),
                    platform::JsonQuote(info.mcu).c_str(), platform::JsonQuote(info.mac).c_str());
        return;
    }
    std::printf("device:    %s\nversion:   %s\nmcu:       %s\ndevice id: %s\n", name.c_str(),
                info.version.c_str(), info.mcu.c_str(), info.mac.c_str());
}

}  // namespace

// The steps run in order: check the words, connect, read the hardware information, check that it
// parsed, print. Each failure returns through Fail while the session is still in scope, so the
// session's destructor closes the device after the message is written.
int RunInfo(const Args& args) {
    if (!args.words.empty()) return UsageError("info", "unexpected " + args.words.front());
    const std::string name = args.Value("device", kDefaultDevice);
    const bool json = args.Has("json");
    // With --json the standard output carries the document alone.
    CConsoleSink sink(json ? stderr : stdout, false);
    CDeviceSession session;
    const device::Outcome connected = session.Connect(name, sink);
    if (!connected) return Fail("info", name + ": " + connected.reason);
    device::HwInfo info;
    // A successful read can still leave info.parsed false, so that case is checked separately
    // below.
    const J2534_LONG status = device::ReadHwInfo(session.Channel(), info);
    if (status != STATUS_NOERROR) {
        sink.Message(device::kConnectWithDevice);
        return Fail("info", name + ": the hardware information cannot be read: " +
                                device::DescribeStatus(status));
    }
    if (!info.parsed) return Fail("info", name + ": the hardware information is not a JSON object");
    PrintInfo(name, info, json);
    // Flushes the printed information before the exit code is returned.
    std::fflush(stdout);
    return kExitDone;
}

}  // namespace cli
