// Web DL against the reference web service: the published manifest fetched, its files brought
// into the program folder (and not again once their CRC matches), failures named; and the
// image the simulated device receives is the plain firmware that was published.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "firmware/manifest.h"
#include "firmware/transfer.h"
#include "firmware/web_dl.h"
#include "platform/paths.h"
#include "published_service.h"
#include "recording_sink.h"
#include "sim_fixture.h"

namespace fs = std::filesystem;

namespace {

// The seed makes each published file's bytes different from the others.
std::string Bytes(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 31 + seed + i / 977);
    return s;
}

class WebDlTest : public SimTest {
protected:
    // Program-folder lookups resolve to program for the duration of the test. The configured
    // server is loopback port 9, which another test uses as the unreachable address; WebDl passes
    // its own address through the folder argument.
    void SetUp() override {
        SimTest::SetUp();
        fs::create_directory(program);
        platform::SetModuleFileNameForTesting(program + "/velkor-tool");
        testutil::WriteFile(program + "/AppConfig.ini",
                            "[HTTP_SERVER]\nHttpURL=http://127.0.0.1:9\nHttpSSL=false\n"
                            "HttpRespWait=50\n");
        http = std::make_unique<CCurl_Util>();
    }
    void TearDown() override {
        // The client is released before the module name is cleared and the fixture torn down.
        http.reset();
        platform::SetModuleFileNameForTesting("");
        SimTest::TearDown();
    }

    void Publish(const std::vector<testutil::PublishedFile>& files) {
        std::string error;
        ASSERT_TRUE(service.Publish(files, error)) << error;
    }

    // What "&Web DL" does: the manifest, its entries, its files.
    device::Outcome WebDl(const std::string& folder) {
        const std::string manifest = firmware::ManifestPath(program);
        device::Outcome out = firmware::FetchManifest(*http, folder, manifest);
        if (!out) return out;
        firmware::ManifestPlan plan = firmware::ReadManifest(manifest, "", program, apps);
        versions = plan.versions;
        if (!plan.ok) return device::Outcome::Failed(plan.reason);
        return firmware::DownloadFiles(*http, std::move(plan.downloads), sink);
    }

    testutil::PublishedService service;
    testutil::TempDir tmp;
    std::string program = tmp / "program folder";
    std::unique_ptr<CCurl_Util> http;
    AppInfoMap apps;
    std::vector<std::string> versions;
    RecordingSink sink;
    // The third entry carries a folder, a kind and a subfolder; "Docs\\Manuals" lands at
    // Docs/Manuals on disk.
    const std::vector<testutil::PublishedFile> files = {
        {"1.0.0-2024", "3c9f1e2a-6b7d-4e58-a1c0-9d8e7f6a5b41", "app_1.0.0.dfu", Bytes(40000, 1)},
        {"1.1.0-2025", "8e2d4c6b-1a3f-4b5e-9c7d-0f1e2d3c4b5a", "app_1.1.0.dfu", Bytes(48000, 2)},
        {"manual", "5a6b7c8d-0000-4000-8000-000000000001", "manual.pdf", Bytes(3000, 3), "Docs",
         "Document", "Docs\\Manuals"},
    };
};

