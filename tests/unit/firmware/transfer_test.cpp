// Firmware images sent to the simulated device: the blocks it received (its journal), the
// image it took (image.bin), the progress and messages the user saw (the sink).
#include <gtest/gtest.h>

#include <filesystem>

#include "firmware/transfer.h"
#include "recording_sink.h"
#include "sim_fixture.h"
#include "support/key_text.h"
#include "support/sealed_file.h"

namespace {

using Messages = std::vector<std::string>;

// Builds a repeatable test image of the given size. The i / 251 term matters: 7 * 256 is a
// multiple of 256, so without it byte i and byte i + 256 would be equal. With it, blocks differ
// from one another, and a block sent twice or out of order changes the received image.
std::string Image(std::size_t size) {
    std::string image(size, '\0');
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>(i * 7 + i / 251);
    return image;
}

class TransferTest : public SimTest {
protected:
    // Each test gets a connected channel to the simulated device and a journal with no blocks from
    // earlier tests.
    void SetUp() override {
        SimTest::SetUp();
        channel = ConnectSim();
        std::remove((StateDir() + "/journal").c_str());
    }

    // The firmware commands the device received: "fw_block:1024" per block (with its
    // status when it was refused), "fw_transfer_end" (":7" when refused).
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const auto& o : Ioctls()) {
            std::string c = Text(o, "command");
            // rfind at position 0 is a starts-with test, so only commands beginning with "fw_" are
            // kept.
            if (c.rfind("fw_", 0) != 0) continue;
            // Only block entries that carry a length get ":length". A block refused because the
            // device was unplugged is recorded without one, and shows as "fw_block!8".
            if (c.rfind("fw_block", 0) == 0 && o.has_key("length")) c += ":" + o.get("length");
            // Status "0" means accepted and adds nothing. Any other status is appended after "!",
            // e.g. a refused end becomes "fw_transfer_end!7".
            if (o.get("status") != "0") c += "!" + o.get("status");
            out.push_back(c);
        }
        return out;
    }
    // The image the device kept, which is compared byte for byte with what was sent.
    std::string Received() const { return testutil::ReadFile(StateDir() + "/image.bin"); }
    std::string File(const std::string& name, const std::string& content) const {
        testutil::WriteFile(StateDir() + "/" + name, content);
        return StateDir() + "/" + name;
    }

    J2534_ULONG channel = 0;
    RecordingSink sink;
};

// Expected command list for a transfer that succeeds: one "kind:n" per block, then an end with no
// status. For example, Blocks({1024, 1}) gives {"fw_block:1024", "fw_block:1", "fw_transfer_end"}.
std::vector<std::string> Blocks(std::vector<std::size_t> lengths, const char* kind = "fw_block") {
    std::vector<std::string> out;
    for (std::size_t n : lengths) out.push_back(std::string(kind) + ":" + std::to_string(n));
    out.push_back("fw_transfer_end");
    return out;
}

}  // namespace

