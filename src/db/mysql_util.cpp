/*
 * Binds a table name and forwards each operation to the matching db:: free function, passing a
 * PostFn built from this object's HTTP settings. The public constructor reads the table's columns
 * at once. The DeferColumns constructor leaves m_fields empty for a subclass to fill.
 */
#include "db/mysql_util.h"

#include "db/column_captions.h"

#include <cstdlib>

CMySQLUtil::CMySQLUtil(const std::string& table) : m_table(table) {
    GetTableInfo(m_table, m_fields);
}

CMySQLUtil::CMySQLUtil(const std::string& table, DeferColumns) : m_table(table) {}

db::PostFn CMySQLUtil::Post() {
    // The lambda captures this, so the PostFn must not outlive the object. The wait and the
    // address are read again on every post.
    return [this](const std::string& body, std::string* answer) {
        // A wait that is not numeric text gives 0 from atol.
        const int wait = static_cast<int>(std::atol(GetRespWait().c_str()));
        return HttpPutGet(wait, IsSSL(), GetPostUrl(), body, answer);
    };
}

bool CMySQLUtil::GetTableInfo(const std::string& table, FieldList& fields) {
    return db::GetTableInfo(Post(), table, fields);
}

std::string CMySQLUtil::Query(const std::string& sql, long rowStart, long rowCount) {
    return db::Query(Post(), sql, rowStart, rowCount);
}

std::uint32_t CMySQLUtil::GetRowCount(const std::string& sql) {
    return db::GetRowCount(Post(), sql);
}

bool CMySQLUtil::Execute(const std::string& sql, std::string* answer) {
    return db::Execute(Post(), sql, answer);
}

bool CMySQLUtil::GetColumnNames(const std::string& table, std::map<int, std::string>& names) {
    return db::GetColumnNames(Post(), table, names);
}

bool CMySQLUtil::InitColumns(const std::string& captionFile, const std::string& table,
                             std::map<int, std::string>& captions,
                             std::map<int, std::string>& columns) {
    std::map<int, std::string> names;
    const bool ok = GetColumnNames(table, names);
    // Visible columns are selected even when reading the names failed, using whatever names were
    // read; the caller still sees the failure in the return value.
    db::SelectVisibleColumns(*this, captionFile, names, captions, columns);
    return ok;
}

bool CMySQLUtil::LoadTablePage(const PageRequest& request, std::map<int, std::string>* columns,
                               std::map<std::string, std::string>* rows) {
    return db::LoadTablePage(Post(), request, columns, rows);
}

std::uint32_t CMySQLUtil::CountTableRows(const CountRequest& request) {
    return db::CountTableRows(Post(), request);
}

std::uint32_t CMySQLUtil::CountAll() {
    // The table name is appended as stored, trailing blanks included.
    return GetRowCount("SELECT COUNT(*) as total FROM " + m_table);
}
