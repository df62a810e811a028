// The simulated device itself: what it answers, what it journals, and its control program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/function_library.h"
#include "platform/registry.h"
#include "sim_fixture.h"
#include "support/cipher.h"

namespace {

// Adds a way to run the simulator's control program, which finds this test's folders through the
// environment that SetUp sets.
class SimDeviceTest : public SimTest {
protected:
    // Runs the control program with this test's folders; its exit status.
    int Cli(const std::string& args) {
        // Both output streams go to cli.out in the state folder, which each run overwrites.
        std::string cmd = std::string(SIM_CLI) + " " + args + " >" + StateDir() + "/cli.out 2>&1";
        // WEXITSTATUS pulls the program's exit code out of the wait status that system returns.
        return WEXITSTATUS(std::system(cmd.c_str()));
    }
    std::string CliOutput() { return testutil::ReadFile(StateDir() + "/cli.out"); }
};

}  // namespace

TEST_F(SimDeviceTest, OpensTheDeviceVariants) {
    ASSERT_TRUE(dll->LoadDll(SIM_LIBRARY));
    for (const char* name :
         {"QVX_USB_J2534", "QVX_USB_J2534_UDS_SIM", "QVX_WIFIAP_J2534", "QVX_WIFI_MQTT_J2534"}) {
        J2534_ULONG id = 0;
        EXPECT_EQ(dll->Open(name, &id), STATUS_NOERROR) << name;
        EXPECT_NE(id, 0u);
        EXPECT_EQ(dll->Close(id), STATUS_NOERROR);
    }
    J2534_ULONG id = 0, channel = 0;
    for (const char* name : {"QVX_USB_J2534_XXX", "qvx_usb_j2534", ""}) {
        // Unknown names, lowercase ones and the empty name all fail, but never with
        // ERR_NOT_SUPPORTED, which is kept for an unplugged device.
        J2534_LONG status = dll->Open(name, &id);
        EXPECT_NE(status, STATUS_NOERROR) << name;
        EXPECT_NE(status, ERR_NOT_SUPPORTED) << name;
    }
    // After only failed opens, id is not an open device, so Connect refuses it.
    EXPECT_EQ(dll->Connect(id, PROTOCOL_DEVICE_MGMT, 0, 0, &channel), ERR_INVALID_DEVICE_ID);
    SetFaults("unplugged=1\n");
    // When unplugged, the caller gets ERR_NOT_SUPPORTED while the journal records status "1".
    EXPECT_EQ(dll->Open("QVX_USB_J2534", &id), ERR_NOT_SUPPORTED);
    auto journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(Text(journal.back(), "call"), "PassThruOpen");
    EXPECT_EQ(Text(journal.back(), "name"), "QVX_USB_J2534");
    EXPECT_EQ(journal.back().get("status"), "1");
}

