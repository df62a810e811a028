/*
 * Builds a new record from the editor's rows, turns it into one INSERT statement, and reads rows
 * back from a QUERY answer. BuildNewRecord checks each row against the column descriptions and
 * picks each value's form by its column type, then appends the owner value and the record id.
 * InsertRecordText checks the table, every column name, number and quoted text with the SQL text
 * helpers, and refuses the whole statement at the first check that fails.
 */
#include "browser/record.h"

#include <algorithm>

#include <boost/property_tree/ptree.hpp>

#include "browser/editor_rows.h"
#include "config/sql_types.h"
#include "db/json_tree.h"
#include "db/sql_text.h"

namespace browser {
namespace {

// The lower-cased type of the column `name`, "" when it has no description.
std::string TypeOf(const CFltfDBUtil& fields, const std::string& name) {
    // Names are compared in any letter case, and the first matching column decides.
    for (int i = 0; i < fields.FieldCount(); ++i)
        if (config::LowerCase(fields.FieldName(i)) == config::LowerCase(name))
            return config::LowerCase(fields.FieldType(i));
    return std::string();
}

bool IsNumericType(const std::string& type) {
    return config::IsIntegerType(type) || config::IsDecimalType(type) || type == "bit";
}

RecordValue ValueOf(const std::string& type, const RowValue& row) {
    RecordValue v{row.name, row.value, RecordValue::Form::kText};
    // Example: a bit column's "true" is sent bare as 1. Any other bit text stays quoted text.
    if (type == "bit" && (row.value == "true" || row.value == "false")) {
        v.value.assign(1, row.value == "true" ? '1' : '0');
        v.form = RecordValue::Form::kNumber;
    } else if (IsNumericType(type) && row.value.empty()) {
        v.form = RecordValue::Form::kNull;
    }
    return v;
}

}  // namespace

std::optional<Record> BuildNewRecord(const CFltfDBUtil& fields, const std::vector<RowValue>& rows,
                                     const std::string& ownerColumn, bool ownerNumeric,
                                     const std::string& ownerValue, const std::string& recordId,
                                     std::string& message) {
    Record record;
    for (const RowValue& row : rows) {
        // The row is skipped before validation, so its value is never checked.
        if (IsRecordIdColumn(row.name)) continue;  // the record gets a fresh id below
        std::string refusal;
        // The first refused value stops the build, and its message is the one returned.
        if (!fields.ValidateField(row.name, row.value, refusal)) {
            message = refusal;
            return std::nullopt;
        }
        record.push_back(ValueOf(TypeOf(fields, row.name), row));
    }
    if (!ownerColumn.empty()) {
        record.push_back({ownerColumn, ownerValue,
                          ownerNumeric ? RecordValue::Form::kNumber : RecordValue::Form::kText});
    }
    // The record id always comes last, after the owner column.
    record.push_back({"CLSID", recordId, RecordValue::Form::kText});
    return record;
}

std::optional<std::string> InsertRecordText(const std::string& table, const Record& record) {
    if (!db::sqltext::IsTableName(table) || record.empty()) return std::nullopt;
    std::string names, values;
    for (const RecordValue& v : record) {
        if (!db::sqltext::IsIdentifier(v.column)) return std::nullopt;
        // A kNull value is written as bare NULL.
        std::string text = "NULL";
        if (v.form == RecordValue::Form::kNumber) {
            if (!db::sqltext::IsNumber(v.value)) return std::nullopt;
            text = v.value;
        } else if (v.form == RecordValue::Form::kText) {
            auto quoted = db::sqltext::Quoted(v.value);
            if (!quoted) return std::nullopt;
            text = *quoted;
        }
        names += (names.empty() ? "" : ", ") + v.column;
        values += (values.empty() ? "" : ", ") + text;
    }
    // Example: columns a and b with 'x' and 5 give " INSERT INTO t (a, b) values ('x', 5) ".
    return " INSERT INTO " + table + " (" + names + ") values (" + values + ") ";
}

bool ReadFoundRows(const std::string& answer, std::vector<FoundRow>& rows) {
    namespace pt = boost::property_tree;
    try {
        pt::ptree tree;
        db::ReadJsonTree(answer, tree);
        std::vector<FoundRow> found;
        // A missing AUTOCODE list makes get_child throw a ptree_error, caught below, so false
        // leaves rows untouched.
        for (const auto& [unused, row] : tree.get_child("AUTOCODE")) {
            FoundRow columns;
            for (const auto& [name, value] : row) columns.emplace_back(name, value.data());
            found.push_back(std::move(columns));
        }
        rows = std::move(found);
        return true;
    } catch (const pt::ptree_error&) {
        return false;
    }
}

std::string RecordIdOf(const FoundRow& row) {
    // The first column named clsid in any letter case is used.
    for (const auto& [name, value] : row)
        if (IsRecordIdColumn(name)) return value;
    return std::string();
}

}  // namespace browser
