// Connecting to the simulated device and reading its hardware information: what the device
// saw (its journal), what the user was told (the sink), and the state left behind.
#include <gtest/gtest.h>

#include "device/connection.h"
#include "recording_sink.h"
#include "sim_fixture.h"
#include "support/base64.h"
#include "support/cipher.h"

namespace {

using Messages = std::vector<std::string>;

// The tests read these members after ConnectDevice and CloseDevice and expect them changed, and
// those calls reach them only through Link(), so Link must hand over the fixture's own state.
class ConnectionTest : public SimTest {
protected:
    device::LinkState Link() { return {m_deviceId, m_channelId, m_connected, m_mac}; }

    void RegisterSim(const std::string& library = SIM_LIBRARY) {
        // A library path that does not exist still writes a registration, but one whose library
        // cannot be loaded.
        Register("QVX_USB_J2534",
                 "{\"NAME\":\"QVX_USB_J2534\",\"FUNCTION_LIB\":\"" + library + "\"}");
    }

    device::Outcome Connect(const std::string& entry, const std::string& cfg = "") {
        // cfg defaults to empty, and the ConnectionName checks below show that an empty cfg leaves
        // the plain entry text as the name.
        return device::ConnectDevice(entry, cfg, m_list, Link(), sink);
    }

    // The journal's calls, "PassThruOpen:26" for a call and its status.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        // The call name is unescaped through Text, but the status is taken as the raw member text,
        // e.g. "26".
        for (const auto& o : Journal()) calls.push_back(Text(o, "call") + ":" + o.get("status"));
        return calls;
    }

    // A hardware-information reply of the simulated device that is `document`.
    void ReplyWith(const std::string& document) {
        // The document is base64-encoded so that any bytes, including newlines that would end a
        // fault line, fit on the single hw_info_reply line.
        SetFaults("hw_info_reply=" +
                  Base64Encode(reinterpret_cast<const unsigned char*>(document.data()),
                               static_cast<std::uint32_t>(document.size())) +
                  "\n");
    }

    J2534_ULONG m_channelId = 0;
    bool m_connected = false;
    std::string m_mac;
    std::set<PassThruInfo> m_list;
    RecordingSink sink;
};

}  // namespace