TEST_F(SimDeviceTest, ChecksTheWifiMqttConnectionName) {
    SetFaults("mac=A0B1C2D3E4F5\n");
    ASSERT_TRUE(dll->LoadDll(SIM_LIBRARY));
    auto sealed = [](const std::string& plain, const std::string& key) {
        return Cipher::GetInstance()->EncryptText(plain, key.c_str());
    };
    const std::string mac = "A0B1C2D3E4F5";
    // A valid name seals "<cfg>;<MAC>" under the MAC and ends with ";<MAC>", e.g.
    // QVX_WIFI_MQTT_J2534-<sealed>;A0B1C2D3E4F5.
    const std::string good = sealed("user.cfg;" + mac, mac);
    struct {
        std::string name;
        J2534_LONG status;
    } cases[] = {
        {"QVX_WIFI_MQTT_J2534-" + good + ";" + mac, STATUS_NOERROR},
        {"QVX_WIFI_MQTT_J2534-" + good + ";a0b1c2d3e4f5", ERR_FAILED},  // sealed under upper
        {"QVX_WIFI_MQTT_J2534-" + good + ";FFFFFFFFFFFF", ERR_FAILED},  // another device
        {"QVX_WIFI_MQTT_J2534-" + sealed("user.cfg;" + mac, "other") + ";" + mac, ERR_FAILED},
        {"QVX_WIFI_MQTT_J2534-" + sealed("no mac here", mac) + ";" + mac, ERR_FAILED},
        {"QVX_WIFI_MQTT_J2534-" + good, ERR_FAILED},
        {"QVX_WIFI_MQTT_J2534-;" + mac, ERR_FAILED},
        {"QVX_WIFI_MQTT_J2534_" + good + ";" + mac, ERR_INVALID_DEVICE_ID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        J2534_ULONG id = 0;
        EXPECT_EQ(dll->Open(c.name.c_str(), &id), c.status);
        if (c.status == STATUS_NOERROR) {
            EXPECT_EQ(Text(Journal().back(), "variant"), "QVX_WIFI_MQTT_J2534");
            EXPECT_EQ(dll->Close(id), STATUS_NOERROR);
        }
    }
}

TEST_F(SimDeviceTest, OnlyTheManagementChannelAndItsCommands) {
    ASSERT_TRUE(dll->LoadDll(SIM_LIBRARY));
    ASSERT_EQ(dll->Open("QVX_USB_J2534", &m_deviceId), STATUS_NOERROR);
    J2534_ULONG channel = 0;
    // Any protocol other than PROTOCOL_DEVICE_MGMT is refused.
    EXPECT_EQ(dll->Connect(m_deviceId, 6 /* ISO15765 */, 0, 500000, &channel),
              ERR_INVALID_PROTOCOL_ID);
    ASSERT_EQ(dll->Connect(m_deviceId, PROTOCOL_DEVICE_MGMT, 0, 0, &channel), STATUS_NOERROR);
    char out[16] = {};
    // Ioctl checks run in this order: an unknown ID, then a wrong channel, then a missing input
    // for a command that needs one.
    EXPECT_EQ(dll->Ioctl(channel, 0x1234, nullptr, out), ERR_INVALID_IOCTL_ID);
    EXPECT_EQ(dll->Ioctl(channel + 1, IOCTL_READ_HW_INFO, nullptr, out), ERR_INVALID_CHANNEL_ID);
    EXPECT_EQ(dll->Ioctl(channel, IOCTL_SET_GATEWAY, nullptr, out), ERR_NULL_PARAMETER);
    EXPECT_EQ(dll->SendCommand(channel, IOCTL_SET_WIFI_SSID, 2,
                               reinterpret_cast<const unsigned char*>("ab")),
              STATUS_NOERROR);
    EXPECT_EQ(dll->Close(m_deviceId), STATUS_NOERROR);
    // Closing the device makes its channel unknown as well.
    EXPECT_EQ(dll->SendCommand(channel, IOCTL_SET_WIFI_SSID, 2,
                               reinterpret_cast<const unsigned char*>("ab")),
              ERR_INVALID_CHANNEL_ID);
    // The ID is reset so TearDown does not close the device a second time.
    m_deviceId = 0;
}

TEST_F(SimDeviceTest, TransferFaultsFailTheEnd) {
    J2534_ULONG channel = ConnectSim();
    const std::string block(1024, 'b');
    auto bytes = reinterpret_cast<const unsigned char*>(block.data());
    struct {
        const char* faults;
        int blocks;
        std::uint16_t last;
        bool accepted;
    } cases[] = {
        {"", 3, 10, true},
        {"refuse_end=1\n", 3, 10, false},
        {"refuse_blocks_after=2\n", 3, 10, false},  // the device missed a block
        {"refuse_blocks_after=4\n", 3, 10, true},   // four blocks in all
        {"", 0, 0, false},                          // an end without any block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        SetFaults(c.faults);
        // The result of each block send is ignored; only the end reports whether the device holds
        // a complete image.
        for (int i = 0; i < c.blocks; ++i) dll->SendFirmwareBlock(channel, 1024, bytes, false);
        if (c.blocks > 0) dll->SendFirmwareBlock(channel, c.last, bytes, false);
        EXPECT_EQ(dll->SendTransferEnd(channel, 0, nullptr), c.accepted);
    }
    // A short block in the middle, or blocks of both kinds, leave the image incomplete.
    SetFaults("");
    dll->SendFirmwareBlock(channel, 10, bytes, false);
    dll->SendFirmwareBlock(channel, 1024, bytes, false);
    EXPECT_FALSE(dll->SendTransferEnd(channel, 0, nullptr));
    dll->SendFirmwareBlock(channel, 1024, bytes, false);
    dll->SendFirmwareBlock(channel, 1024, bytes, true);
    EXPECT_FALSE(dll->SendTransferEnd(channel, 0, nullptr));
}

TEST_F(SimDeviceTest, SettingsAreKept) {
    J2534_ULONG channel = ConnectSim();
    const std::string ssid = "Bay 3";
    dll->SetWifiSsid(channel, 5, reinterpret_cast<const unsigned char*>(ssid.data()));
    dll->SetNetworkMode(channel, 0);
    ASSERT_EQ(Cli("settings"), 0);
    // The settings listing pads the network mode to three digits and keeps the SSID's space as it
    // is.
    EXPECT_EQ(CliOutput(), "network_mode=000\nwifi_ssid=Bay 3\n");
}

TEST_F(SimDeviceTest, ControlProgramRegistersAndSetsFaults) {
    // The control program registers the simulated library under QVX_USB_J2534 by default, which
    // FindFunctionLibrary then finds.
    ASSERT_EQ(Cli("register --lib " SIM_LIBRARY), 0) << CliOutput();
    std::set<PassThruInfo> list;
    std::string path;
    ASSERT_TRUE(device::FindFunctionLibrary("QVX_USB_J2534", path, list));
    EXPECT_EQ(path, SIM_LIBRARY);
    ASSERT_EQ(Cli("fault unplugged 1"), 0);
    ASSERT_TRUE(dll->LoadDll(path));
    J2534_ULONG id = 0;
    EXPECT_EQ(dll->Open("QVX_USB_J2534", &id), ERR_NOT_SUPPORTED);
    ASSERT_EQ(Cli("fault unplugged"), 0);
    J2534_ULONG channel = ConnectSim();
    const std::string image = "image bytes";
    dll->SendFirmwareBlock(channel, 11, reinterpret_cast<const unsigned char*>(image.data()),
                           false);
    ASSERT_TRUE(dll->SendTransferEnd(channel, 0, nullptr));
    // The image command writes the bytes the device received, which are checked here against what
    // was sent.
    ASSERT_EQ(Cli("image " + StateDir() + "/out.bin"), 0);
    EXPECT_EQ(testutil::ReadFile(StateDir() + "/out.bin"), image);
    ASSERT_EQ(Cli("journal"), 0);
    EXPECT_NE(CliOutput().find("\"call\":\"PassThruConnect\""), std::string::npos);
    ASSERT_EQ(Cli("journal --clear"), 0);
    dll->SetNetworkMode(channel, 1);
    // The library keeps writing to the cleared journal, so the only entry is the SetNetworkMode
    // call.
    EXPECT_EQ(Journal().size(), 1u);  // the open journal goes on after clearing

    // A registration of another library is not replaced without --force.
    Register("QVX_USB_J2534", "{\"NAME\":\"QVX_USB_J2534\",\"FUNCTION_LIB\":\"/opt/real.so\"}");
    // A registration that names another library makes register fail and leaves the file as it was.
    EXPECT_NE(Cli("register"), 0);
    EXPECT_NE(testutil::ReadFile(RegistryDir() + "/QVX_USB_J2534.json").find("/opt/real.so"),
              std::string::npos);
}

// UTF-8 passes through the registration the control program writes and through the journal
// byte for byte, and both read back exactly.
TEST_F(SimDeviceTest, Utf8NamesReadBackExactly) {
    const std::string name = "Prüfstand-Ω_J2534", lib = "/opt/Werkstätten/libpassthru-sim.so";
    ASSERT_EQ(Cli("register --name '" + name + "' --lib '" + lib + "'"), 0) << CliOutput();
    // The platform registry layer must find the entry that the control program wrote, under the
    // UTF-8 name.
    auto key = platform::RegistryKey::Open("Software\\PassThruSupport.04.04\\" + name);
    ASSERT_TRUE(key);
    std::string value;
    EXPECT_TRUE(key->QueryString("Name", value));
    EXPECT_EQ(value, name);
    EXPECT_TRUE(key->QueryString("FunctionLibrary", value));
    EXPECT_EQ(value, lib);
    EXPECT_NE(testutil::ReadFile(RegistryDir() + "/" + name + ".json").find(name),
              std::string::npos);  // stored as the bytes it is

    ASSERT_TRUE(dll->LoadDll(SIM_LIBRARY));
    J2534_ULONG id = 0;
    // The open fails, but the journal still holds the name byte for byte.
    EXPECT_NE(dll->Open(name.c_str(), &id), STATUS_NOERROR);  // no variant of that name
    auto journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(Text(journal.back(), "name"), name);
}

TEST_F(SimDeviceTest, UnusedEntryPointsAreResolvedAndRefuse) {
    ASSERT_TRUE(dll->LoadDll(SIM_LIBRARY));
    platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.Load(SIM_LIBRARY));
    // A second handle resolves entry points directly, bypassing dll's wrappers.
    auto voltage =
        reinterpret_cast<PTSETPROGRAMMINGVOLTAGE>(lib.Symbol("PassThruSetProgrammingVoltage"));
    ASSERT_NE(voltage, nullptr);
    EXPECT_EQ(voltage(1, 15, 5000), ERR_NOT_SUPPORTED);
    auto lastError = reinterpret_cast<PTGETLASTERROR>(lib.Symbol("PassThruGetLastError"));
    char text[80] = {};
    // GetLastError succeeds and fills in a non-empty text.
    EXPECT_EQ(lastError(text), STATUS_NOERROR);
    EXPECT_STRNE(text, "");
    EXPECT_EQ(lib.Symbol("Base64Encode"), nullptr);  // only the fourteen are exported
}
