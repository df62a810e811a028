// The record editor's field descriptions: built from the server's column description and
// [DB_TEXT] of the caption file, and the checks a typed value must pass.
#include <gtest/gtest.h>

#include "config/fltf_db_util.h"
#include "platform/ini.h"
#include "temp_dir.h"

namespace {

class FieldDescriptions : public ::testing::Test {
protected:
    std::string Read(const std::string& key) {
        return platform::ReadProfileString(file, "DB_TEXT", key, "<missing>", 2024);
    }
    testutil::TempDir dir;
    const std::string file = dir / "captions.ini";
    CFltfDBUtil util;
};

// The first meeting writes the defaults; the next start reads them back in the same shape.
TEST_F(FieldDescriptions, FirstMeetingWritesDefaultsThatReadBackAlike) {
    util.RegisterField(file, "serial_number", "var char", 32, false, false);
    util.RegisterField(file, "CLSID", "varchar", 64, true, true);
    util.RegisterField(file, "photo", "longblob", 0, true, false);  // never registered
    EXPECT_EQ(Read("serial_number"), "serial_number");
    EXPECT_EQ(Read("serial_number_IsVisible"), "1");
    EXPECT_EQ(Read("serial_number_COMBOData"), "None");
    EXPECT_EQ(Read("serial_number_Nullable"), "0");
    EXPECT_EQ(Read("serial_number_AutoIncrement"), "0");
    EXPECT_EQ(Read("CLSID_Nullable"), "1");
    EXPECT_EQ(Read("CLSID_AutoIncrement"), "1");
    EXPECT_EQ(Read("photo"), "<missing>");

    CFltfDBUtil next;
    next.RegisterField(file, "serial_number", "var char", 32, false, false);
    next.RegisterField(file, "CLSID", "varchar", 64, true, true);
    ASSERT_EQ(util.FieldCount(), 2);
    ASSERT_EQ(next.FieldCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next.FieldName(i), util.FieldName(i));
        EXPECT_EQ(next.FieldType(i), util.FieldType(i));
        EXPECT_EQ(next.FieldCaption(i), util.FieldCaption(i));
        EXPECT_EQ(next.IsFieldNullable(i), util.IsFieldNullable(i));
        EXPECT_EQ(next.IsFieldAutoIncrement(i), util.IsFieldAutoIncrement(i));
        EXPECT_EQ(next.IsFieldVisible(i), util.IsFieldVisible(i));
    }
    EXPECT_EQ(next.FieldType(0), "varchar");  // white space removed
    EXPECT_FALSE(next.IsFieldNullable(0));
    EXPECT_TRUE(next.IsFieldAutoIncrement(1));
    EXPECT_TRUE(next.IsFieldVisible(0));
    EXPECT_EQ(next.FieldName(5), "");  // out of range
    EXPECT_FALSE(next.IsFieldVisible(-1));
}

// Stored attributes win over the defaults: a byte-list caption, a drop-down, a hidden column,
// a nullable flag; the auto-increment flag is always the server's.
TEST_F(FieldDescriptions, StoredAttributesAndDropDowns) {
    platform::WriteProfileString(file, "DB_TEXT", "device_name", "47\\65\\72\\C3\\A4\\74");
    platform::WriteProfileString(file, "DB_TEXT", "device_name_IsVisible", "1");
    platform::WriteProfileString(file, "DB_TEXT", "device_name_COMBOData", "USB,Wi-Fi AP,MQTT");
    platform::WriteProfileString(file, "DB_TEXT", "device_name_Nullable", "1");
    platform::WriteProfileString(file, "DB_TEXT", "device_name_AutoIncrement", "1");
    platform::WriteProfileString(file, "DB_TEXT", "notes", "Notes");
    platform::WriteProfileString(file, "DB_TEXT", "notes_IsVisible", "0");
    platform::WriteProfileString(file, "DB_TEXT", "serial", "Serial");  // its other keys missing
    util.RegisterField(file, "device_name", "varchar", 64, false, false);
    util.RegisterField(file, "notes", "text", 65535, true, false);
    util.RegisterField(file, "serial", "varchar", 32, false, false);

    EXPECT_EQ(util.FieldCaption(0), "Ger\xC3\xA4t");
    EXPECT_TRUE(util.IsFieldNullable(0));
    EXPECT_FALSE(util.IsFieldAutoIncrement(0));
    std::map<int, std::string> entries{{9, "old"}};
    ASSERT_TRUE(util.GetComboData(0, entries));
    EXPECT_EQ(entries, (std::map<int, std::string>{{0, "USB"}, {1, "Wi-Fi AP"}, {2, "MQTT"}}));
    EXPECT_FALSE(util.IsFieldVisible(1));
    EXPECT_FALSE(util.GetComboData(1, entries));  // "None": a text row
    EXPECT_EQ(entries.size(), 3u);
    // A caption alone: no drop-down ("Error" is no entry), the server's nullable flag, and
    // hidden as the grid hides it.
    EXPECT_FALSE(util.GetComboData(2, entries));
    EXPECT_FALSE(util.IsFieldNullable(2));
    EXPECT_FALSE(util.IsFieldVisible(2));
    EXPECT_EQ(Read("serial_IsVisible"), "<missing>");  // nothing written beside a caption
}

// Every message of the checks, as the user sees it.
TEST_F(FieldDescriptions, ValidationMessages) {
    util.RegisterField(file, "device_name", "varchar", 10, false, false);
    util.RegisterField(file, "firmware_version", "varchar", 10, true, false);
    util.RegisterField(file, "can_channels", "int", 11, false, false);
    util.RegisterField(file, "supply_voltage", "float", 12, true, false);
    util.RegisterField(file, "last_seen", "datetime", 19, true, false);
    util.RegisterField(file, "Model", "VARCHAR", 3, false, false);
    util.RegisterField(file, "notes", "text", 5, false, false);
    util.RegisterField(file, "4E\\61\\6D\\65", "varchar", 2, false, false);  // "Name"
    struct Case {
        const char* column;
        std::string value;
        const char* message;  // nullptr: valid
    } cases[] = {
        {"device_name", "0123456789", nullptr},
        {"device_name", "01234567890", "Only 10 characters are allowed for device_name,"},
        {"DEVICE_NAME", "01234567890", "Only 10 characters are allowed for DEVICE_NAME,"},
        {"device_name",
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC"
         "\xC3\xA4",
         nullptr},  // ten characters of two bytes each
        {"device_name", "", "Please  provide data for device_name,"},
        {"firmware_version", "", nullptr},
        {"can_channels", "", "Please  provide data for can_channels,"},
        {"can_channels", "x", nullptr},
        {"supply_voltage", "", nullptr},
        {"last_seen", "", "Please  provide date(YYYY-MM-DD HH:MM:SS) for last_seen,"},
        {"last_seen", "soon", nullptr},
        {"Model", "far too long", nullptr},  // types compared as stored
        {"notes", "", nullptr},
        {"no_such_column", "", nullptr},
        {"4E\\61\\6D\\65", "abc", "Only 2 characters are allowed for Name,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        std::string message = "untouched";
        EXPECT_EQ(util.ValidateField(c.column, c.value, message), c.message == nullptr);
        EXPECT_EQ(message, c.message ? c.message : "untouched");
    }
}

}  // namespace