// Returns 0 when stat fails. An unchanged inode shows that a file was not rewritten.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST_F(WebDlTest, FetchesThePublishedFilesAndLaterOnlyWhatChanged) {
    Publish(files);
    const device::Outcome out = WebDl(service.ServerFolder());
    ASSERT_TRUE(out.ok) << out.reason;
    // Only the two firmware entries appear in versions, while apps holds all three entries.
    EXPECT_EQ(versions, (std::vector<std::string>{"1.0.0-2024", "1.1.0-2025"}));
    EXPECT_EQ(apps.size(), 3u);
    const std::string app = program + "/Firmware/app_1.1.0.dfu";
    const std::string manual = program + "/Docs/Manuals/manual.pdf";
    // The app copy equals the stored file on the service, while the manual equals its plain
    // content.
    EXPECT_EQ(testutil::ReadFile(app), testutil::ReadFile(service.StoredPath("app_1.1.0.dfu")));
    EXPECT_EQ(testutil::ReadFile(manual), files[2].content);
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_EQ(sink.progress.front(), "Download:(3  - 1 = 2)");
    EXPECT_EQ(sink.details.back(), "3/3 done");

    // The second run finds every copy matching its CRC: the service may lose the files, and
    // the copies stay the same files.
    const ino_t before = Inode(app);
    // With the service's files gone, the second run can succeed only if it fetches nothing.
    for (const auto& f : files) fs::remove(service.StoredPath(f.remoteName));
    const device::Outcome again = WebDl(service.ServerFolder());
    EXPECT_TRUE(again.ok) << again.reason;
    EXPECT_EQ(Inode(app), before);

    // A copy that does not match is fetched again.
    Publish(files);
    // Only the altered manual is fetched again; the app keeps its inode.
    testutil::WriteFile(manual, "changed on disk");
    ASSERT_TRUE(WebDl(service.ServerFolder()).ok);
    EXPECT_EQ(testutil::ReadFile(manual), files[2].content);
    EXPECT_EQ(Inode(app), before);
}

TEST_F(WebDlTest, StoppedRunNamesTheFile) {
    Publish(files);
    fs::remove(service.StoredPath("app_1.1.0.dfu"));
    const device::Outcome out = WebDl(service.ServerFolder());
    ASSERT_FALSE(out.ok);
    // The reason names the missing remote file and carries the page's text with no markup. The
    // file listed before it was written, and the one after it was not.
    EXPECT_NE(out.reason.find("Velkor_ESP32_XX//Firmware//app_1.1.0.dfu"), std::string::npos)
        << out.reason;
    EXPECT_EQ(out.reason.find('<'), std::string::npos) << out.reason;  // the page's text only
    EXPECT_TRUE(fs::exists(program + "/Firmware/app_1.0.0.dfu"));
    EXPECT_FALSE(fs::exists(program + "/Docs/Manuals/manual.pdf"));  // after the stop
}

TEST_F(WebDlTest, ManifestDownloadFailuresSayWhy) {
    Publish(files);
    // A folder with no manifest names the manifest's remote path, AppConfig.dfu, in the reason. An
    // unreachable server mentions connecting, and neither run leaves a manifest file.
    const device::Outcome missing = WebDl(service.BaseUrl() + "//Pelmar//nobody//");
    ASSERT_FALSE(missing.ok);
    EXPECT_NE(missing.reason.find("Velkor_ESP32_XX//AppConfig.dfu: "), std::string::npos);
    EXPECT_EQ(missing.reason.find('<'), std::string::npos) << missing.reason;
    const device::Outcome unreachable = WebDl("http://127.0.0.1:9//Pelmar//demo//");
    ASSERT_FALSE(unreachable.ok);
    EXPECT_NE(unreachable.reason.find("connect"), std::string::npos) << unreachable.reason;
    EXPECT_FALSE(fs::exists(firmware::ManifestPath(program)));
}

TEST_F(WebDlTest, DevicesReceiveThePublishedPlainFirmware) {
    Publish(files);
    ASSERT_TRUE(WebDl(service.ServerFolder()).ok);
    const J2534_ULONG channel = ConnectSim();
    // Each firmware version goes to the device, and image.bin must equal the plain content that
    // was published.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i].version);
        sink.messages.clear();
        ASSERT_TRUE(firmware::UpdateApplication(channel, apps, files[i].version, program, sink).ok);
        EXPECT_EQ(sink.messages, std::vector<std::string>{firmware::kUpdateDone});
        EXPECT_EQ(testutil::ReadFile(StateDir() + "/image.bin"), files[i].content);
    }
    // 1.0.0-2024 went out as IOCTL_FW_BLOCK, 1.1.0-2025 as IOCTL_FW_BLOCK_V2.
    std::set<std::string> kinds;
    for (const auto& o : Ioctls()) kinds.insert(Text(o, "command"));
    EXPECT_EQ(kinds.count("fw_block"), 1u);
    EXPECT_EQ(kinds.count("fw_block_v2"), 1u);
}