TEST_F(ConnectionTest, FailedConnectionsSayWhyAndLeaveNothingOpen) {
    const Messages notFound = {device::kDeviceNotFound};
    // Each case gives the registered library, the simulator faults and the entry to connect, then
    // the user messages and journal calls that are expected.
    struct Case {
        const char* what;
        std::string library;  // "" registers nothing
        std::string faults, entry;
        Messages messages;
        std::vector<std::string> calls;
    } cases[] = {
        {"no registration", "", "", "QVX_USB_J2534", {}, {}},
        {"library missing", "/nonexistent/libpassthru.so", "", "QVX_USB_J2534", notFound, {}},
        {"not plugged in",
         SIM_LIBRARY,
         "unplugged=1\n",
         "QVX_USB_J2534",
         {device::kConnectToUsb, device::kDeviceNotFound},
         {"PassThruOpen:1"}},
        // Another open status still tries the channel, with whatever ID the library left.
        {"unknown name",
         SIM_LIBRARY,
         "",
         "QVX_TYPED_NAME",
         notFound,
         {"PassThruOpen:26", "PassThruConnect:26"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The registration file is deleted before every case, so "no registration" starts empty
        // even after an earlier case registered.
        std::remove((RegistryDir() + "/QVX_USB_J2534.json").c_str());
        if (!c.library.empty()) RegisterSim(c.library);
        SetFaults(c.faults);
        // The journal is deleted so that Calls() sees only this case's calls.
        std::remove((StateDir() + "/journal").c_str());
        sink.messages.clear();
        // Per the cases: with no registration nothing is said or called; a missing library reports
        // kDeviceNotFound without any call; an unplugged device fails the open with status 1 and
        // adds kConnectToUsb.
        const device::Outcome out = Connect(c.entry);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.reason.empty());
        EXPECT_EQ(sink.messages, c.messages);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_FALSE(m_connected);
        // Whatever the cause, a failure must leave no device ID, no connected flag and no loaded
        // library.
        EXPECT_EQ(m_deviceId, 0u);
        EXPECT_FALSE(dll->IsLoaded());
    }
}

TEST_F(ConnectionTest, ConnectsTheManagementChannelAndDisconnects) {
    RegisterSim();
    ASSERT_TRUE(Connect("QVX_WIFIAP_J2534").ok);
    EXPECT_TRUE(m_connected);
    // The simulator hands out device 1 and channel 257; the second journal entry is the Connect,
    // which records the protocol it was given.
    EXPECT_EQ(m_deviceId, 1u);
    EXPECT_EQ(m_channelId, 257u);
    EXPECT_TRUE(sink.messages.empty());
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(Text(journal[0], "name"), "QVX_WIFIAP_J2534");
    EXPECT_EQ(journal[1].get("protocol"), "61441");
    ASSERT_EQ(m_list.size(), 1u);

    device::CloseDevice(Link());
    EXPECT_FALSE(m_connected);
    EXPECT_EQ(m_deviceId, 0u);
    EXPECT_EQ(m_channelId, 257u);  // kept: commands on it now fail with status 8
    EXPECT_FALSE(dll->IsLoaded());
    // Close is journaled with status 0 while the library is still loaded; only afterwards is the
    // library freed.
    EXPECT_EQ(Calls().back(), "PassThruClose:0");
}

TEST_F(ConnectionTest, WifiMqttNameIsSealedOnceTheMacIsKnown) {
    RegisterSim();
    // Before any hardware information: the plain entry text.
    ASSERT_TRUE(Connect("QVX_WIFI_MQTT_J2534", "server-7.cfg").ok);
    EXPECT_EQ(Text(Journal()[0], "name"), "QVX_WIFI_MQTT_J2534");
    // Reading the hardware information is what fills m_mac, which the second connect then uses to
    // seal the name.
    ASSERT_TRUE(device::ShowHwInfo(m_channelId, m_mac, sink));
    EXPECT_EQ(m_mac, "A0B1C2D3E4F5");
    device::CloseDevice(Link());

    // With the MAC: the sealed connection name, which the device opens and checks.
    std::remove((StateDir() + "/journal").c_str());
    ASSERT_TRUE(Connect("QVX_WIFI_MQTT_J2534", "server-7.cfg").ok) << Calls()[0];
    const std::string name = Text(Journal()[0], "name");
    const std::string prefix = "QVX_WIFI_MQTT_J2534-", suffix = ";A0B1C2D3E4F5";
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix);
    // For example, in "QVX_WIFI_MQTT_J2534-<sealed>;A0B1C2D3E4F5" the prefix is 20 characters and
    // the suffix 13, and what lies between is the server configuration and MAC sealed under the
    // MAC.
    const std::string sealed =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    EXPECT_EQ(Cipher::GetInstance()->DecryptText(sealed, "A0B1C2D3E4F5"),
              "server-7.cfg;A0B1C2D3E4F5");
    // The device journals which variant it recognized in the sealed name.
    EXPECT_EQ(Text(Journal()[0], "variant"), "QVX_WIFI_MQTT_J2534");
    device::CloseDevice(Link());

    // Without a server configuration the entry text stays; another device refuses a name
    // sealed for this MAC.
    EXPECT_EQ(device::ConnectionName("QVX_WIFI_MQTT_J2534", "", m_mac), "QVX_WIFI_MQTT_J2534");
    EXPECT_EQ(device::ConnectionName("QVX_USB_J2534", "server-7.cfg", m_mac), "QVX_USB_J2534");
    // The simulator now reports a different MAC while m_mac still holds the old one, so the device
    // refuses the sealed name and the user sees kDeviceNotFound.
    SetFaults("mac=0A0B0C0D0E0F\n");
    sink.messages.clear();
    EXPECT_FALSE(Connect("QVX_WIFI_MQTT_J2534", "server-7.cfg").ok);
    EXPECT_EQ(sink.messages, Messages{device::kDeviceNotFound});
}

