/*
 * Runs the browser's SQL requests through the base class's post function and records why each one
 * fails. Every request first calls Begin, which clears the failure flag and the reason. Tracked
 * wraps the post so that a failed post sets the flag and takes the service's answer as the reason.
 * Fail writes its own reason only when no post failed, so a transport error is never hidden behind
 * a generic message.
 */
#include "browser/browser_table.h"

// Columns are not read by the base constructor; they are read here into ColumnsToFill, so that a
// failure can be noted.
CBrowserTable::CBrowserTable(const std::string& table) : CMySQLUtil(table, DeferColumns{}) {
    Begin();
    if (!db::GetTableInfo(Tracked(), table, ColumnsToFill()) && !m_postFailed)
        m_lastError = "the service's answer holds no columns";
}

db::PostFn CBrowserTable::Tracked() {
    // The lambda keeps a copy of Post()'s result and a pointer to this object, so it must not be
    // used after the object is gone.
    return [this, post = Post()](const std::string& body, std::string* answer) {
        const bool ok = post(body, answer);
        if (!ok) {
            m_postFailed = true;
            // Example: a post that fails with a null or empty answer leaves the reason "no
            // answer".
            m_lastError = answer && !answer->empty() ? *answer : "no answer";
        }
        return ok;
    };
}

void CBrowserTable::Begin() {
    m_postFailed = false;
    m_lastError.clear();
}

bool CBrowserTable::Fail(const std::string& reason) {
    if (!m_postFailed) m_lastError = reason;
    return false;
}

bool CBrowserTable::CountRows(const CountRequest& request, std::uint32_t& total) {
    Begin();
    // When no statement can be built from the request, nothing is sent.
    if (!db::BuildCountText(request)) return Fail("the count cannot be asked for these values");
    const auto count = db::CountTableRows(Tracked(), request);
    // Only a failed post counts as failure; the total is then 0 whatever the count helper
    // returned.
    total = m_postFailed ? 0 : static_cast<std::uint32_t>(count);
    return !m_postFailed;
}

bool CBrowserTable::LoadPage(const PageRequest& request, std::map<int, std::string>* columns,
                             std::map<std::string, std::string>* rows) {
    Begin();
    if (!db::BuildSelectText(request)) return Fail("the page cannot be asked for these values");
    // Any other failure of the page load is reported as "no rows", unless a post already gave its
    // own reason.
    if (db::LoadTablePage(Tracked(), request, columns, rows)) return true;
    return Fail("the service's answer holds no rows");
}

bool CBrowserTable::FindRows(const FixedFilter& owner, const std::string& column,
                             const std::string& op, const std::string& value,
                             std::vector<browser::FoundRow>& rows) {
    Begin();
    PageRequest request;
    request.table = TableName();
    request.fixed = owner;
    request.searchColumn = column;
    request.searchOperator = op;
    request.searchValue = value;
    const auto sql = db::BuildSelectText(request);
    if (!sql) return Fail("the record cannot be asked for this value");
    const std::string answer = db::Query(Tracked(), *sql, 0, 0);
    // The post's reason is already stored by Tracked, so it is not replaced.
    if (m_postFailed) return false;
    if (!browser::ReadFoundRows(answer, rows)) return Fail("the service's answer holds no rows");
    return true;
}

bool CBrowserTable::InsertRecord(const browser::Record& record, std::string* answer) {
    Begin();
    const auto sql = browser::InsertRecordText(TableName(), record);
    if (!sql) {
        // Begin has just cleared the flag, so this reason always becomes LastError and is copied
        // into answer.
        Fail("The record cannot be sent: a value holds a character the service cannot store.");
        if (answer) *answer = m_lastError;
        return false;
    }
    std::string text;
    const bool ok = db::Execute(Tracked(), *sql, &text);
    // answer gets the service's text on success and on failure. A failed post also leaves it in
    // LastError.
    if (answer) *answer = text;
    return ok;
}
