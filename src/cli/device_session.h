// One device connected for a subcommand, through the same connection work the window's
// "&Connect with Dev" does; closed again when the session ends.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "device/connection.h"
#include "device/passthru_dll.h"

namespace cli {

// The device every subcommand uses without --device: the window's first entry.
inline constexpr char kDefaultDevice[] = "QVX_USB_J2534";

class CDeviceSession {
public:
    CDeviceSession() = default;
    ~CDeviceSession();
    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    // Connects the device `name`. A name the store registers connects through its own
    // library, so several interfaces can be worked in a row; any other name is opened through
    // the library of "QVX_USB_J2534", as the window does.
    device::Outcome Connect(const std::string& name, COperationSink& sink);

    J2534_ULONG Channel() const { return m_channelId; }
    // The device's MAC identifier, once its hardware information was read.
    std::string& Mac() { return m_mac; }

private:
    J2534_ULONG m_deviceId = 0;
    J2534_ULONG m_channelId = 0;
    bool m_connected = false;
    bool m_opened = false;  // Connect ran: the library may be loaded
    std::string m_mac;
    std::set<PassThruInfo> m_list;
};

// The names of every registered J2534 interface (for --all), in store order.
std::vector<std::string> RegisteredDevices();

}  // namespace cli
