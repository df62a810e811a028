// The command line against the simulated device: usage, the interface list, the hardware
// information, boot images to one device and to several in a row, the network modes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "cli_fixture.h"
#include "platform/registry.h"
#include "sim_state.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Adds nothing to CliTest; it only names the suite.
class DeviceCli : public CliTest {};

TEST_F(DeviceCli, UsageErrorsExitTwoAndHelpExitsZero) {
    // None of these reaches a device.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;  // on stdout for 0, on stderr otherwise
    };
    // Every case is caught by argument checking with nothing registered, so the order of the cases
    // does not matter.
    const Case cases[] = {
        {{}, 2, "usage: velkor <command>"},
        {{"--help"}, 0, "flash"},
        {{"reboot"}, 2, "unknown command \"reboot\""},
        {{"flash"}, 2, "give either --version or --boot"},
        {{"flash", "--version", "1", "--boot", "x.bin"}, 2, "give either --version or --boot"},
        {{"flash", "--boot"}, 2, "--boot needs a value"},
        {{"flash", "--boot", "x.bin", "--all", "--device", "A"}, 2, "either --device or --all"},
        {{"info", "--jason"}, 2, "unknown option --jason"},
        {{"info", "--json=yes"}, 2, "--json takes no value"},
        {{"info", "extra"}, 2, "unexpected extra"},
        {{"devices", "--timeout", "2"}, 2, "--timeout goes with --scan"},
        {{"devices", "--scan", "--timeout", "soon"}, 2, "--timeout wants seconds"},
        {{"wifi"}, 2, "give one MODE"},
        {{"wifi", "mesh"}, 2, "unknown MODE \"mesh\""},
        {{"flash", "--help"}, 0, "usage: velkor flash"},
        {{"wifi", "--help"}, 0, "VELKOR_WIFI_PASSWORD"},
    };
    for (const Case& c : cases) {
        const CliRun run = Run(c.args);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(run.code, c.code) << line << run.err;
        EXPECT_THAT(c.code == 0 ? run.out : run.err, HasSubstr(c.says)) << line;
        // A usage error also shows that command's usage line; the empty list and the unknown
        // command have no command usage to show, so they are left out.
        if (c.code == 2 && !c.args.empty() && c.args[0] != "reboot") {
            EXPECT_THAT(run.err, HasSubstr("usage: velkor " + c.args[0])) << line;
        }
    }
    // The journal stays empty only when no case made any call into the simulated device.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(DeviceCli, DevicesListsTheRegistrations) {
    // With no registration the tool prints a notice rather than an empty list.
    EXPECT_THAT(Run({"devices"}).out, HasSubstr("no J2534 interface is registered"));
    RegisterDevice("QVX_USB_J2534");
    // This one is registered with a library file that does not exist, yet it is still listed
    // below: the listing shows what is registered.
    RegisterDevice("QVX_WIFIAP_J2534", "/opt/none/libwifi.so");
    const CliRun run = Run({"devices"});
    EXPECT_EQ(run.code, 0);
    // Each line holds name, vendor and library separated by tabs; the vendor is the test value
    // that RegisterDevice writes.
    EXPECT_THAT(run.out, HasSubstr(std::string("QVX_USB_J2534\ttest\t") + SIM_LIBRARY + "\n"));
    EXPECT_THAT(run.out, HasSubstr("QVX_WIFIAP_J2534\ttest\t/opt/none/libwifi.so\n"));
}

