// Which editor row each column type gets, tried rule by rule as the editor does.
#include "browser/editor_rows.h"

#include <gtest/gtest.h>

namespace {

using browser::EditorRowFor;
using browser::RowKind;

// Sets only name, type, nullable and autoIncrement on a default-constructed FieldDescription;
// autoIncrement is passed as true only for the CLSID and code cases, the two that expect a row
// that cannot be edited.
FieldDescription Field(const std::string& name, const std::string& type, bool nullable,
                       bool autoIncrement = false) {
    FieldDescription f;
    f.name = name;
    f.type = type;
    f.nullable = nullable;
    f.autoIncrement = autoIncrement;
    return f;
}

// Each case gives whether the column has drop-down entries and the row it expects; red goes with a
// column that is not nullable in every case but device_name, whose entries make it a drop-down
// that is not red.
TEST(EditorRows, KindColourAndEditabilityByType) {
    struct Case {
        FieldDescription field;
        bool entries;
        RowKind kind;
        bool red, editable;
    } cases[] = {
        {Field("can_channels", "int", false), false, RowKind::kInteger, true, true},
        {Field("count", "TINYINT", true), false, RowKind::kInteger, false, true},
        {Field("wifi_enabled", "bit", false), false, RowKind::kCheckBox, true, true},
        {Field("supply_voltage", "float", true), false, RowKind::kDecimal, false, true},
        {Field("price", "double_precision", false), false, RowKind::kDecimal, true, true},
        {Field("last_seen", "datetime", true), false, RowKind::kDateTime, false, true},
        {Field("CLSID", "varchar", false, true), false, RowKind::kText, true, false},
        {Field("device_name", "varchar", false), true, RowKind::kDropDown, false, true},
        {Field("notes", "text", true), false, RowKind::kText, false, true},
        {Field("code", "varchar", false, true), false, RowKind::kText, true, false},
        {Field("serial_number", "varchar", false), false, RowKind::kText, true, true},
        {Field("model", "VARCHAR", true), false, RowKind::kText, false, true},  // lower-cased
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.name + " " + c.field.type);
        // The caption is the column's own name and the owner column is user_id, which no case is
        // named, so every case expects a row.
        const auto row = EditorRowFor(c.field, c.field.name, c.entries, "user_id");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_EQ(row->red, c.red);
        EXPECT_EQ(row->editable, c.editable);
    }
}

// No row: the owner column whatever its type or caption, and types without an input.
TEST(EditorRows, ColumnsLeftOut) {
    EXPECT_FALSE(EditorRowFor(Field("user_id", "int", false), "user_id", false, "user_id"));
    // The owner column is left out by its name under another caption, and in the next line by its
    // caption under another name.
    EXPECT_FALSE(EditorRowFor(Field("user_id", "varchar", false), "Owner", false, "user_id"));
    EXPECT_FALSE(EditorRowFor(Field("owner", "text", true), "user_id", false, "user_id"));
    EXPECT_FALSE(EditorRowFor(Field("photo", "mediumblob", true), "photo", false, "user_id"));
    EXPECT_FALSE(EditorRowFor(Field("day", "date", true), "day", false, "user_id"));
    // Without an owner column nothing is left out for its name.
    EXPECT_TRUE(EditorRowFor(Field("user_id", "int", false), "user_id", false, ""));
    // The record id row keeps its place under another caption.
    const auto id = EditorRowFor(Field("CLSID", "varchar", true), "Record", false, "user_id");
    // This field is nullable and not auto-increment, so here the row is kept read-only by its
    // CLSID name alone.
    ASSERT_TRUE(id);
    EXPECT_FALSE(id->editable);
}

}  // namespace
