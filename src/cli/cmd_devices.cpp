// velkor devices: the registry store, and with --scan the serial ports and the SSDP devices.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "cli/commands.h"
#include "device/passthru_dll.h"
#include "platform/serial.h"
#include "provision/ssdp_discover.h"

namespace cli {
namespace {

// How many seconds the network search waits for answers when --timeout is not given.
constexpr int kDefaultScanSeconds = 5;

void PrintRegistrations() {
    // One tab-separated line per registered interface: name, vendor and function library, in the
    // set's order.
    std::set<PassThruInfo> list;
    CPassThruDll::ListInterfaces(list);
    if (list.empty()) std::printf("no J2534 interface is registered\n");
    for (const PassThruInfo& info : list)
        std::printf("%s\t%s\t%s\n", info.Name.c_str(), info.Vendor.c_str(),
                    info.FunctionLibrary.c_str());
}

void PrintSerialPorts() {
    // The first field tags each line as "serial" or "network", so the two scans can be told apart
    // in the output.
    for (const platform::SerialPortInfo& port : platform::ListSerialPorts())
        std::printf("serial\t%s\t%s\n", port.path.c_str(), port.description.c_str());
}

// Searches at once, waits `seconds` for the answers and prints the devices recorded.
void PrintNetworkDevices(double seconds) {
    CSSDP_Discover* discover = CSSDP_Discover::GetInstance();
    // The search threads run only during this call: they are started before the search is sent and
    // stopped after the names are read.
    discover->StartThreads();
    discover->FindDevices();
    // Devices that answer after this wait are not printed.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::vector<std::string> names;
    discover->GetDeviceNames(names);
    for (const std::string& name : names) {
        std::string host;
        discover->GetDeviceAddress(name, host);
        std::printf("network\t%s\t%s\n", name.c_str(), host.c_str());
    }
    discover->StopThreads();
}

}  // namespace

int RunDevices(const Args& args) {
    // devices takes no plain words; the first one is named in the usage error.
    if (!args.words.empty()) return UsageError("devices", "unexpected " + args.words.front());
    double seconds = kDefaultScanSeconds;
    if (args.Has("timeout")) {
        char* end = nullptr;
        const std::string text = args.Value("timeout");
        // The text must be non-empty, fully consumed by strtod and within 0 to 600. The negated
        // range test also rejects "nan", which strtod parses; "5s" fails on the leftover
        // character.
        seconds = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !(seconds >= 0 && seconds <= 600))
            return UsageError("devices", "--timeout wants seconds from 0 to 600");
        // This is checked after the value itself, so a bad value is reported before the missing
        // --scan.
        if (!args.Has("scan")) return UsageError("devices", "--timeout goes with --scan");
    }
    // The registrations are always printed; --scan adds the serial ports and network devices after
    // them.
    PrintRegistrations();
    if (args.Has("scan")) {
        PrintSerialPorts();
        PrintNetworkDevices(seconds);
    }
    // Flushes stdout before the exit code is returned.
    std::fflush(stdout);
    return kExitDone;
}

}  // namespace cli