TEST_F(DeviceCli, InfoPrintsTheHardwareInformationAndDisconnects) {
    RegisterDevice("QVX_USB_J2534");
    // SetFaults sets the MAC and the version the simulated device reports.
    SetFaults("mac=00112233AABB\nversion=3.4.5\n");
    CliRun run = Run({"info"});
    EXPECT_EQ(run.code, 0) << run.err;
    // Labels are padded so the values line up in one column; the device id is the MAC set above.
    EXPECT_EQ(run.out,
              "device:    QVX_USB_J2534\nversion:   3.4.5\nmcu:       rev 0.2\n"
              "device id: 00112233AABB\n");
    run = Run({"info", "--json", "--device", "QVX_WIFIAP_J2534"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The JSON output parses as one object with the same values under underscore keys.
    const json::jobject doc = json::jobject::parse(run.out);
    EXPECT_EQ(Text(doc, "device"), "QVX_WIFIAP_J2534");
    EXPECT_EQ(Text(doc, "version"), "3.4.5");
    EXPECT_EQ(Text(doc, "device_id"), "00112233AABB");
    // Each run opened and closed the device: a later open would get 0x0E otherwise.
    int opens = 0, closes = 0;
    for (auto& o : Journal()) {
        opens += Text(o, "call") == "PassThruOpen";
        closes += Text(o, "call") == "PassThruClose";
    }
    // Two runs give two opens and two closes, so plain and JSON output both close the device.
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(closes, 2);
}

TEST_F(DeviceCli, InfoFailuresSayWhyWithExitCodeOne) {
    struct Case {
        const char* faults;
        bool registered;
        const char* reason;   // stderr
        const char* message;  // the window's message, on stdout
    };
    // The unregistered case must come first: registrations stay across iterations, so every case
    // after a registering one is registered too.
    const Case cases[] = {
        {"", false, "no J2534 registration named QVX_USB_J2534", ""},
        {"unplugged=1\n", true, "the device is not plugged in", "Please connect device to USB."},
        {"hw_info_reply=bm90IGpzb24=\n", true, "the hardware information is not a JSON object", ""},
    };
    for (const Case& c : cases) {
        if (c.registered) RegisterDevice("QVX_USB_J2534");
        SetFaults(c.faults);
        const CliRun run = Run({"info"});
        EXPECT_EQ(run.code, 1) << c.faults;
        EXPECT_THAT(run.err, HasSubstr(std::string("velkor info: QVX_USB_J2534: ") + c.reason));
        // Exactly one line on stderr: the reason is printed once.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // An empty message matches any output, so only the unplugged case checks the window's
        // text.
        EXPECT_THAT(run.out, HasSubstr(c.message));
    }
}

TEST_F(DeviceCli, BootImageReachesTheDeviceWithProgressLines) {
    RegisterDevice("QVX_USB_J2534");
    // The 7 bytes past whole KiB leave a short tail, which the byte-for-byte compare below also
    // covers.
    const std::string image = TestBytes(100 * 1024 + 7, 5);
    testutil::WriteFile(folder / "boot.bin", image);
    const CliRun run = Run({"flash", "--boot", folder / "boot.bin"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReceivedImage(), image);
    EXPECT_EQ(Commands("fw_block").size(), 101u);  // IOCTL_FW_BLOCK: a boot image is never V2
    // Not a terminal: plain lines, one per tenth of the way, no carriage returns.
    EXPECT_THAT(run.out, HasSubstr("Download:50 %"));
    EXPECT_THAT(run.out, HasSubstr("Download:100 %"));
    EXPECT_THAT(run.out, Not(HasSubstr("Download:51 %")));
    EXPECT_THAT(run.out, Not(HasSubstr("\r")));
    EXPECT_THAT(run.out, HasSubstr("Software Update Done. Please reset device\n"));
    EXPECT_EQ(run.err, "");
}

TEST_F(DeviceCli, BootFailuresSayWhyWithExitCodeOne) {
    testutil::WriteFile(folder / "boot.bin", TestBytes(20 * 1024, 1));
    struct Case {
        const char* faults;
        std::string file;
        const char* reason;
    };
    // A missing file fails before the device is touched; with three blocks let through, the fourth
    // is the one reported as refused.
    const Case cases[] = {
        {"", folder / "missing.bin", "no boot image "},
        {"refuse_blocks_after=3\n", folder / "boot.bin", "block 4 refused: status 7"},
        {"refuse_end=1\n", folder / "boot.bin", "the transfer end was refused"},
        {"unplugged=1\n", folder / "boot.bin", "the device is not plugged in"},
    };
    RegisterDevice("QVX_USB_J2534");
    for (const Case& c : cases) {
        SetFaults(c.faults);
        // The image is removed before each case so ReceivedImage shows only what this case left.
        std::filesystem::remove(StateDir() + "/image.bin");
        const CliRun run = Run({"flash", "--boot", c.file});
        // Each failure exits 1 and puts the command's name before its reason.
        EXPECT_EQ(run.code, 1) << c.faults;
        EXPECT_THAT(run.err, HasSubstr(c.reason)) << c.faults;
        EXPECT_THAT(run.err, HasSubstr("velkor flash: "));
        EXPECT_THAT(run.out, Not(HasSubstr("Software Update Done")));
        // None of these failures leaves an accepted image behind.
        EXPECT_EQ(ReceivedImage(), "");
    }
}

TEST_F(DeviceCli, UnpluggedMidTransferEndsTheFlash) {
    RegisterDevice("QVX_USB_J2534");
    testutil::WriteFile(folder / "boot.bin", TestBytes(400 * 1024, 2));
    // A delay per block slows the transfer enough for the other thread to unplug the device
    // partway through.
    SetFaults("block_delay_ms=2\n");
    std::atomic<bool> done{false};
    std::thread unplug([&] {  // pulls the cable once blocks are flowing
        // done ends the wait if the run finishes before 20 blocks are logged.
        testutil::WaitFor([&] { return done || Commands("fw_block").size() >= 20; }, 60);
        SetFaults("unplugged=1\n");
    });
    const CliRun run = Run({"flash", "--boot", folder / "boot.bin"});
    // Set before join, so the helper thread is not left waiting out the whole WaitFor limit when
    // the run ended first.
    done = true;
    unplug.join();
    EXPECT_EQ(run.code, 1);
    // The unplug shows up as a block refused with status 8, and the run ends with exit code 1.
    EXPECT_THAT(run.err, HasSubstr("refused: status 8"));
    EXPECT_THAT(run.out, HasSubstr("Software Update failed at block"));
    // Fewer than 400 blocks shows that the transfer stopped early rather than finishing.
    EXPECT_LT(Commands("fw_block").size(), 400u);
    EXPECT_EQ(Commands("fw_transfer_end").size(), 1u);  // the device leaves its receiving state
    EXPECT_EQ(ReceivedImage(), "");
}

TEST_F(DeviceCli, BatchGoesOnAfterAFailureAndReportsEachDevice) {
    // Three interfaces; the second one's library lacks an export and cannot be loaded.
    RegisterDevice("QVX_USB_J2534");
    RegisterDevice("QVX_WIFIAP_J2534", SIM_LIBRARY_NOVOLT);
    RegisterDevice("QVX_USB_J2534_UDS_SIM");
    const std::string image = TestBytes(8 * 1024 + 1, 9);
    testutil::WriteFile(folder / "boot.bin", image);
    // The same batch runs twice, once with --all and once naming each device, and both rounds must
    // report alike.
    for (const auto& devices : std::vector<std::vector<std::string>>{
             {"--all"},
             {"--device", "QVX_USB_J2534", "--device", "QVX_WIFIAP_J2534", "--device",
              "QVX_USB_J2534_UDS_SIM"}}) {
        // The journal is cleared each round so the counts below cover this round only.
        std::filesystem::remove(StateDir() + "/journal");
        std::vector<std::string> args{"flash", "--boot", folder / "boot.bin"};
        args.insert(args.end(), devices.begin(), devices.end());
        const CliRun run = Run(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_THAT(run.out, HasSubstr("QVX_USB_J2534: done\n"));
        EXPECT_THAT(run.out, HasSubstr("QVX_USB_J2534_UDS_SIM: done\n"));
        EXPECT_THAT(run.out, HasSubstr("QVX_WIFIAP_J2534: failed: error loading J2534 DLL "
                                       "function pointers"));
        // The run exits 1 when any device fails, even though the others finish.
        EXPECT_THAT(run.err, HasSubstr("velkor flash: 1 of 3 devices failed"));
        int ends = 0;  // both good devices took the image
        for (auto& o : Commands("fw_transfer_end")) ends += Text(o, "status") == "0";
        EXPECT_EQ(ends, 2);
        int opened = 0;
        for (auto& o : Journal()) opened += Text(o, "call") == "PassThruOpen";
        // The device whose library failed to load is never opened, so only two opens are logged.
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(ReceivedImage(), image);
    }
}

TEST_F(DeviceCli, WifiAccessPointModeSendsTheModeAndRecordsTheAddress) {
    RegisterDevice("QVX_USB_J2534");
    RegisterDevice("QVX_WIFI_AP_J2534_CAN0");
    CliRun run = Run({"wifi", "ap"});  // no terminal, no --yes: the question stays unanswered
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("not confirmed: give --yes"));
    // An unconfirmed run sends no mode.
    EXPECT_TRUE(Commands("network_mode").empty());
    run = Run({"wifi", "ap", "--yes"});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto modes = Commands("network_mode");
    ASSERT_EQ(modes.size(), 1u);
    // The mode goes as three-digit text: 001 for ap here, 000 for static and 002 for lte in the
    // tests below.
    EXPECT_EQ(Text(modes[0], "text"), "001");
    // Both registrations get the SSDP value, not only the one the command went through.
    for (const char* key : {"QVX_USB_J2534", "QVX_WIFI_AP_J2534_CAN0"}) {
        auto k =
            platform::RegistryKey::Open(std::string("Software\\PassThruSupport.04.04\\") + key);
        ASSERT_TRUE(k) << key;
        std::uint32_t ssdp = 0;
        EXPECT_TRUE(k->QueryDword("SSDP", ssdp)) << key;
        EXPECT_EQ(ssdp, 0xC0A81401u) << key;
    }
}

TEST_F(DeviceCli, WifiChecksAndRefusalsAsTheDialog) {
    RegisterDevice("QVX_USB_J2534");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* faults;
        const char* reason;
        std::vector<std::string> sent;  // setting commands the device got, in order
    };
    // The first two cases fail in checking before any setting is sent; the third sends SSID,
    // password and mode, then stops at the refused mode.
    const Case cases[] = {
        {{"static", "--ssid", "Shop"}, {}, "", "Please provide Wifi Password", {}},
        {{"static", "--ssid", "Shop", "--local-ip", "10.0.0.300"},
         {"VELKOR_WIFI_PASSWORD=pw"},
         "",
         "Local IP \"10.0.0.300\" is not a valid IPv4 address.",
         {}},
        {{"wifi-mqtt", "--ssid", "Shop", "--yes"},
         {"VELKOR_WIFI_PASSWORD=pw"},
         "refuse_setting=network_mode\n",
         "The device refused the network mode (status 7). Nothing more was sent.",
         {"wifi_ssid", "wifi_password", "network_mode"}},
    };
    for (const Case& c : cases) {
        SetFaults(c.faults);
        // Clearing the journal for each case keeps earlier cases' commands out of the compare.
        std::filesystem::remove(StateDir() + "/journal");
        std::vector<std::string> args{"wifi"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Passwords come only through the environment here: the first case gives none and fails on
        // that.
        const CliRun run = Run(args, c.env);
        EXPECT_EQ(run.code, 1) << c.reason;
        EXPECT_THAT(run.err, HasSubstr(c.reason));
        std::vector<std::string> sent;
        // read_hw_info is dropped so that only setting commands are compared, in the order they
        // were sent.
        for (auto& o : Ioctls())
            if (Text(o, "command") != "read_hw_info") sent.push_back(Text(o, "command"));
        EXPECT_EQ(sent, c.sent) << c.reason;
    }
}

TEST_F(DeviceCli, WifiStaticModeSendsTheTypedValues) {
    RegisterDevice("QVX_USB_J2534");
    const CliRun run = Run({"wifi", "static", "--ssid", "Shop", "--local-ip", "10.0.0.7",
                            "--gateway", "10.0.0.1", "--yes"},
                           {"VELKOR_WIFI_PASSWORD=s3cret"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("HEX IP: 0A000007"));
    std::vector<std::pair<std::string, std::string>> sent;
    for (auto& o : Ioctls())
        if (Text(o, "command") != "read_hw_info")
            sent.emplace_back(Text(o, "command"), Text(o, "text"));
    const std::vector<std::pair<std::string, std::string>> expected{{"wifi_ssid", "Shop"},
                                                                    {"wifi_password", "s3cret"},
                                                                    {"local_ip", "10.0.0.7"},
                                                                    {"gateway", "10.0.0.1"},
                                                                    {"network_mode", "000"}};
    // Static mode sends the mode last, after the network name, the password and both addresses.
    EXPECT_EQ(sent, expected);
}

TEST_F(DeviceCli, WifiLteRecordsTheMqttTextUnderTheDevicesOwnMac) {
    RegisterDevice("QVX_USB_J2534");
    RegisterDevice("QVX_WIFI_MQTT_J2534_CAN1");
    // The MAC set here must end up inside the stored MQTT text.
    SetFaults("mac=00112233AABB\n");
    const CliRun run =
        Run({"wifi", "lte", "--mqtt-server", "10.0.0.5", "--mqtt-user", "fleet", "--yes"},
            {"VELKOR_MQTT_PASSWORD=pw"});
    EXPECT_EQ(run.code, 0) << run.err;
    for (const char* key : {"QVX_USB_J2534", "QVX_WIFI_MQTT_J2534_CAN1"}) {
        auto k =
            platform::RegistryKey::Open(std::string("Software\\PassThruSupport.04.04\\") + key);
        ASSERT_TRUE(k) << key;
        std::string text, plain;
        ASSERT_TRUE(k->QueryString("MQTT", text)) << key;
        EXPECT_THAT(run.out, HasSubstr("MQTT Cfg: " + text));
        ASSERT_TRUE(sim::OpenMqttConfig(text, plain)) << text;  // as the Wi-Fi variant opens it
        // Once opened, the text is server:port;user;password;MAC, with port 1883 filled in
        // although no port was given.
        EXPECT_EQ(plain, "10.0.0.5:1883;fleet;pw;00112233AABB");
    }
    std::vector<std::string> sent;
    for (auto& o : Ioctls())
        if (Text(o, "command") != "read_hw_info")
            sent.push_back(Text(o, "command") + "=" + Text(o, "text"));
    // In lte mode the mode goes first and the MQTT settings follow, port included.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"network_mode=002", "mqtt_server=10.0.0.5",
                                        "mqtt_port=1883", "mqtt_user=fleet", "mqtt_password=pw"}));
}

}  // namespace
