#include "browser/editor_rows.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace browser {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsOneOf(const std::string& text, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* s) { return text == s; });
}

}  // namespace

bool IsRecordIdColumn(const std::string& name) {
    return strcasecmp(name.c_str(), "clsid") == 0;
}

std::optional<EditorRow> EditorRowFor(const FieldDescription& field, const std::string& caption,
                                      bool hasEntries, const std::string& ownerColumn) {
    if (!ownerColumn.empty() && (field.name == ownerColumn || caption == ownerColumn))
        return std::nullopt;
    const std::string type = Lower(field.type);
    const bool red = !field.nullable;
    if (IsOneOf(type,
                {"long", "integer", "int", "mediumint", "smallint", "boolean", "bool", "tinyint"}))
        return EditorRow{RowKind::kInteger, red, true};
    if (type == "bit") return EditorRow{RowKind::kCheckBox, red, true};
    if (IsOneOf(type, {"float", "fixed", "numeric", "dec", "decimal", "real", "double",
                       "double_precision"}))
        return EditorRow{RowKind::kDecimal, red, true};
    if (type == "datetime") return EditorRow{RowKind::kDateTime, red, true};
    if (type != "text" && type != "varchar") return std::nullopt;
    if (IsRecordIdColumn(caption) || IsRecordIdColumn(field.name))
        return EditorRow{RowKind::kText, true, false};
    if (hasEntries) return EditorRow{RowKind::kDropDown, false, true};
    if (field.nullable) return EditorRow{RowKind::kText, false, true};
    if (field.autoIncrement) return EditorRow{RowKind::kText, true, false};
    return EditorRow{RowKind::kText, true, true};
}

}  // namespace browser
