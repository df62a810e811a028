// The browser's table object (the main window's m_pDb): bound to the browsed table, it reads
// the table's columns when it is made and carries out the browser's requests. Every request
// that fails keeps its reason, so the browser can tell the user why a page or count is
// missing instead of showing an empty or stale one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "browser/record.h"
#include "db/mysql_util.h"

class CBrowserTable : public CMySQLUtil {
public:
    // Binds the object to `table` and reads its columns (Fields()); when they cannot be
    // read, Fields() is empty and LastError() says why.
    explicit CBrowserTable(const std::string& table);
    ~CBrowserTable() override = default;

    // The number of rows the request matches; false (total 0) when the count failed.
    bool CountRows(const CountRequest& request, std::uint32_t& total);
    // One page into `rows` (new names into `columns`); false, `rows` unchanged, on failure.
    bool LoadPage(const PageRequest& request, std::map<int, std::string>* columns,
                  std::map<std::string, std::string>* rows);
    // Every row of `owner` whose column compares by `op` with `value`, all columns each.
    bool FindRows(const FixedFilter& owner, const std::string& column, const std::string& op,
                  const std::string& value, std::vector<browser::FoundRow>& rows);
    // One INSERT of the record; `answer` receives the service's answer or the error text.
    bool InsertRecord(const browser::Record& record, std::string* answer);

    // Why the last of the calls above failed; empty after one that went well.
    const std::string& LastError() const { return m_lastError; }

private:
    // The object's transport, noting the reason of every failed post.
    db::PostFn Tracked();
    void Begin();
    bool Fail(const std::string& reason);

    bool m_postFailed = false;
    std::string m_lastError;
};
