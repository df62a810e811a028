// The new record of the editor's rows, its INSERT text and the rows of a find answer.
#include "browser/record.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "temp_dir.h"

namespace {

using browser::BuildNewRecord;
using browser::InsertRecordText;
using browser::RecordValue;

// Descriptions of the browsed table's columns, registered in a caption file of their own.
class Descriptions : public ::testing::Test {
protected:
    // Registers seven columns in a caption file inside the fixture's temporary folder; device_name
    // allows 10 characters, device_name and can_channels are not nullable, and only CLSID is
    // auto-increment.
    void SetUp() override {
        const std::string file = dir / "captions.ini";
        util.RegisterField(file, "CLSID", "varchar", 64, false, true);
        util.RegisterField(file, "device_name", "varchar", 10, false, false);
        util.RegisterField(file, "notes", "text", 65535, true, false);
        util.RegisterField(file, "can_channels", "int", 11, false, false);
        util.RegisterField(file, "supply_voltage", "float", 12, true, false);
        util.RegisterField(file, "wifi_enabled", "bit", 1, false, false);
        util.RegisterField(file, "last_seen", "datetime", 19, true, false);
    }
    testutil::TempDir dir;
    CFltfDBUtil util;
};

TEST_F(Descriptions, RecordOfTheRowsWithOwnerAndFreshId) {
    std::string message = "untouched";
    // The owner column user_id gets 1001 and the record id gets new-id; in the text below the
    // typed CLSID is replaced and moved last after user_id, the empty nullable float becomes NULL
    // while the empty text stays '', the bit true becomes 1, the int is quoted and the quote in
    // it's is doubled.
    const auto record = BuildNewRecord(util,
                                       {{"CLSID", "typed id"},
                                        {"device_name", "it's"},
                                        {"notes", ""},
                                        {"can_channels", "4"},
                                        {"supply_voltage", ""},
                                        {"wifi_enabled", "true"},
                                        {"last_seen", "2026-12-11 10:00:00"}},
                                       "user_id", true, "1001", "new-id", message);
    ASSERT_TRUE(record) << message;
    EXPECT_EQ(message, "untouched");
    EXPECT_EQ(*InsertRecordText("Velkor_ESP32", *record),
              " INSERT INTO Velkor_ESP32 (device_name, notes, can_channels, supply_voltage, "
              "wifi_enabled, last_seen, user_id, CLSID) values ('it''s', '', '4', NULL, 1, "
              "'2026-12-11 10:00:00', 1001, 'new-id') ");
}

// The first refused value stops the record with its message; an invalid record id row is
// passed over (the record gets a fresh id anyway).
TEST_F(Descriptions, FirstRefusedValueStopsTheRecord) {
    std::string message;
    // The empty CLSID row is not checked, and device_name's eleven characters stop the record
    // before the empty can_channels is reached; the next call reports the empty can_channels
    // before the empty last_seen.
    EXPECT_FALSE(
        BuildNewRecord(util, {{"CLSID", ""}, {"device_name", "eleven char"}, {"can_channels", ""}},
                       "user_id", true, "1001", "id", message));
    EXPECT_EQ(message, "Only 10 characters are allowed for device_name,");
    EXPECT_FALSE(BuildNewRecord(util, {{"can_channels", ""}, {"last_seen", ""}}, "user_id", true,
                                "1001", "id", message));
    EXPECT_EQ(message, "Please  provide data for can_channels,");
}

TEST(InsertRecordText, RefusesWhatCannotBePlaced) {
    using F = RecordValue::Form;
    // Each of these is refused: a column name with a space, a number that is not one, a text
    // holding a NUL byte (built with its length so the NUL stays), a table name with a semicolon,
    // and a record with no values.
    EXPECT_FALSE(InsertRecordText("Velkor_ESP32", {{"a b", "x", F::kText}}));
    EXPECT_FALSE(InsertRecordText("Velkor_ESP32", {{"n", "1; DROP TABLE x", F::kNumber}}));
    EXPECT_FALSE(InsertRecordText("Velkor_ESP32", {{"t", std::string("a\0b", 3), F::kText}}));
    EXPECT_FALSE(InsertRecordText("Velkor_ESP32; --", {{"t", "x", F::kText}}));
    EXPECT_FALSE(InsertRecordText("Velkor_ESP32", {}));
    // A quote in a text value is doubled, so the whole value stays one literal and the rest is
    // never read as a statement.
    EXPECT_EQ(*InsertRecordText("T", {{"t", "x'); DELETE FROM T; --", F::kText}}),
              " INSERT INTO T (t) values ('x''); DELETE FROM T; --') ");
}

TEST(ReadFoundRows, ColumnsInTheAnswersOrder) {
    std::vector<browser::FoundRow> rows;
    // Rows come from the AUTOCODE array, each keeping its columns in the order of the answer,
    // empty values included.
    ASSERT_TRUE(browser::ReadFoundRows(
        R"({"AUTOCODE":[{"CLSID":"c1","notes":"a;b","x":""},{"CLSID":"c2"}]})", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (browser::FoundRow{{"CLSID", "c1"}, {"notes", "a;b"}, {"x", ""}}));
    EXPECT_EQ(browser::RecordIdOf(rows[1]), "c2");
    ASSERT_TRUE(browser::ReadFoundRows(R"({"AUTOCODE":[]})", rows));
    EXPECT_TRUE(rows.empty());
    // Answers that are not JSON or lack AUTOCODE return false and leave rows as they were, while
    // the empty AUTOCODE array above clears them.
    rows = {browser::FoundRow{{"kept", "1"}}};
    EXPECT_FALSE(browser::ReadFoundRows("timeout", rows));
    EXPECT_FALSE(browser::ReadFoundRows(R"({"other":[]})", rows));
    EXPECT_EQ(rows.size(), 1u);  // left as it was
}

}  // namespace
