// The device row of the real main window against the simulated device and the reference web
// service: connect and disconnect, hardware information, Web DL into "Ver:", the firmware
// updates with their progress, and the row blocked while work runs.
#include "gui_fixture.h"  // first: gtest must precede the X11 macros

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>

#include <filesystem>
#include <sstream>

#include "app/device_work.h"
#include "app/ssdp_fltk.h"
#include "app/velkor_esp32_gui.h"
#include "firmware/transfer.h"
#include "firmware/web_dl.h"
#include "net/json.h"
#include "platform/connectivity.h"
#include "published_service.h"

namespace fs = std::filesystem;
using testutil::GuiFixture;
using Texts = std::vector<std::string>;

namespace {

constexpr char kNoInternet[] =
    "Thanks for your time to use app, please verify you internet connection! Application need "
    "Internet Connection ?";

// Builds a repeatable payload whose bytes depend on `seed`, so the published files differ and a
// transferred image can be compared byte for byte with its source. Each byte is i*13 + seed +
// i/1009, cut to a char. For example, with seed 1 byte 0 is 1 and byte 1 is 14, and from index
// 1009 on every byte gains one more.
std::string Bytes(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 13 + seed + i / 1009);
    return s;
}

// Runs `step` once from the event checks of work in progress, `seconds` from now.
struct Later {
    // The timeout carries `this` as its data, so the object must stay where it is until it runs or
    // is destroyed. It fires only while FLTK handles events, for example during the event checks
    // of a button callback that blocks.
    Later(double seconds, std::function<void()> step) : step(std::move(step)) {
        Fl::add_timeout(seconds, Run, this);
    }
    // Removing the timeout here means a Later that never fired cannot be called after its stack
    // frame is gone.
    ~Later() { Fl::remove_timeout(Run, this); }
    static void Run(void* self) {
        auto* later = static_cast<Later*>(self);
        // `ran` is set before the step runs, so a test can assert that its checks inside the step
        // really happened.
        later->ran = true;
        later->step();
    }
    std::function<void()> step;
    bool ran = false;
};

// Runs `step` every 2 ms from the event checks while it lives.
struct Sampler {
    explicit Sampler(std::function<void()> step) : step(std::move(step)) {
        // The first sample runs with zero delay. Each run reschedules itself, so sampling goes on
        // until the Sampler is destroyed.
        Fl::add_timeout(0.0, Run, this);
    }
    ~Sampler() { Fl::remove_timeout(Run, this); }
    static void Run(void* self) {
        static_cast<Sampler*>(self)->step();
        Fl::repeat_timeout(0.002, Run, self);
    }
    std::function<void()> step;
};

