// The browser's table object and requests against the reference web service, without a
// window: columns, the owner's counts and pages, finds, inserts, and the reasons of failures.
#include <gtest/gtest.h>

#include <chrono>

#include "browser/browser_state.h"
#include "browser_peer.h"
#include "platform/paths.h"
#include "temp_dir.h"

namespace {

class BrowserRequests : public ::testing::Test {
protected:
    void SetUp() override {
        browserpeer::WriteProgramConfig(program.path(), service.BaseUrl(), "", "20");
        state.ownerColumn = "user_id";
        state.ownerValue = "1001";
        state.filterField = "None";
    }
    void TearDown() override { platform::SetModuleFileNameForTesting(""); }

    testutil::TempDir folder, program;
    browserpeer::BrowserService service{folder.path()};
    browser::BrowserState state;
};

TEST_F(BrowserRequests, ColumnsCountsPagesFindsAndInserts) {
    CBrowserTable table("Velkor_ESP32");
    ASSERT_EQ(table.Fields().size(), 10u) << table.LastError();
    EXPECT_EQ(table.LastError(), "");
    state.columnNames = {{0, "serial_number"}, {1, "notes"}};
    std::string reason;
    ASSERT_TRUE(browser::Refresh(table, state, reason)) << reason;
    EXPECT_EQ(reason, "");
    EXPECT_EQ(state.rowTotal, 12u);
    ASSERT_EQ(state.pageRows.size(), 5u);
    EXPECT_EQ(state.pageRows.begin()->second, "VK00000001;Bay 2;");

    // Finds are the owner's only: dan (1004) holds VK00000020, ann does not.
    std::vector<browser::FoundRow> rows;
    ASSERT_TRUE(
        table.FindRows(browser::OwnerFilter(state), "serial_number", "=", "VK00000020", rows));
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(
        table.FindRows(browser::OwnerFilter(state), "serial_number", "=", "VK00000002", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size(), 10u);  // every column
    browser::FoundRow record;
    ASSERT_TRUE(browser::LoadRecord(table, state, browser::RecordIdOf(rows[0]), record, reason));
    EXPECT_EQ(record, rows[0]);
    EXPECT_EQ(state.recordId, browser::RecordIdOf(rows[0]));

    using F = browser::RecordValue::Form;
    std::string answer;
    ASSERT_TRUE(table.InsertRecord({{"serial_number", "VK-E2E", F::kText},
                                    {"user_id", "1001", F::kNumber},
                                    {"CLSID", "e2e-record", F::kText}},
                                   &answer))
        << answer;
    EXPECT_NE(answer.find("rows_changed"), std::string::npos);
    ASSERT_TRUE(browser::Recount(table, state, reason));
    EXPECT_EQ(state.rowTotal, 13u);
    EXPECT_EQ(service.Rows("SELECT device_name, can_channels FROM Velkor_ESP32 WHERE "
                           "CLSID='e2e-record'"),
              std::vector<std::string>{"ESP32-S3|2"});  // the table's defaults
}

// Every failure keeps its reason; the page stays as it was; the next request after the
// service is back works.
TEST_F(BrowserRequests, FailuresKeepTheirReason) {
    CBrowserTable table("Velkor_ESP32");
    std::string reason;
    ASSERT_TRUE(browser::Refresh(table, state, reason));
    const auto page = state.pageRows;
    service.Stop();
    EXPECT_FALSE(browser::RefreshAt(table, state, 5, reason));
    EXPECT_EQ(reason, "Couldn't connect to server");
    EXPECT_EQ(state.pageRows, page);  // the page shown, its offset and its total stay
    EXPECT_EQ(state.offset, 0);
    EXPECT_EQ(state.rowTotal, 12u);
    std::vector<browser::FoundRow> rows;
    EXPECT_FALSE(table.FindRows(browser::OwnerFilter(state), "CLSID", "=", "x", rows));
    EXPECT_EQ(table.LastError(), "Couldn't connect to server");
    std::string answer;
    EXPECT_FALSE(table.InsertRecord({{"CLSID", "x", browser::RecordValue::Form::kText}}, &answer));
    EXPECT_EQ(answer, "Couldn't connect to server");
    {
        CBrowserTable down("Velkor_ESP32");
        EXPECT_TRUE(down.Fields().empty());
        EXPECT_EQ(down.LastError(), "Couldn't connect to server");
    }

    service.Start();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(browser::RefreshAt(table, state, 5, reason)) << reason;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(state.rowTotal, 12u);
    EXPECT_NE(state.pageRows, page);

    // What cannot be asked for is said, and nothing is sent.
    state.filterField = "notes";
    state.filterOperator = "=";
    state.filterValue = std::string("a\0b", 3);
    EXPECT_FALSE(browser::Refresh(table, state, reason));
    EXPECT_EQ(reason, "the count cannot be asked for these values");
}

}  // namespace
