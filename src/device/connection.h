// Connecting to the device on its management channel and reading its hardware information:
// the work behind "&Connect with Dev" and "&HW Info", for both front ends.
#pragma once

#include <set>
#include <string>

#include "device/j2534.h"
#include "device/operation_sink.h"
#include "device/passthru_dll.h"

namespace device {

// Entries of the device-name choice with a meaning of their own.
inline constexpr char kUsbEntry[] = "QVX_USB_J2534";  // also the registration every variant uses
inline constexpr char kMqttEntry[] = "QVX_WIFI_MQTT_J2534";
inline constexpr char kNetworkFinderEntry[] = "QVX_WIFIAP_J2534_XXX";
inline constexpr char kSerialFinderEntry[] = "QVX_USB_J2534_XXX";
inline constexpr int kSerialFinderMode = 16;
inline constexpr int kNetworkFinderMode = 32;

inline constexpr char kDeviceNotFound[] =
    "Failed to find Device.Please connect device thrught USB port.";
inline constexpr char kConnectToUsb[] = "Please connect device to USB.";
inline constexpr char kConnectWithDevice[] = "Please connect with device";

// The front end's connection state, by reference (the main window's m_DeviceId, m_ChannelId,
// m_bConnected and m_DeviceMac). A channel ID of 0 means no connection was ever made.
struct LinkState {
    J2534_ULONG& deviceId;
    J2534_ULONG& channelId;
    bool& connected;
    std::string& mac;
};

// The device finder mode an entry opens (16 serial ports, 32 network), 0 for a device entry.
int FinderMode(const std::string& entry);

// The Wi-Fi/MQTT variant has no boot firmware update.
inline bool HidesBootFirmware(const std::string& entry) {
    return entry == kMqttEntry;
}

// The name PassThruOpen gets for `entry`. The Wi-Fi/MQTT entry, once both the server
// configuration and the device's MAC are known, becomes "QVX_WIFI_MQTT_J2534-<E>;<MAC>" with
// E the text cipher's seal of "<serverCfgFile>;<MAC>" under the key text MAC; every other
// entry is used as it is.
std::string ConnectionName(const std::string& entry, const std::string& serverCfgFile,
                           const std::string& mac);

// Loads the library at `path` and opens the device under `name` into link.deviceId. False
// when the library does not load, or when the device is not plugged in (status 1: the
// library is released again and the sink gets "Please connect device to USB."). Any other
// status counts as opened; the Connect that follows finds out.
bool OpenDevice(const std::string& path, const std::string& name, LinkState link,
                COperationSink& sink);

// Closes an open device (its ID back to 0), releases the library and clears `connected`. The
// channel ID stays; with the library released every command on it fails with status 8.
void CloseDevice(LinkState link);

// The connection of a device entry: the library of `registration` ("QVX_USB_J2534", the one
// every variant uses, unless a front end names another; `list` is refreshed), the device
// opened under the entry's connection name, the management channel connected, `connected`
// set. No registration fails without a message; the other failures tell the sink "Failed to
// find Device.Please connect device thrught USB port." and close the device.
Outcome ConnectDevice(const std::string& entry, const std::string& serverCfgFile,
                      std::set<PassThruInfo>& list, LinkState link, COperationSink& sink,
                      const std::string& registration = kUsbEntry);

// What the hardware information says, each member as a text without quotation marks.
struct HwInfo {
    bool parsed = false;  // the document is a JSON object (all else stays empty otherwise)
    bool hasVersion = false;
    std::string version;
    std::string mcu;  // what follows the first "," of "mcu_info" (all of it without one)
    bool hasMac = false;
    std::string mac;  // the device identifier up to its first "_"
};

// Reads and parses the hardware information: the read's status, and what the document says
// in `info` (`parsed` false when it is no JSON object).
J2534_LONG ReadHwInfo(J2534_ULONG channel, HwInfo& info);

// The "&HW Info" behaviour: false only without a channel. A failed read tells the sink
// "Please connect with device"; a document with a version shows "<version>,<mcu>"; a device
// identifier becomes `mac`. An unreadable document changes nothing and says nothing.
bool ShowHwInfo(J2534_ULONG channel, std::string& mac, COperationSink& sink);

// True when the device answers its hardware information (the check before a transfer).
bool DeviceAnswers(J2534_ULONG channel);

}  // namespace device
