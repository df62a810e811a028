// fetch and flash --version against the reference web service and the simulated device: the
// login with the program folder's account, the manifest and files, the versions listed, the
// CRC-skip, and the image the device receives equal to the plain firmware published.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "admin.h"
#include "cli_fixture.h"
#include "database.h"
#include "net/curl_util.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "published_service.h"
#include "silent_server.h"

using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Returns the inode number of `path`, or 0 when stat fails. Taking it before and after the second
// fetch shows whether the same file object is still in place.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each test starts with one account "tech" whose folder is the service's server folder, a program
// folder whose AppConfig.ini points at the service with that account's CLSID, and the three files
// of `files` published on the service.
class FetchCli : public CliTest {
protected:
    // Order matters: AddAccount sets `clsid`, which WriteConfiguration then stores. ASSERT_TRUE in
    // SetUp stops the test before its body if publishing fails.
    void SetUp() override {
        CliTest::SetUp();
        clsid = AddAccount("tech", "s3cret", service.ServerFolder());
        WriteConfiguration(service.BaseUrl());
        std::string error;
        ASSERT_TRUE(service.Publish(files, error)) << error;
    }

    // Adds an account to the service's database; its CLSID.
    std::string AddAccount(const std::string& name, const std::string& password,
                           const std::string& folder) {
        std::string error;
        sqlite3* db = webservice::OpenAdminDatabase(service.dir / "service.db", error);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(db) << error;
        std::uint64_t id = 0;
        EXPECT_TRUE(webservice::AddUser(db, {name, password, "", "", folder, "cfg"}, id, error))
            << error;
        sqlite3_stmt* stmt = nullptr;
        // AddUser gives back only the numeric id, so the service-assigned CLSID is read back by
        // that id. If no row matches, the CLSID is returned empty.
        sqlite3_prepare_v2(db, "SELECT CLSID FROM redsparrow_users WHERE user_id = ?1", -1, &stmt,
                           nullptr);
        sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(id));
        std::string text;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return text;
    }

    // AppConfig.ini of the program folder as the tool writes it on its first run, pointed at
    // `base`, with the account kept.
    void WriteConfiguration(const std::string& base) {
        const std::string file = program + "/AppConfig.ini";
        // The module file name is set only around the construction, so the defaults are written
        // into `program`.
        platform::SetModuleFileNameForTesting(program + "/velkor");
        std::make_unique<CCurl_Util>().reset();  // writes the defaults (sealed values included)
        platform::SetModuleFileNameForTesting("");
        platform::WriteProfileString(file, "HTTP_SERVER", "HttpURL", base);
        platform::WriteProfileString(file, "HTTP_SERVER", "HttpSSL", "false");
        // With the wait counted in 100 ms steps, as in dbpeer::WriteClientConfig, 50 is 5 seconds.
        platform::WriteProfileString(file, "HTTP_SERVER", "HttpRespWait", "50");
        platform::WriteProfileString(file, "USER_ACCOUNT", "CLSID", clsid);
    }

    // VELKOR_PASSWORD is always set, even when empty, which is the case that must report "set
    // VELKOR_PASSWORD". VELKOR_USER is only set when a user is given.
    CliRun Fetch(const std::string& password = "s3cret", const std::string& user = "") {
        std::vector<std::string> env{"VELKOR_PASSWORD=" + password};
        if (!user.empty()) env.push_back("VELKOR_USER=" + user);
        return Run({"fetch"}, env);
    }

    testutil::PublishedService service;
    std::string clsid;
    // Two firmware images and one document. The 300 * 1024 + 3 size gives a partial last block:
    // with 1024-byte blocks, 300 full ones and one of 3 bytes make the 301 commands counted below.
    const std::vector<testutil::PublishedFile> files = {
        {"1.0.0-2024", "3c9f1e2a-6b7d-4e58-a1c0-9d8e7f6a5b41", "app_1.0.0.dfu",
         TestBytes(40000, 1)},
        {"1.1.0-2025", "8e2d4c6b-1a3f-4b5e-9c7d-0f1e2d3c4b5a", "app_1.1.0.dfu",
         TestBytes(300 * 1024 + 3, 2)},
        {"manual", "5a6b7c8d-0000-4000-8000-000000000001", "manual.pdf", TestBytes(3000, 3), "Docs",
         "Document", "Docs"},
    };
};

