// The login's rules over an in-process SQLite peer: the account found by its kept CLSID, and
// registrations that never share a user_id, even when two installations register at once.
#include "db/account.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "platform/paths.h"
#include "sqlite_peer.h"
#include "temp_dir.h"

namespace {

constexpr const char* kUsersTable =
    "CREATE TABLE redsparrow_users (CLSID varchar(255) NOT NULL PRIMARY KEY, user_id int NOT "
    "NULL DEFAULT 0, gui_attribute text, username varchar(40) NOT NULL DEFAULT '', password "
    "varchar(512) NOT NULL DEFAULT '', email varchar(255), mobnumber varchar(256), "
    "user_server_folder varchar(1024), gpsloc varchar(1024), User_reg_date datetime, "
    "server_cfg_file varchar(2048));"
    "CREATE UNIQUE INDEX redsparrow_users_user_id ON redsparrow_users(user_id);";

// UUIDs handed out in order, for registrations whose user_ids the test decides.
std::deque<std::string> g_uuids;
std::string NextUuid() {
    std::string uuid = g_uuids.empty() ? "ffffffff-0000-4000-8000-000000000000" : g_uuids.front();
    if (!g_uuids.empty()) g_uuids.pop_front();
    return uuid;
}

class Accounts : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetModuleFileNameForTesting(dir / "velkor-tool");
        peer.Exec(kUsersTable);
        g_uuids.clear();
    }
    void TearDown() override { platform::SetModuleFileNameForTesting(""); }

    bool Register(const db::NewAccount& account, std::string& message,
                  const db::PostFn& post = nullptr) {
        return db::RegisterAccount(post ? post : peer.Post(), ini, account, NextUuid, message);
    }

    testutil::TempDir dir;
    SqlitePeer peer;
    CFltfDBUtil ini;
};

TEST(UserIdFromUuid, ThirtyOneBitsWithTheTopBitSet) {
    struct Case {
        const char* uuid;
        std::uint64_t id;
    } cases[] = {
        {"00000000-0000-4000-8000-000000000000", 0x80000000u},
        {"ffffffff-0000-4000-8000-000000000000", 0xFFFFFFFFu},
        {"7a3c91e2-5b0d-4c1f-9e8a-3d2b1c0f4e5a", 0xFA3C91E2u},
        {"{12345678-9abc-4def-8123-456789abcdef}", 0x92345678u},
    };
    for (const Case& c : cases) EXPECT_EQ(db::UserIdFromUuid(c.uuid), c.id) << c.uuid;
}

TEST_F(Accounts, LookupByTheKeptClsid) {
    peer.Exec(
        "INSERT INTO redsparrow_users (CLSID, user_id, username, password, "
        "user_server_folder, server_cfg_file) VALUES ('c-1', 1001, 'ann', 'Pw', "
        "'http://h//ann//', 'ann.cfg'), ('c-2', 1002, 'ann', 'other', '', '')");
    EXPECT_EQ(db::KeptAccountId(ini), "");
    EXPECT_EQ(db::LookupAccount(peer.Post(), "").state, db::AccountState::kNone);
    EXPECT_TRUE(peer.Received().empty());  // nothing kept: nothing asked

    const db::AccountLookup found = db::LookupAccount(peer.Post(), "c-1");
    ASSERT_EQ(found.state, db::AccountState::kFound);
    EXPECT_EQ(found.user.user_id, 1001u);
    EXPECT_EQ(found.user.user_server_folder, "http://h//ann//");
    EXPECT_TRUE(db::PasswordMatches(found.user, "Pw"));
    for (const char* wrong : {"pw", "Pw ", "P", "", "other"})
        EXPECT_FALSE(db::PasswordMatches(found.user, wrong)) << wrong;
    EXPECT_EQ(db::LookupAccount(peer.Post(), "c-9").state, db::AccountState::kNone);
}

// No answer, an unreadable one, or a row the record cannot hold: the lookup failed (and a
// Login press must not register), with the reason.
TEST_F(Accounts, FailedLookupsSayWhy) {
    const db::PostFn down = [](const std::string&, std::string* answer) {
        *answer = "Couldn't connect to server";
        return false;
    };
    db::AccountLookup lookup = db::LookupAccount(down, "c-1");
    EXPECT_EQ(lookup.state, db::AccountState::kFailed);
    EXPECT_EQ(lookup.reason, "The service cannot be reached: Couldn't connect to server");

    const db::PostFn garbage = [](const std::string&, std::string* answer) {
        *answer = "<html>proxy</html>";
        return true;
    };
    lookup = db::LookupAccount(garbage, "c-1");
    EXPECT_EQ(lookup.state, db::AccountState::kFailed);
    EXPECT_EQ(lookup.reason, "The service's answer cannot be read.");

    peer.Exec("INSERT INTO redsparrow_users (CLSID, user_id, username) VALUES ('c-long', 7, '" +
              std::string(41, 'u') + "')");
    testing::internal::CaptureStderr();
    lookup = db::LookupAccount(peer.Post(), "c-long");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lookup.state, db::AccountState::kFailed);
    EXPECT_EQ(lookup.reason,
              "The account's record on the service holds a value longer than this program keeps.");
}

