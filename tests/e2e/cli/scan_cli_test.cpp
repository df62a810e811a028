// devices --scan inside the test's own network: the serial ports and the Wi-Fi device that
// answers the tool's search on the loopback interface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "private_network.h"
#include "sim_announce.h"

using ::testing::HasSubstr;

namespace {

class ScanCli : public CliTest {
protected:
    void SetUp() override {
        std::string reason;
        if (!testutil::EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
        CliTest::SetUp();
        testutil::WriteFile(program + "/Passthru.ini",
                            "[TCP]\nSSDPort=1900\nSSDPInterface=127.0.0.1\n");
    }
};

TEST_F(ScanCli, ListsSerialPortsAndTheDevicesSsdpFinds) {
    sim::SsdpAnnouncer device;
    sim::AnnounceOptions options;
    options.name = "QVX_WIFIAP_J2534-A0B1C2D3E4F5";
    options.notify = false;  // found only by answering the tool's search
    std::string error;
    ASSERT_TRUE(device.Start(options, &error)) << error;
    RegisterDevice("QVX_USB_J2534");
    const CliRun run =
        Run({"devices", "--scan", "--timeout", "2"}, {"VELKOR_SERIAL_PORTS=/dev/ttyVIRT0"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("QVX_USB_J2534\ttest\t"));
    EXPECT_THAT(run.out, HasSubstr("serial\t/dev/ttyVIRT0\t\n"));
    EXPECT_THAT(run.out, HasSubstr("network\tQVX_WIFIAP_J2534-A0B1C2D3E4F5\t127.0.0.1\n"));
}

TEST_F(ScanCli, NoDeviceOnTheNetworkListsNone) {
    const CliRun run = Run({"devices", "--scan", "--timeout", "1"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("no J2534 interface is registered\n"));
    EXPECT_EQ(run.out.find("network\t"), std::string::npos);
}

}  // namespace
