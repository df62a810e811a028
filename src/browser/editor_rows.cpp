/*
 * Chooses the record editor's row for a described column. The owner column is dropped first. The
 * lower-cased type then decides: integer, bit, decimal and datetime get their own widgets, and any
 * type other than text or varchar gets no row. Text columns become a record-id, drop-down,
 * optional, auto-increment or required row.
 */
#include "browser/editor_rows.h"

#include "config/sql_types.h"

#include <strings.h>

namespace browser {

bool IsRecordIdColumn(const std::string& name) {
    return strcasecmp(name.c_str(), "clsid") == 0;
}

std::optional<EditorRow> EditorRowFor(const FieldDescription& field, const std::string& caption,
                                      bool hasEntries, const std::string& ownerColumn) {
    if (!ownerColumn.empty() && (field.name == ownerColumn || caption == ownerColumn))
        return std::nullopt;
    const std::string type = config::LowerCase(field.type);
    // For the typed kinds, red means the column is not nullable.
    const bool red = !field.nullable;
    if (config::IsIntegerType(type)) return EditorRow{RowKind::kInteger, red, true};
    if (type == "bit") return EditorRow{RowKind::kCheckBox, red, true};
    if (config::IsDecimalType(type)) return EditorRow{RowKind::kDecimal, red, true};
    if (type == "datetime") return EditorRow{RowKind::kDateTime, red, true};
    if (type != "text" && type != "varchar") return std::nullopt;
    // Tested before hasEntries, so a record id column is always fixed and red, even when it has
    // entries.
    if (IsRecordIdColumn(caption) || IsRecordIdColumn(field.name))
        return EditorRow{RowKind::kText, true, false};
    if (hasEntries) return EditorRow{RowKind::kDropDown, false, true};
    if (field.nullable) return EditorRow{RowKind::kText, false, true};
    if (field.autoIncrement) return EditorRow{RowKind::kText, true, false};
    return EditorRow{RowKind::kText, true, true};
}

}  // namespace browser