// Points the pass-through library lookup at a temporary folder with one simulated device entry. It
// also sets up a state folder in which the tests write faults and read the journal and the
// received image.
class DeviceWindow : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        fs::create_directories(m_tmp / "passthru");
        fs::create_directories(state);
        // Both variables are overwritten here and unset in TearDown, so each test sees only its
        // own temporary folders.
        setenv("PASSTHRU_DIR", (m_tmp / "passthru").c_str(), 1);
        setenv("PASSTHRU_SIM_STATE", state.c_str(), 1);
        // The entry names the device "QVX_USB_J2534" and takes its library path from the
        // SIM_LIBRARY macro through string-literal concatenation.
        testutil::WriteFile(m_tmp / "passthru/QVX_USB_J2534.json",
                            "{\"NAME\":\"QVX_USB_J2534\",\"FUNCTION_LIB\":\"" SIM_LIBRARY "\"}");
        // With a probe that reports kInternet, a connect does not raise the no-Internet alert.
        // Tests replace the probe to reach that path.
        platform::SetConnectivityProbe([] { return platform::kInternet; });
    }
    void TearDown() override {
        // An open connection is closed before the fixture tears down, so none outlives the test.
        if (Window() && Window()->m_bConnected) Window()->CloseDevice();
        platform::SetConnectivityProbe({});
        unsetenv("PASSTHRU_DIR");
        unsetenv("PASSTHRU_SIM_STATE");
        GuiFixture::TearDown();
    }

    // Rewrites the whole fault file, so each call replaces all earlier faults, and an empty string
    // clears them.
    void Faults(const std::string& lines) { testutil::WriteFile(state + "/faults", lines); }
    // The journal's calls and commands: "PassThruClose", "fw_block", "fw_transfer_end:7".
    Texts Calls() const {
        Texts calls;
        std::istringstream in(testutil::ReadFile(state + "/journal"));
        for (std::string line; std::getline(in, line);) {
            const json::jobject o = json::jobject::parse(line);
            std::string call = o.get(o.has_key("command") ? "command" : "call");
            call = call.substr(1, call.size() - 2);
            if (o.get("status") != "0") call += ":" + o.get("status");
            calls.push_back(call);
        }
        return calls;
    }
    // Counts exact matches only. "fw_block" therefore does not count "fw_block_v2", and it does
    // not count an entry that carries a ":status" suffix.
    int Count(const std::string& call) const {
        const Texts calls = Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // Only sets the text of the choice. The connect button's callback reads it when it runs.
    void Choose(Fl_Input_Choice* choice, const char* text) { choice->value(text); }

    // Publishes two firmware versions; the second, large one for a transfer to watch.
    void Publish() {
        // `error` receives the service's reason and is printed if publishing fails.
        std::string error;
        ASSERT_TRUE(service.Publish(files, error)) << error;
    }

    testutil::TempDir m_tmp;
    // Built from m_tmp, which is declared just above and so is constructed first.
    std::string state = m_tmp / "state";
    testutil::PublishedService service;
    // The second file has 300000 bytes. The update test expects 293 fw_block_v2 calls for it,
    // which matches blocks of 1024 bytes (300000 / 1024 rounded up). The boot test fits the same
    // size, with 10000 bytes giving 10 blocks.
    const std::vector<testutil::PublishedFile> files = {
        {"1.0.0-2024", "3c9f1e2a-6b7d-4e58-a1c0-9d8e7f6a5b41", "app_1.0.0.dfu", Bytes(40000, 1)},
        {"1.1.0-2025", "8e2d4c6b-1a3f-4b5e-9c7d-0f1e2d3c4b5a", "app_1.1.0.dfu", Bytes(300000, 2)},
    };
};

}  // namespace

TEST_F(DeviceWindow, ConnectTogglesTheLabelAndShowsTheHardware) {
    CVelkor_ESP32_GUI& g = MakeWindow();
    // The callback runs the connect to its end before it returns. The simulator answers with
    // channel 257 and its MAC.
    g.m_ConnectButton->do_callback();
    EXPECT_STREQ(g.m_ConnectButton->label(), "Disconnect");
    EXPECT_TRUE(g.m_bConnected);
    EXPECT_EQ(g.m_ChannelId, 257u);
    EXPECT_EQ(g.m_DeviceMac, "A0B1C2D3E4F5");
    g.m_HwInfoButton->do_callback();
    // The hardware text appears twice: once from the connect itself and once from the HW Info
    // press.
    EXPECT_EQ(m_dialogs.alerts, Texts(2, "2.1.0,rev 0.2"));

    g.m_ConnectButton->do_callback();
    EXPECT_STREQ(g.m_ConnectButton->label(), "&Connect with Dev");
    EXPECT_FALSE(g.m_bConnected);
    EXPECT_EQ(Calls().back(), "PassThruClose");
    g.m_HwInfoButton->do_callback();  // the channel is known, the library is not loaded
    EXPECT_EQ(m_dialogs.alerts.back(), "Please connect with device");

    // Without the Internet the connection stands, after its message.
    platform::SetConnectivityProbe([] { return platform::kLocalNetwork; });
    // Cleared so that only the reconnect's alerts are compared.
    m_dialogs.alerts.clear();
    g.m_ConnectButton->do_callback();
    EXPECT_TRUE(g.m_bConnected);
    // The no-Internet message comes first, and the connect still goes on to read the hardware.
    EXPECT_EQ(m_dialogs.alerts, (Texts{kNoInternet, "2.1.0,rev 0.2"}));
}