TEST_F(FetchCli, FetchListsTheVersionsAndFlashSendsThePublishedFirmware) {
    CliRun run = Fetch();
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Thanks for downloading Application files from server!"));
    // Only the two firmware entries are listed as versions, in order. The document goes to Docs
    // instead.
    EXPECT_THAT(run.out, HasSubstr("versions:\n  1.0.0-2024\n  1.1.0-2025\n"));
    EXPECT_EQ(testutil::ReadFile(program + "/Docs/manual.pdf"), files[2].content);
    const std::string app = program + "/Firmware/app_1.1.0.dfu";
    ASSERT_TRUE(fs::exists(app));

    // A second run keeps the copies whose CRC matches, even when the service lost them.
    const ino_t before = Inode(app);
    // With every stored file gone from the service, the second fetch can only succeed by keeping
    // the local copies. An unchanged inode shows the copy was not written anew.
    for (const auto& f : files) fs::remove(service.StoredPath(f.remoteName));
    run = Fetch();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Inode(app), before);

    RegisterDevice("QVX_USB_J2534");
    run = Run({"flash", "--version", "1.1.0-2025"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Software Update Done. Please reset device"));
    EXPECT_EQ(ReceivedImage(), files[1].content);
    EXPECT_EQ(Commands("fw_block_v2").size(), 301u);  // Velkor, not -2024: the second kind
    EXPECT_TRUE(Commands("fw_block").empty());

    // The older image is sent with the other command kind. fw_block was empty before this flash,
    // so all 40 commands come from it.
    run = Run({"flash", "--version", "1.0.0-2024"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReceivedImage(), files[0].content);
    EXPECT_EQ(Commands("fw_block").size(), 40u);
}

TEST_F(FetchCli, LoginFailuresSayWhy) {
    struct Case {
        std::string password, user;
        const char* reason;
    };
    // An empty password, a password differing only in case, and a user other than the folder's
    // account. Each one must exit 1 with its own reason after the "velkor fetch: " prefix.
    const Case cases[] = {
        {"", "", "set VELKOR_PASSWORD"},
        {"S3cret", "", "login: Please provide valid password!"},
        {"s3cret", "someone", "login: the account of this program folder is not someone"},
    };
    for (const Case& c : cases) {
        const CliRun run = Fetch(c.password, c.user);
        EXPECT_EQ(run.code, 1) << c.reason;
        EXPECT_THAT(run.err, HasSubstr(std::string("velkor fetch: ") + c.reason));
    }
    // No failed login may leave a manifest behind.
    EXPECT_FALSE(fs::exists(program + "/AppConfig.dfu"));

    // A well-formed CLSID that no account on the service has.
    platform::WriteProfileString(program + "/AppConfig.ini", "USER_ACCOUNT", "CLSID",
                                 "{00000000-0000-4000-8000-000000000000}");
    EXPECT_THAT(Fetch().err, HasSubstr("login: this program folder has no account on the service"));
}

TEST_F(FetchCli, ServiceDownAndMissingManifestExitOne) {
    // With HttpRespWait at 50, the client gives up after its wait and reports the service
    // unreachable.
    testutil::SilentServer silent;  // accepts and never answers
    WriteConfiguration(silent.BaseUrl());
    CliRun run = Fetch();
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("login: The service cannot be reached"));

    // An account whose folder holds no manifest.
    clsid = AddAccount("other", "pw", service.BaseUrl() + "//Nobody//");
    WriteConfiguration(service.BaseUrl());
    run = Fetch("pw");
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err,
                HasSubstr("the manifest cannot be fetched: Velkor_ESP32_XX//AppConfig.dfu"));
}

TEST_F(FetchCli, FlashVersionFailuresExitOneBeforeAnyDevice) {
    RegisterDevice("QVX_USB_J2534");
    CliRun run = Run({"flash", "--version", "1.1.0-2025"});
    EXPECT_EQ(run.code, 1);
    // Before any fetch there is no manifest, so flash fails before looking for a device.
    EXPECT_THAT(run.err, HasSubstr("no manifest " + program + "/AppConfig.dfu"));

    ASSERT_EQ(Fetch().code, 0);
    run = Run({"flash", "--version", "9.9.9"});
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("File Not Found! No image of version \"9.9.9\""));
    // The version stays in the manifest, but the image file is gone. It must be refused the same
    // way as an unknown version.
    fs::remove(program + "/Firmware/app_1.0.0.dfu");  // listed, but its file is gone
    EXPECT_THAT(Run({"flash", "--version", "1.0.0-2024"}).err,
                HasSubstr("No image of version \"1.0.0-2024\""));
    EXPECT_TRUE(Journal().empty());  // no device was touched
}

}  // namespace