// Progress is reported only while bytes remain, as 100 minus the remaining share. For 3172 bytes,
// 2148, then 1124, then 100 bytes remain, giving 33, 65 and 97. A single block, including the
// empty image, reports nothing.
TEST_F(TransferTest, ImagesGoOutInBlocksOf1024WithProgress) {
    struct {
        std::size_t size;
        std::vector<std::size_t> blocks;
        Messages progress;
    } cases[] = {
        {1024, {1024}, {}},
        {1025, {1024, 1}, {"Download:100 %"}},
        {2048, {1024, 1024}, {"Download:50 %"}},
        {0, {0}, {}},
        {3172, {1024, 1024, 1024, 100}, {"Download:33 %", "Download:65 %", "Download:97 %"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The journal and progress are cleared per case so that Commands() and sink.progress hold
        // this case alone.
        std::remove((StateDir() + "/journal").c_str());
        sink.progress.clear();
        const std::string image = Image(c.size);
        const firmware::TransferOutcome out =
            firmware::TransferBootFirmware(channel, File("boot.bin", image), false, sink);
        EXPECT_TRUE(out.ok) << out.reason;
        EXPECT_EQ(out.blocks, c.blocks.size());
        EXPECT_EQ(Commands(), Blocks(c.blocks));
        EXPECT_EQ(sink.progress, c.progress);
        EXPECT_EQ(Received(), image);
        // A transfer that succeeds puts no message in the sink; the "done" message comes only from
        // the update calls.
        EXPECT_TRUE(sink.messages.empty());
    }
}

TEST_F(TransferTest, SealedImageOpensUnderItsKeyAndUsesTheBlockKind) {
    // 5000 bytes is four full blocks plus 904. With the flag true the blocks go out as
    // fw_block_v2; the calls with false in this file send fw_block.
    const std::string image = Image(5000), key = Crc64KeyText("0b7e3c52-3f0e-4d8a");
    const std::string path = File("app.dfu", SealPayload(image, key));
    ASSERT_TRUE(firmware::TransferSealedFirmware(channel, key, path, true, sink).ok);
    EXPECT_EQ(Commands(), Blocks({1024, 1024, 1024, 1024, 904}, "fw_block_v2"));
    EXPECT_EQ(Received(), image);
    // The last detail is the rate text with nothing remaining, which reads "took m:ss".
    EXPECT_NE(sink.details.back().find("took"), std::string::npos) << sink.details.back();
}

// Whatever goes wrong, the end command is sent once and "Software Update Done" is never said.
TEST_F(TransferTest, FailuresEndTheTransferAndSayWhere) {
    // 5 * 1024 bytes means five full blocks, so "block 3 of 5" names the third. Failures before
    // any block still send an end with status 7.
    const std::string image = Image(5 * 1024), key = Crc64KeyText("uuid");
    struct Case {
        const char* what;
        std::string faults, file;
        bool unplugAfterSecond;
        std::vector<std::string> commands;
        std::vector<std::string> said;  // parts of the one message
    } cases[] = {
        {"invalid file",
         "",
         SealPayload(image, Crc64KeyText("another uuid")),
         false,
         {"fw_transfer_end!7"},
         {firmware::kInvalidFile}},
        {"damaged file",
         "",
         "not a sealed text",
         false,
         {"fw_transfer_end!7"},
         {firmware::kInvalidFile}},
        {"block refused",
         "refuse_blocks_after=2\n",
         SealPayload(image, key),
         false,
         {"fw_block:1024", "fw_block:1024", "fw_block:1024!7", "fw_transfer_end!7"},
         {"block 3 of 5", "status 7 (failed)"}},
        {"end refused",
         "refuse_end=1\n",
         SealPayload(image, key),
         false,
         {"fw_block:1024", "fw_block:1024", "fw_block:1024", "fw_block:1024", "fw_block:1024",
          "fw_transfer_end!7"},
         {"did not accept the end"}},
        {"unplugged mid-transfer",
         "",
         SealPayload(image, key),
         true,
         {"fw_block:1024", "fw_block:1024", "fw_block!8", "fw_transfer_end!8"},
         {"block 3 of 5", "status 8 (device not connected)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFaults(c.faults);
        std::remove((StateDir() + "/journal").c_str());
        // image.bin is removed so the check at the end of the loop shows that no failed transfer
        // leaves an image behind.
        std::remove((StateDir() + "/image.bin").c_str());
        sink.messages.clear();
        sink.progress.clear();
        // The progress callback receives the block count. In the unplug case the fault is set
        // after the second block, so the third block and the end both meet status 8.
        sink.onProgress = [&](std::size_t n) {
            if (c.unplugAfterSecond && n == 2) SetFaults("unplugged=1\n");
        };
        const firmware::TransferOutcome out =
            firmware::TransferSealedFirmware(channel, key, File("app.dfu", c.file), false, sink);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.reason.empty());
        EXPECT_EQ(Commands(), c.commands);
        // Exactly one message is expected, holding every part listed in said.
        ASSERT_EQ(sink.messages.size(), 1u);
        for (const std::string& part : c.said)
            EXPECT_NE(sink.messages[0].find(part), std::string::npos) << sink.messages[0];
        EXPECT_FALSE(std::filesystem::exists(StateDir() + "/image.bin"));
    }
    // Faults are cleared so the last case's setting does not carry past this test.
    SetFaults("");
}

TEST_F(TransferTest, ApplicationUpdateFromTheManifestEntry) {
    const std::string image = Image(3000), dir = StateDir();
    AppInfoMap apps;
    // The entry for version 1.1.0-2025 points at Firmware/app.dfu, sealed under "uuid-a".
    apps["{A}"] = AppInfo{"1.1.0-2025", "Firmware", "", "app.dfu", "app.dfu", "", "uuid-a", false};
    std::filesystem::create_directory(dir + "/Firmware");
    testutil::WriteFile(dir + "/Firmware/app.dfu", SealPayload(image, Crc64KeyText("uuid-a")));
    const Messages connect = {"Please connect with device"};
    const AppInfoMap none;
    struct Case {
        const char* what;
        J2534_ULONG channel;
        std::string faults, version;
        const AppInfoMap* apps;
        Messages messages;
        bool sent;
    } cases[] = {
        {"no channel", 0, "", "1.1.0-2025", &apps, connect, false},
        {"device does not answer", channel, "unplugged=1\n", "1.1.0-2025", &apps, connect, false},
        {"no manifest", channel, "", "1.1.0-2025", &none, {}, false},
        {"no such version", channel, "", "9.9", &apps, {firmware::kFileNotFound}, false},
        {"done", channel, "", "1.1.0-2025", &apps, {firmware::kUpdateDone}, true},
    };
    // Both a zero channel and a device that does not answer get the connect message. An empty map
    // gets no message, and an unknown version gets kFileNotFound. Only "done" sends commands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFaults(c.faults);
        std::remove((StateDir() + "/journal").c_str());
        sink.messages.clear();
        EXPECT_EQ(firmware::UpdateApplication(c.channel, *c.apps, c.version, dir, sink).ok, c.sent);
        EXPECT_EQ(sink.messages, c.messages);
        EXPECT_EQ(Commands().empty(), !c.sent) << Commands().size();
    }
    // image.bin still holds what the "done" case sent, since nothing after it sent an image.
    EXPECT_EQ(Received(), image);
    std::filesystem::remove(dir + "/Firmware/app.dfu");
    sink.messages.clear();
    // A known version whose file is gone also gets kFileNotFound.
    EXPECT_FALSE(firmware::UpdateApplication(channel, apps, "1.1.0-2025", dir, sink).ok);
    EXPECT_EQ(sink.messages, Messages{firmware::kFileNotFound});
}

// An image opened ahead serves the press only while the file holds the bytes it opened.
TEST_F(TransferTest, PreparedImageIsUsedOnlyForTheSameBytes) {
    const std::string key = Crc64KeyText("uuid"), path = StateDir() + "/app.dfu";
    const std::string first = Image(3000), second = Image(2000);
    testutil::WriteFile(path, SealPayload(first, key));
    firmware::CPreparedImage prepared;
    prepared.Prepare(path, key);
    // Take hands the image out only for the prepared path and key. A different key or path gets
    // nullptr.
    EXPECT_EQ(prepared.Take(path, Crc64KeyText("other")), nullptr);
    EXPECT_EQ(prepared.Take(path + ".other", key), nullptr);
    const auto image = prepared.Take(path, key);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(*image, first);

    testutil::WriteFile(path, SealPayload(second, key));  // replaced after the preparation
    // Once the file no longer holds the prepared bytes, Take refuses, and the transfer opens the
    // file itself and sends the new content.
    EXPECT_EQ(prepared.Take(path, key), nullptr);
    ASSERT_TRUE(firmware::TransferSealedFirmware(channel, key, path, false, sink, &prepared).ok);
    EXPECT_EQ(Received(), second);

    testutil::WriteFile(path, "damaged");
    // Preparing a file that does not open leaves nothing to take.
    prepared.Prepare(path, key);
    EXPECT_EQ(prepared.Take(path, key), nullptr);  // it did not open
}

TEST_F(TransferTest, BootUpdateSendsTheChosenFile) {
    // A zero channel gets the connect message, an unplugged device fails with no message, and a
    // working device passes silently.
    EXPECT_FALSE(firmware::ReadyForBootUpdate(0, sink));
    EXPECT_EQ(sink.messages, Messages{"Please connect with device"});
    sink.messages.clear();
    SetFaults("unplugged=1\n");
    EXPECT_FALSE(firmware::ReadyForBootUpdate(channel, sink));  // says nothing
    SetFaults("");
    ASSERT_TRUE(firmware::ReadyForBootUpdate(channel, sink));
    EXPECT_TRUE(sink.messages.empty());

    // An empty path fails without a message. The missing file gets the one message, which names
    // it, and neither call sends a command.
    EXPECT_FALSE(firmware::UpdateBoot(channel, "", sink).ok);  // chooser cancelled
    EXPECT_FALSE(firmware::UpdateBoot(channel, StateDir() + "/missing.bin", sink).ok);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("missing.bin"), std::string::npos);
    EXPECT_TRUE(Commands().empty());

    sink.messages.clear();
    // 70000 bytes is 68 full blocks plus 368.
    const std::string image = Image(70000);
    ASSERT_TRUE(firmware::UpdateBoot(channel, File("boot.bin", image), sink).ok);
    EXPECT_EQ(sink.messages, Messages{firmware::kUpdateDone});
    EXPECT_EQ(Received(), image);
}

TEST(TransferTexts, ProgressAndRate) {
    // The first argument is what remains of the total: 1 of 4 gives 100 - 25 = 75, and 1 of 1025
    // truncates to 0, giving 100.
    EXPECT_EQ(firmware::ProgressText(1, 4), "Download:75 %");
    EXPECT_EQ(firmware::ProgressText(1, 1025), "Download:100 %");
    // The ratio in single precision: 0.29 is 0.28999999 there, cut to 28; 0.65 to 64.
    EXPECT_EQ(firmware::ProgressText(29, 100), "Download:72 %");
    EXPECT_EQ(firmware::ProgressText(65, 100), "Download:36 %");
    // Rates use decimal units: 2000000 B/s is 2.00 MB/s and 4000000 bytes left takes 2 s. 51200
    // B/s is 51.2 kB/s and 6144000 bytes take 120 s, shown as 2:00. With 0 remaining the elapsed
    // 2.1 s is shown as "took 0:02". Zero elapsed time gives only the rate.
    EXPECT_EQ(firmware::RateText(2000000, 1.0, 4000000), "2.00 MB/s, 0:02 left");
    EXPECT_EQ(firmware::RateText(51200, 1.0, 6144000), "51.2 kB/s, 2:00 left");
    EXPECT_EQ(firmware::RateText(4194304, 2.1, 0), "2.00 MB/s, took 0:02");
    EXPECT_EQ(firmware::RateText(0, 0.0, 10), "0.0 kB/s");
}
