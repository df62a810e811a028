// Which row of the record editor each described column gets: the widget kind its SQL type
// calls for, whether its caption is red (a value is needed) and whether it can be edited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/fltf_db_util.h"

namespace browser {

// The editor row kinds, numbered as the editor stores them.
enum class RowKind : std::uint8_t {
    kText = 0,
    kInteger = 1,
    kDropDown = 2,
    kDecimal = 3,
    kDateTime = 4,
    kCheckBox = 5,
};

struct EditorRow {
    RowKind kind = RowKind::kText;
    bool red = false;  // caption drawn red: the column takes no empty value, or is fixed
    bool editable = true;
};

// The row of `field` (shown with the decoded `caption`); nothing for a column the editor
// leaves out: the owner column (it is filled from the login, whatever its type or caption),
// and types without an input of their own.
std::optional<EditorRow> EditorRowFor(const FieldDescription& field, const std::string& caption,
                                      bool hasEntries, const std::string& ownerColumn);

// True for the record id column ("CLSID" in any letter case).
bool IsRecordIdColumn(const std::string& name);

}  // namespace browser
