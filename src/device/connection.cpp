/*
 * Opens the PassThru library and the device, connects its management channel and reads the
 * hardware-information JSON, writing every result into the caller's LinkState. LinkState is passed
 * by value but holds references, so each change to deviceId, channelId, connected or mac lands in
 * the front end's own fields. ConnectDevice runs its steps in order: find the registration, load
 * and open, then connect. Any failure after the registration closes the device again.
 */
#include "device/connection.h"

#include <algorithm>
#include <cstring>

#include "device/function_library.h"
#include "device/j2534_status.h"
#include "net/json.h"
#include "support/cipher.h"

namespace device {
namespace {

CPassThruDll* Dll() {
    return CPassThruDll::GetInstance();
}

enum class Opened { kYes, kNotLoaded, kNotPlugged };

Opened Open(const std::string& path, const std::string& name, LinkState link,
            COperationSink& sink) {
    if (!Dll()->LoadDll(path)) return Opened::kNotLoaded;
    // Only ERR_NOT_SUPPORTED counts as an unplugged device; any other status leaves the library
    // loaded and lets Connect decide.
    if (Dll()->Open(name.c_str(), &link.deviceId) == ERR_NOT_SUPPORTED) {
        Dll()->FreeDll();
        sink.Message(kConnectToUsb);
        return Opened::kNotPlugged;
    }
    return Opened::kYes;
}

std::string WithoutQuotes(std::string text) {
    // Removes every double quote, not only those at the ends.
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

}  // namespace

int FinderMode(const std::string& entry) {
    if (entry == kSerialFinderEntry) return kSerialFinderMode;
    if (entry == kNetworkFinderEntry) return kNetworkFinderMode;
    return 0;
}

std::string ConnectionName(const std::string& entry, const std::string& serverCfgFile,
                           const std::string& mac) {
    // The MQTT entry without a server configuration or a MAC is used as it is.
    if (entry != kMqttEntry || serverCfgFile.empty() || mac.empty()) return entry;
    const std::string sealed =
        Cipher::GetInstance()->EncryptText(serverCfgFile + ";" + mac, mac.c_str());
    return entry + "-" + sealed + ";" + mac;
}

bool OpenDevice(const std::string& path, const std::string& name, LinkState link,
                COperationSink& sink) {
    return Open(path, name, link, sink) == Opened::kYes;
}

void CloseDevice(LinkState link) {
    if (link.deviceId != 0) {
        Dll()->Close(link.deviceId);
        link.deviceId = 0;
    }
    // The library is released even when no device was open; channelId is not reset.
    Dll()->FreeDll();
    link.connected = false;
}

Outcome ConnectDevice(const std::string& entry, const std::string& serverCfgFile,
                      std::set<PassThruInfo>& list, LinkState link, COperationSink& sink,
                      const std::string& registration) {
    std::string path;
    if (!FindFunctionLibrary(registration, path, list))
        return Outcome::Failed("no J2534 registration named " + registration);
    const std::string name = ConnectionName(entry, serverCfgFile, link.mac);
    const Opened opened = Open(path, name, link, sink);
    if (opened != Opened::kYes) {
        // The reason is taken before CloseDevice releases the library. For an unplugged device the
        // sink gets two messages: "Please connect device to USB." from Open, then this one.
        Outcome failed =
            Outcome::Failed(opened == Opened::kNotPlugged ? "the device is not plugged in"
                                                          : Dll()->LastError() + ": " + path);
        sink.Message(kDeviceNotFound);
        CloseDevice(link);
        return failed;
    }
    const J2534_LONG status =
        Dll()->Connect(link.deviceId, PROTOCOL_DEVICE_MGMT, 0, 0, &link.channelId);
    if (status != STATUS_NOERROR) {
        sink.Message(kDeviceNotFound);
        CloseDevice(link);
        return Outcome::Failed("PassThruConnect of " + name + ": " + DescribeStatus(status));
    }
    link.connected = true;
    return Outcome::Done();
}

J2534_LONG ReadHwInfo(J2534_ULONG channel, HwInfo& info) {
    info = HwInfo();
    char buffer[kHwInfoBufferSize];
    // Zeroed so that the document ReadHardwareInfo copies in, which is shorter than the buffer,
    // ends with a NUL.
    std::memset(buffer, 0, sizeof buffer);
    const J2534_LONG status = Dll()->ReadHardwareInfo(channel, buffer);
    if (status != STATUS_NOERROR) return status;
    try {
        const json::jobject document = json::jobject::parse(buffer);
        if (document.has_key("mcu_info")) {
            std::string mcu = document.get("mcu_info");
            const std::size_t comma = mcu.find(',');
            // For "ESP32-S3,rev 0.2" only "rev 0.2" is kept.
            info.mcu = WithoutQuotes(comma == std::string::npos ? mcu : mcu.substr(comma + 1));
        }
        if (document.has_key("version")) {
            info.hasVersion = true;
            info.version = WithoutQuotes(document.get("version"));
        }
        if (document.has_key(kHwInfoDeviceIdMember)) {
            const std::string id = WithoutQuotes(document.get(kHwInfoDeviceIdMember));
            info.hasMac = true;
            // An identifier without "_" is kept whole, since find gives npos and substr then takes
            // all of it.
            info.mac = id.substr(0, id.find('_'));
        }
        info.parsed = true;
    } catch (const std::exception&) {
        // A document that is not a JSON object clears everything read so far, and the read still
        // reports success.
        info = HwInfo();
    }
    return STATUS_NOERROR;
}

bool ShowHwInfo(J2534_ULONG channel, std::string& mac, COperationSink& sink) {
    if (channel == 0) return false;
    HwInfo info;
    if (ReadHwInfo(channel, info) != STATUS_NOERROR) {
        sink.Message(kConnectWithDevice);
        return true;
    }
    // A version without mcu_info shows as "2.1.0,".
    if (info.hasVersion) sink.Message(info.version + "," + info.mcu);
    if (info.hasMac) mac = info.mac;
    return true;
}

bool DeviceAnswers(J2534_ULONG channel) {
    char buffer[kHwInfoBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    return Dll()->ReadHardwareInfo(channel, buffer) == STATUS_NOERROR;
}

}  // namespace device