TEST_F(Accounts, RegistrationKeepsTheClsidAndStoresTheAccount) {
    g_uuids = {"1234abcd-0000-4000-8000-000000000001"};
    std::string message;
    ASSERT_TRUE(Register({"bob", "s'cret", "b@x", "555"}, message)) << message;
    EXPECT_EQ(db::KeptAccountId(ini), "1234abcd-0000-4000-8000-000000000001");
    const auto rows = peer.Rows(
        "SELECT CLSID, user_id, username, password, email, mobnumber, length(User_reg_date) "
        "FROM redsparrow_users");
    EXPECT_EQ(rows, std::vector<std::string>{"1234abcd-0000-4000-8000-000000000001|2452925389|"
                                             "bob|s'cret|b@x|555|19"});
    EXPECT_EQ(db::LookupAccount(peer.Post(), db::KeptAccountId(ini)).state,
              db::AccountState::kFound);
}

// An id another account holds is passed over: the next UUID gives the next try.
TEST_F(Accounts, HeldIdIsPassedOver) {
    peer.Exec("INSERT INTO redsparrow_users (CLSID, user_id) VALUES ('other', 2452925389)");
    g_uuids = {"1234abcd-0000-4000-8000-000000000001", "00000001-0000-4000-8000-000000000002"};
    std::string message;
    ASSERT_TRUE(Register({"bob", "pw", "", ""}, message)) << message;
    EXPECT_EQ(peer.Rows("SELECT user_id FROM redsparrow_users WHERE CLSID LIKE '1234abcd%'"),
              std::vector<std::string>{"2147483649"});
}

// Two installations at once: the other one's insert lands between this one's check and its
// insert, with the same id. The service's unique index refuses the second; it tries again
// under a new id, and both accounts stand with ids of their own.
TEST_F(Accounts, SimultaneousRegistrationsGetIdsOfTheirOwn) {
    g_uuids = {"5555aaaa-0000-4000-8000-000000000001", "6666bbbb-0000-4000-8000-000000000002"};
    bool raced = false;
    const db::PostFn racing = [&](const std::string& body, std::string* answer) {
        if (!raced && body.find("INSERT INTO") != std::string::npos) {
            raced = true;
            peer.Exec(
                "INSERT INTO redsparrow_users (CLSID, user_id, username) VALUES "
                "('other-installation', 3579161258, 'eve')");
        }
        return peer.Post()(body, answer);
    };
    std::string message;
    testing::internal::CaptureStderr();  // the refused insert's answer is no JSON
    ASSERT_TRUE(Register({"bob", "pw", "", ""}, message, racing)) << message;
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(raced);
    EXPECT_EQ(peer.Rows("SELECT CLSID, user_id FROM redsparrow_users ORDER BY user_id"),
              (std::vector<std::string>{"other-installation|3579161258",
                                        "5555aaaa-0000-4000-8000-000000000001|3865492411"}));
}

// An insert whose answer was lost is found by its CLSID: one account, no second try.
TEST_F(Accounts, LostAnswerOfAStoredAccount) {
    g_uuids = {"1234abcd-0000-4000-8000-000000000001"};
    const db::PostFn lost = [&](const std::string& body, std::string* answer) {
        const bool ok = peer.Post()(body, answer);
        if (body.find("INSERT INTO") == std::string::npos) return ok;
        *answer = "timeout";
        return false;
    };
    std::string message;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Register({"bob", "pw", "", ""}, message, lost)) << message;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(peer.Rows("SELECT COUNT(*) FROM redsparrow_users"), std::vector<std::string>{"1"});
}

// Refusals before anything is stored, and a retry that keeps the first CLSID.
TEST_F(Accounts, RefusedRegistrationsStoreNothing) {
    std::string message;
    EXPECT_FALSE(Register({std::string(41, 'u'), "pw", "", ""}, message));
    EXPECT_EQ(message, "The User ID may hold at most 40 characters.");
    EXPECT_FALSE(Register({"bob", "pw", std::string(256, 'e'), ""}, message));
    EXPECT_EQ(message, "The Email may hold at most 255 characters.");
    EXPECT_TRUE(peer.Received().empty());

    const db::PostFn down = [](const std::string&, std::string* answer) {
        *answer = "Couldn't connect to server";
        return false;
    };
    g_uuids = {"1234abcd-0000-4000-8000-000000000001", "99999999-0000-4000-8000-000000000009"};
    EXPECT_FALSE(Register({"bob", "pw", "", ""}, message, down));
    EXPECT_EQ(message, "The service cannot be reached: Couldn't connect to server");
    const std::string kept = db::KeptAccountId(ini);
    EXPECT_EQ(kept, "1234abcd-0000-4000-8000-000000000001");
    ASSERT_TRUE(Register({"bob", "pw", "", ""}, message)) << message;
    EXPECT_EQ(db::KeptAccountId(ini), kept);
    EXPECT_EQ(peer.Rows("SELECT CLSID FROM redsparrow_users"), std::vector<std::string>{kept});

    // A program folder whose AppConfig.ini cannot be written: no account is made that this
    // installation could not find again.
    platform::SetModuleFileNameForTesting(dir / "missing/velkor-tool");
    EXPECT_FALSE(Register({"cid", "pw", "", ""}, message));
    EXPECT_EQ(message.rfind("The account cannot be kept in ", 0), 0u) << message;
    EXPECT_EQ(peer.Rows("SELECT COUNT(*) FROM redsparrow_users"), std::vector<std::string>{"1"});
}

}  // namespace