TEST_F(ConnectionTest, HardwareInformationShowsVersionAndKeepsTheMac) {
    RegisterSim();
    ASSERT_TRUE(Connect("QVX_USB_J2534").ok);
    // The cases run in order on one connection, and the MAC carries over: a document without
    // device_id keeps the previous case's MAC.
    struct Case {
        const char* what;
        std::string document;  // "" the device's own
        Messages messages;
        std::string mac;
    } cases[] = {
        {"the device's own", "", {"2.1.0,rev 0.2"}, "A0B1C2D3E4F5"},
        {"no version",
         R"({"mcu_info":"ESP32-S3,rev 0.2","device_id":"112233445566_S3"})",
         {},
         "112233445566"},
        {"mcu_info without a comma",
         R"({"mcu_info":"ESP32-S3","version":"3.0"})",
         {"3.0,ESP32-S3"},
         "112233445566"},
        {"no mcu_info",
         R"({"version":"3.1","device_id":"AABBCCDDEEFF"})",
         {"3.1,"},
         "AABBCCDDEEFF"},
        {"no JSON object", "version 2.1", {}, "AABBCCDDEEFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty document clears the faults, so the device answers with its built-in reply.
        if (c.document.empty())
            SetFaults("");
        else
            ReplyWith(c.document);
        sink.messages.clear();
        EXPECT_TRUE(device::ShowHwInfo(m_channelId, m_mac, sink));
        EXPECT_EQ(sink.messages, c.messages);
        EXPECT_EQ(m_mac, c.mac);
    }
}

TEST_F(ConnectionTest, HardwareInformationNeedsAnAnsweringDevice) {
    // Channel 0 fails at once and tells the user nothing.
    EXPECT_FALSE(device::ShowHwInfo(0, m_mac, sink));  // never connected: no channel
    EXPECT_TRUE(sink.messages.empty());

    RegisterSim();
    ASSERT_TRUE(Connect("QVX_USB_J2534").ok);
    SetFaults("unplugged=1\n");
    // A device that is unplugged still lets ShowHwInfo return true; it tells the user
    // kConnectWithDevice and clears the MAC.
    EXPECT_TRUE(device::ShowHwInfo(m_channelId, m_mac, sink));
    EXPECT_FALSE(device::DeviceAnswers(m_channelId));
    SetFaults("");
    device::CloseDevice(Link());
    // After a disconnect the channel is still known, but nothing is loaded to answer.
    EXPECT_TRUE(device::ShowHwInfo(m_channelId, m_mac, sink));
    // Two messages: one from the unplugged call and one after the disconnect.
    EXPECT_EQ(sink.messages, Messages(2, device::kConnectWithDevice));
    EXPECT_EQ(m_mac, "");
}

TEST(DeviceEntries, FinderModesAndBootButton) {
    // Only the exact "_XXX" names get a finder mode; the check is case-sensitive, since lowercase
    // gives 0, and every other entry, empty included, gives 0.
    EXPECT_EQ(device::FinderMode("QVX_USB_J2534_XXX"), 16);
    EXPECT_EQ(device::FinderMode("QVX_WIFIAP_J2534_XXX"), 32);
    for (const char* entry : {"QVX_USB_J2534", "QVX_USB_J2534_UDS_SIM", "QVX_WIFIAP_J2534",
                              "QVX_WIFI_MQTT_J2534", "qvx_usb_j2534_xxx", ""})
        EXPECT_EQ(device::FinderMode(entry), 0) << entry;
    EXPECT_TRUE(device::HidesBootFirmware("QVX_WIFI_MQTT_J2534"));
    EXPECT_FALSE(device::HidesBootFirmware("QVX_WIFIAP_J2534"));
}
