// One record of the browsed table as the browser saves and finds it: the new record built
// from the editor's rows (each value checked first), its INSERT statement, and the rows a
// FindRows answer carries, every column with its name.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/fltf_db_util.h"

namespace browser {

struct RecordValue {
    enum class Form {
        kText,    // quoted: the value as typed
        kNumber,  // bare: a number
        kNull,    // no value (an empty numeric field)
    };
    std::string column;
    std::string value;
    Form form = Form::kText;
};
using Record = std::vector<RecordValue>;

// One editor row: its column name and its value as the editor gives it.
struct RowValue {
    std::string name;
    std::string value;
};

// The new record of the rows, or nothing with the message of the first refused value (an
// invalid record id row is ignored: the record gets `recordId` in any case). The owner
// column gets the owner value; an empty numeric value becomes no value, a check box 1 or 0.
std::optional<Record> BuildNewRecord(const CFltfDBUtil& fields, const std::vector<RowValue>& rows,
                                     const std::string& ownerColumn, bool ownerNumeric,
                                     const std::string& ownerValue, const std::string& recordId,
                                     std::string& message);

// " INSERT INTO <table> (a, b) values ('x', 5) "; nothing when a name is not a plain column
// name, a number is no number or a text cannot be carried (see db's quoting).
std::optional<std::string> InsertRecordText(const std::string& table, const Record& record);

// The rows of a QUERY answer, each as (column, value) pairs in the answer's order; false when
// the answer is not a readable row list.
using FoundRow = std::vector<std::pair<std::string, std::string>>;
bool ReadFoundRows(const std::string& answer, std::vector<FoundRow>& rows);

// The record id ("CLSID" in any letter case) of a found row, "" without one.
std::string RecordIdOf(const FoundRow& row);

}  // namespace browser
