/*
 * Opens one device through device::ConnectDevice, handing it the session's device and channel IDs,
 * connected flag and MAC so the connection work can fill them. The destructor hands the same four
 * values to CloseDevice.
 */
#include "cli/device_session.h"

namespace cli {

CDeviceSession::~CDeviceSession() {
    if (m_opened) device::CloseDevice({m_deviceId, m_channelId, m_connected, m_mac});
}

device::Outcome CDeviceSession::Connect(const std::string& name, COperationSink& sink) {
    CPassThruDll::ListInterfaces(m_list);
    bool own = false;
    // The library entry is the name itself when the registered list contains it, else
    // device::kUsbEntry.
    for (const PassThruInfo& info : m_list) own = own || info.Name == name;
    // Set before the result is known, so the destructor also closes after a failed connect.
    m_opened = true;
    return device::ConnectDevice(name, std::string(), m_list,
                                 {m_deviceId, m_channelId, m_connected, m_mac}, sink,
                                 own ? name : std::string(device::kUsbEntry));
}

std::vector<std::string> RegisteredDevices() {
    std::set<PassThruInfo> list;
    CPassThruDll::ListInterfaces(list);
    std::vector<std::string> names;
    for (const PassThruInfo& info : list) names.push_back(info.Name);
    return names;
}

}  // namespace cli