TEST_F(DeviceWindow, FinderEntriesWhileConnectedOnlyDisconnect) {
    CVelkor_ESP32_GUI& g = MakeWindow();
    // For each finder entry, the real device is connected first. Then the connect press with the
    // finder entry chosen must only disconnect.
    for (const char* finder : {"QVX_USB_J2534_XXX", "QVX_WIFIAP_J2534_XXX"}) {
        SCOPED_TRACE(finder);
        Choose(g.m_DeviceChoice, "QVX_USB_J2534");
        g.m_ConnectButton->do_callback();
        ASSERT_TRUE(g.m_bConnected);
        // The journal length before the press. One more line, the close, is allowed below.
        const std::size_t calls = Calls().size();
        m_dialogs.alerts.clear();
        Choose(g.m_DeviceChoice, finder);
        g.m_ConnectButton->do_callback();
        EXPECT_FALSE(g.m_bConnected);
        EXPECT_STREQ(g.m_ConnectButton->label(), "&Connect with Dev");
        EXPECT_EQ(Calls().size(), calls + 1);  // the close, nothing else
        EXPECT_TRUE(m_dialogs.alerts.empty());
    }
}

TEST_F(DeviceWindow, FinderEntriesWhileDisconnectedOpenTheFinder) {
    CVelkor_ESP32_GUI& g = MakeWindow();
    struct {
        const char* entry;
        std::uint32_t mode;
    } cases[] = {{"QVX_USB_J2534_XXX", 16}, {"QVX_WIFIAP_J2534_XXX", 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Choose(g.m_DeviceChoice, c.entry);
        std::uint32_t shownMode = 0;
        // Fires from the finder's event loop 0.3 s in. It records the mode and hides the finder,
        // which lets the blocking callback return. If the finder is not shown by then, shownMode
        // stays 0 and the check fails.
        Later close(0.3, [&] {
            if (!g.m_pFinder || !g.m_pFinder->shown()) return;
            shownMode = g.m_pFinder->m_Mode;
            g.m_pFinder->hide();
        });
        g.m_ConnectButton->do_callback();  // returns once the finder is closed
        EXPECT_EQ(shownMode, c.mode);
        EXPECT_FALSE(g.m_bConnected);
        // No journal file at all means the simulated library was never called.
        EXPECT_FALSE(fs::exists(state + "/journal"));  // the device was not touched
    }
}

TEST_F(DeviceWindow, WifiMqttEntryHidesBootUpdateEvenWhenThePressFails) {
    CVelkor_ESP32_GUI& g = MakeWindow();
    // With the device unplugged, the MQTT press fails with two alerts, yet the boot-firmware
    // button is still hidden. The Wi-Fi AP press under the same fault shows the button again.
    Faults("unplugged=1\n");
    Choose(g.m_DeviceChoice, "QVX_WIFI_MQTT_J2534");
    g.m_ConnectButton->do_callback();
    EXPECT_FALSE(g.m_bConnected);
    EXPECT_FALSE(g.m_BootFwButton->visible());
    EXPECT_EQ(m_dialogs.alerts, (Texts{"Please connect device to USB.",
                                       "Failed to find Device.Please connect device thrught USB "
                                       "port."}));
    Choose(g.m_DeviceChoice, "QVX_WIFIAP_J2534");
    g.m_ConnectButton->do_callback();
    EXPECT_TRUE(g.m_BootFwButton->visible());
}

TEST_F(DeviceWindow, WebDlListsTheVersionsAndTheUpdateSendsTheImage) {
    Publish();
    CVelkor_ESP32_GUI& g = MakeWindowWithFolder(service.ServerFolder());
    // Before any Web DL the program folder holds no manifest, so the version list is empty.
    EXPECT_EQ(g.m_VersionChoice->menubutton()->size(), 0);  // nothing kept yet: empty list
    g.m_WebDlButton->do_callback();
    EXPECT_EQ(m_dialogs.alerts, Texts{firmware::kWebDlDone});
    // FLTK's menu size counts the closing null item, so three means two versions.
    ASSERT_EQ(g.m_VersionChoice->menubutton()->size(), 3);
    EXPECT_STREQ(g.m_VersionChoice->value(), "1.0.0-2024");
    // "2/2" counts the two published files.
    EXPECT_STREQ(g.m_StatusDetail->label(), "2/2 done");
    Pump();
    SaveScreenshot(g, "web_dl_done.png");

    g.m_ConnectButton->do_callback();
    ASSERT_TRUE(g.m_bConnected);
    m_dialogs.alerts.clear();
    g.m_VersionChoice->value(1);
    // The 2 ms delay per block keeps the transfer running when the 0.3 s watch fires.
    Faults("block_delay_ms=2\n");  // about 0.6 s for the 293 blocks
    std::string during, detail;
    bool blocked = false;
    // Runs inside the transfer's event checks. It captures the status and the detail, checks that
    // the four buttons are inactive, then presses the close box and every device button.
    Later watch(0.3, [&] {
        during = g.m_StatusField->value();
        // label() can be null, so it is guarded before the copy into a string.
        detail = g.m_StatusDetail->label() ? g.m_StatusDetail->label() : "";
        blocked = !g.m_FirmwareButton->active() && !g.m_WebDlButton->active() &&
                  !g.m_ConnectButton->active() && !g.m_ExitButton->active();
        SaveScreenshot(g, "firmware_transfer_progress.png");
        // The close box waits for the end; a second start from the event checks finds the
        // work running and does nothing.
        g.do_callback();
        g.m_FirmwareButton->do_callback();
        g.m_WebDlButton->do_callback();
        g.m_BootFwButton->do_callback();
        g.m_ConnectButton->do_callback();
    });
    g.m_FirmwareButton->do_callback();
    // Without this, the captured values would be empty and the checks below would say nothing.
    ASSERT_TRUE(watch.ran);
    EXPECT_TRUE(blocked);
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(during.rfind("Download:", 0), 0u) << during;
    EXPECT_NE(detail.find("left"), std::string::npos) << detail;
    // The five presses during the transfer add a single kWorkRunning alert between them, and the
    // update's own alert follows.
    EXPECT_EQ(m_dialogs.alerts, (Texts{app::kWorkRunning, firmware::kUpdateDone}));
    EXPECT_TRUE(g.shown());
    // The simulator stores the received image. Matching files[1] shows that version index 1 picked
    // the 300000-byte file.
    EXPECT_EQ(testutil::ReadFile(state + "/image.bin"), files[1].content);
    // One end and 293 blocks show that the presses during the transfer started no second transfer.
    EXPECT_EQ(Count("fw_transfer_end"), 1);
    EXPECT_EQ(Count("fw_block_v2"), 293);
    EXPECT_STREQ(g.m_StatusField->value(), "Download:100 %");
    EXPECT_TRUE(g.m_FirmwareButton->active());
    EXPECT_TRUE(g.m_bConnected);  // the press from inside did not disconnect
    Pump();
    SaveScreenshot(g, "firmware_transfer_done.png");

    // A later window lists the versions of the manifest this Web DL kept.
    g.m_ConnectButton->do_callback();
    // The device is disconnected first. The new window is made without the server folder, so its
    // list can only come from what the Web DL stored.
    Window()->hide();
    CVelkor_ESP32_GUI& again = MakeWindow();
    EXPECT_EQ(again.m_VersionChoice->menubutton()->size(), 3);
    EXPECT_STREQ(again.m_VersionChoice->value(), "1.0.0-2024");
}

TEST_F(DeviceWindow, UnpluggedMidTransferEndsItAndTheWindowStaysUsable) {
    Publish();
    CVelkor_ESP32_GUI& g = MakeWindowWithFolder(service.ServerFolder());
    g.m_WebDlButton->do_callback();
    g.m_ConnectButton->do_callback();
    g.m_VersionChoice->value(1);
    Faults("block_delay_ms=2\n");
    m_dialogs.alerts.clear();
    // Rewriting the fault file mid-transfer unplugs the device and also drops the block delay,
    // because Faults replaces the whole file.
    Later unplug(0.2, [&] { Faults("unplugged=1\n"); });
    g.m_FirmwareButton->do_callback();
    // Only the error alert appears, carrying status 8, with no kUpdateDone.
    ASSERT_EQ(m_dialogs.alerts.size(), 1u);
    EXPECT_NE(m_dialogs.alerts[0].find("status 8 (device not connected)"), std::string::npos)
        << m_dialogs.alerts[0];
    const Texts calls = Calls();
    // The transfer stops at the first refused block instead of sending the rest, and it still
    // sends the end call.
    EXPECT_EQ(calls[calls.size() - 2], "fw_block_v2:8");  // one refused block, then the end
    EXPECT_EQ(calls.back(), "fw_transfer_end:8");
    EXPECT_TRUE(g.m_FirmwareButton->active());

    // Clearing the faults plugs the device back. HW Info then answers without a reconnect, which
    // shows the connection survived.
    Faults("");
    m_dialogs.alerts.clear();
    g.m_HwInfoButton->do_callback();
    EXPECT_EQ(m_dialogs.alerts, Texts{"2.1.0,rev 0.2"});
}

TEST_F(DeviceWindow, WebDlShowsItsProgressAndNamesAFailedFile) {
    std::vector<testutil::PublishedFile> many;
    // Thirty 65536-byte files, with versions "2.0" to "2.29" and names file_0 to file_29.
    for (int i = 0; i < 30; ++i)
        many.push_back({"2." + std::to_string(i), "uuid-" + std::to_string(i),
                        "file_" + std::to_string(i) + ".dfu", Bytes(65536, i)});
    std::string error;
    ASSERT_TRUE(service.Publish(many, error)) << error;
    // Deleting one stored file makes its download fail, so the alert must name file_20.
    fs::remove(service.StoredPath("file_20.dfu"));
    CVelkor_ESP32_GUI& g = MakeWindowWithFolder(service.ServerFolder());
    Texts seen;
    // Samples every 2 ms during the blocking Web DL, because the progress texts are replaced by
    // the end.
    Sampler sampler([&] {
        seen.push_back(std::string(g.m_StatusField->value()) + " | " +
                       (g.m_StatusDetail->label() ? g.m_StatusDetail->label() : ""));
    });
    g.m_WebDlButton->do_callback();
    ASSERT_EQ(m_dialogs.alerts.size(), 1u);
    EXPECT_EQ(m_dialogs.alerts[0].rfind(firmware::kWebDlFailed, 0), 0u);
    // The expected path keeps the doubled slashes the window builds.
    EXPECT_NE(m_dialogs.alerts[0].find("Velkor_ESP32_XX//Firmware//file_20.dfu"), std::string::npos)
        << m_dialogs.alerts[0];
    const bool progressSeen = std::any_of(seen.begin(), seen.end(), [](const std::string& s) {
        // At least one sample must show the 30-file progress text and a detail with a count
        // followed by a file name on the next line.
        return s.rfind("Download:(30  - ", 0) == 0 && s.find(" done\nfile_") != std::string::npos;
    });
    EXPECT_TRUE(progressSeen) << (seen.empty() ? "no sample" : seen.back());
    EXPECT_TRUE(g.m_WebDlButton->active());

    // A manifest that cannot be fetched is said so, with the server's reason.
    g.m_ServerFolder = service.BaseUrl() + "//Pelmar//nobody//";
    m_dialogs.alerts.clear();
    g.m_WebDlButton->do_callback();
    ASSERT_EQ(m_dialogs.alerts.size(), 1u);
    EXPECT_EQ(m_dialogs.alerts[0].rfind(firmware::kWebDlFailed, 0), 0u);
    EXPECT_NE(m_dialogs.alerts[0].find("Velkor_ESP32_XX//AppConfig.dfu: File not found"),
              std::string::npos)
        << m_dialogs.alerts[0];
}

TEST_F(DeviceWindow, BootUpdateSendsTheChosenFile) {
    CVelkor_ESP32_GUI& g = MakeWindow();
    g.m_BootFwButton->do_callback();  // not connected yet
    EXPECT_EQ(m_dialogs.alerts, Texts{"Please connect with device"});
    EXPECT_TRUE(m_dialogs.chooserTitles.empty());

    g.m_ConnectButton->do_callback();
    m_dialogs.alerts.clear();
    g.m_BootFwButton->do_callback();  // the chooser is cancelled: nothing is sent
    EXPECT_EQ(m_dialogs.chooserTitles, Texts{"Open"});
    EXPECT_EQ(Count("fw_transfer_end"), 0);
    EXPECT_TRUE(m_dialogs.alerts.empty());

    // The file name contains a space.
    const std::string image = Bytes(10000, 9), path = ProgramDir() + "/boot loader.bin";
    testutil::WriteFile(path, image);
    m_dialogs.files = {path};
    g.m_BootFwButton->do_callback();
    EXPECT_EQ(m_dialogs.alerts, Texts{firmware::kUpdateDone});
    EXPECT_EQ(testutil::ReadFile(state + "/image.bin"), image);
    // 10000 bytes go as 10 fw_block calls.
    EXPECT_EQ(Count("fw_block"), 10);
}
