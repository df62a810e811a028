/*
 * Serves the Storage interface from a MariaDB server through a fixed pool of MariaDbLink slots.
 * Open connects one slot at once to read the three tool tables' columns, then adds slots that are
 * not yet connected. Each Read or Write runs Allowed first and then holds a slot through a Lease:
 * Acquire waits on the condition variable until a slot is free, and Release returns it and stamps
 * lastUse. Ready connects a slot when it is first used, or replaces one that fails a ping before a
 * write. StatementError sorts server codes into ServiceErrors and closes a lost link so the next
 * use reconnects; only reads are retried, and only once.
 */
#include "mariadb_storage.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <algorithm>

#include "sql_guard.h"

namespace {

// The answer for every lost or unreachable connection; it carries no server text, so the caller's
// message is the same whatever the client library reported.
ServiceError Unavailable() {
    return {503, "Database unavailable",
            "The database server cannot be reached. Please try again in a moment."};
}

// Codes for a statement that was read and run but whose row broke a key, NULL, width, type or
// foreign-key rule of the table; StatementError answers these with 400 and the server's message.
bool RecordRule(unsigned int code) {
    switch (code) {
        case ER_DUP_ENTRY:
        case ER_DUP_ENTRY_WITH_KEY_NAME:
        case ER_BAD_NULL_ERROR:
        case ER_NO_DEFAULT_FOR_FIELD:
        case ER_DATA_TOO_LONG:
        case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:
        case ER_TRUNCATED_WRONG_VALUE:
        case WARN_DATA_TRUNCATED:
        case ER_WARN_DATA_OUT_OF_RANGE:
        case ER_ROW_IS_REFERENCED_2:
        case ER_NO_REFERENCED_ROW_2:
        case ER_CONSTRAINT_FAILED:
            return true;
        default:
            return false;
    }
}

// Privilege refusals, and statements the server forbids in its mode or calling context; they are
// answered as Refused, the same kind of answer as the checks made before sending.
bool Denied(unsigned int code) {
    switch (code) {
        case ER_TABLEACCESS_DENIED_ERROR:
        case ER_COLUMNACCESS_DENIED_ERROR:
        case ER_DBACCESS_DENIED_ERROR:
        case ER_ACCESS_DENIED_ERROR:
        case ER_SPECIFIC_ACCESS_DENIED_ERROR:
        case ER_PROCACCESS_DENIED_ERROR:
        case ER_OPTION_PREVENTS_STATEMENT:
        case ER_CANT_UPDATE_USED_TABLE_IN_SF_OR_TRG:
            return true;
        default:
            return false;
    }
}

// Errors of a statement the server could not read or resolve (SQLite finds these when it
// prepares the statement).
bool NotUnderstood(unsigned int code) {
    // Unknown names, syntax errors, wrong value counts and collation mixes all become 400.
    // StatementError tests this group only after the lost, timeout, lock, record and privilege
    // cases.
    return code == ER_PARSE_ERROR || code == ER_NO_SUCH_TABLE || code == ER_BAD_FIELD_ERROR ||
           code == ER_SP_DOES_NOT_EXIST || code == ER_FUNC_INEXISTENT_NAME_COLLISION ||
           code == ER_UNKNOWN_TABLE || code == ER_NON_UNIQ_ERROR || code == ER_SYNTAX_ERROR ||
           code == ER_WRONG_VALUE_COUNT_ON_ROW || code == ER_BAD_DB_ERROR ||
           code == ER_EMPTY_QUERY || code == ER_OPERAND_COLUMNS ||
           code == ER_WRONG_PARAMCOUNT_TO_NATIVE_FCT || code == ER_CANT_AGGREGATE_2COLLATIONS ||
           code == ER_CANT_AGGREGATE_3COLLATIONS || code == ER_CANT_AGGREGATE_NCOLLATIONS;
}

// The checks made before the server sees a statement: its first keyword and one statement.
bool Allowed(const std::string& sql, StatementKind kind, ServiceError& error) {
    // StatementKindProblem gives an empty text when the first keyword fits `kind`; any text it
    // returns becomes the message of the refusal.
    const std::string problem = webservice::StatementKindProblem(sql, kind);
    if (!problem.empty()) {
        error = webservice::Refused(problem);
        return false;
    }
    // The one-statement test runs second, so a statement of the wrong kind is refused for its kind
    // even when several statements are sent.
    if (webservice::OneMySqlStatement(sql)) return true;
    error = webservice::Refused("Only one SQL statement may be sent per request.");
    return false;
}

// A bit column's raw bytes (big-endian) as its number, as SQLite answers it.
std::string BitText(const char* bytes, unsigned long length) {
    // Each byte shifts the total left by eight. The bytes 0x01 0x02 give 1*256+2 = 258, answered
    // as "258".
    unsigned long long value = 0;
    for (unsigned long i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return std::to_string(value);
}

}  // namespace

MariaDbStorage::MariaDbStorage(DatabaseAddress address, int statementMs)
    : m_address(std::move(address)), m_statementMs(statementMs) {}

// The first link connects into the database at once, so a wrong address or account fails here and
// not on the first request. It reads each tool table's columns into m_columns and then becomes the
// first free slot.
bool MariaDbStorage::Open(int connections, std::string& error) {
    auto first = std::make_unique<Pooled>();
    if (!first->link.Connect(m_address, true, m_statementMs, error)) return false;
    for (const char* table : {kUsersTable, kDeviceTable, kMqttTable}) {
        if (!webservice::ReadMariaDbColumns(first->link, table, m_columns[table], error))
            return false;
        // information_schema lists only the columns the account can see, so an empty list stands
        // for both a missing table and an unreadable one.
        if (m_columns[table].empty()) {
            error = "the table " + std::string(table) + " is missing in " + m_address.Describe() +
                    " (run webservice init) or the account " + m_address.user + " may not read it";
            return false;
        }
    }
    first->lastUse = std::chrono::steady_clock::now();
    // The raw pointer goes into m_free before ownership moves into m_all; moving the unique_ptr
    // does not move the Pooled, so the pointer stays valid.
    m_free.push_back(first.get());
    m_all.push_back(std::move(first));
    // The other slots start unconnected, and Ready connects them on first use. The pool holds
    // max(1, connections) slots: 4 gives one connected slot and three empty ones, while 0 or a
    // negative count leaves only the first.
    for (int i = 1; i < std::max(1, connections); ++i) {
        m_all.push_back(std::make_unique<Pooled>());
        m_free.push_back(m_all.back().get());
    }
    return true;
}

const std::vector<ColumnInfo>* MariaDbStorage::Columns(const std::string& table) const {
    // The name is trimmed and matched without regard to case. A name other than the three tool
    // tables finds no entry and yields nullptr.
    const auto it = m_columns.find(webservice::ToolTableName(table));
    return it == m_columns.end() ? nullptr : &it->second;
}

// Holds one pool slot for the length of a scope. The constructor blocks in Acquire until a slot is
// free, and the destructor hands the slot back through Release even when Read or Write returns
// early.
class MariaDbStorage::Lease {
public:
    explicit Lease(MariaDbStorage& owner) : m_owner(owner), m_pooled(owner.Acquire()) {}
    ~Lease() { m_owner.Release(m_pooled); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Pooled& operator*() const { return *m_pooled; }

private:
    MariaDbStorage& m_owner;
    Pooled* m_pooled;
};

MariaDbStorage::Pooled* MariaDbStorage::Acquire() {
    std::unique_lock<std::mutex> lock(m_poolLock);
    // Waits with the lock released while every slot is leased. Then it takes the slot freed most
    // recently, from the back of m_free, so links used recently are reused first.
    m_poolFree.wait(lock, [this] { return !m_free.empty(); });
    Pooled* pooled = m_free.back();
    m_free.pop_back();
    return pooled;
}

void MariaDbStorage::Release(Pooled* pooled) {
    // lastUse is stamped before the slot is visible to other threads, while this thread still
    // holds it alone. notify_one comes after the lock is released, so the woken waiter can take
    // the lock at once.
    pooled->lastUse = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        m_free.push_back(pooled);
    }
    m_poolFree.notify_one();
}

bool MariaDbStorage::Ready(Pooled& pooled, bool write, ServiceError& error) {
    // A write is never sent twice, so before one a connection that idled a while is checked:
    // its server may have gone away unseen.
    if (pooled.link.Connected() && write &&
        std::chrono::steady_clock::now() - pooled.lastUse > std::chrono::seconds(1) &&
        mysql_ping(pooled.link.db()) != 0)
        pooled.link.Close();
    // A closed link is made anew here. It may never have been connected, may have been dropped by
    // StatementError, or may have failed the ping. The reason the connect failed is dropped, and
    // the caller sees only the 503.
    std::string reason;
    if (pooled.link.Connected() || pooled.link.Connect(m_address, true, m_statementMs, reason))
        return true;
    error = Unavailable();
    return false;
}

// Reads the code and message of the last call on this link and tests them against fixed groups in
// order. The first group that matches decides the answer, and anything that matches none becomes
// 500 with the server's text.
ServiceError MariaDbStorage::StatementError(Pooled& pooled, int statementMs) {
    MYSQL* db = pooled.link.db();
    const unsigned int code = mysql_errno(db);
    const std::string message = mysql_error(db);
    if (webservice::MariaDbConnectionLost(code)) {
        // Closing lets Ready reconnect this slot the next time it is leased.
        pooled.link.Close();
        return Unavailable();
    }
    // Both an expired max_statement_time and an interrupted query become the service's too-slow
    // answer for statementMs.
    if (code == ER_STATEMENT_TIMEOUT || code == ER_QUERY_INTERRUPTED)
        return webservice::StatementTooSlow(statementMs);
    if (code == ER_LOCK_WAIT_TIMEOUT || code == ER_LOCK_DEADLOCK)
        return {503, "Database busy", "The database is busy. Please try again."};
    if (RecordRule(code))
        return {400, "Record not stored",
                "The record breaks a rule of the table: " + message + "."};
    if (Denied(code))
        return webservice::Refused("The database refused the statement: " + message + ".");
    if (NotUnderstood(code))
        return {400, "Statement not understood",
                "The database could not read the statement: " + message + "."};
    return {500, "Database error", "The database reported an error: " + message + "."};
}

// Uses mysql_use_result, so rows are handed to `sink` as they come off the connection instead of
// being buffered whole. `lost` tells Read whether a retry on a new connection is worthwhile.
bool MariaDbStorage::RunRead(Pooled& pooled, const std::string& sql, int statementMs,
                             ReadSink& sink, ServiceError& error, bool& lost) {
    MYSQL* db = pooled.link.db();
    lost = false;
    if (mysql_real_query(db, sql.data(), sql.size()) != 0) {
        // The code is read before StatementError is called, because StatementError closes the link
        // when it is lost.
        lost = webservice::MariaDbConnectionLost(mysql_errno(db));
        error = StatementError(pooled, statementMs);
        return false;
    }
    MYSQL_RES* result = mysql_use_result(db);
    // A null result with no error code means the statement produced no rows at all, such as an
    // UPDATE sent as a read; it is refused as the wrong kind.
    if (!result) {
        error = mysql_errno(db) ? StatementError(pooled, statementMs)
                                : webservice::Refused(
                                      "The statement does not match the kind "
                                      "of request.");
        return false;
    }
    const unsigned int columns = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < columns; ++i) names.emplace_back(fields[i].name);
    // The sink sees the column names before any row, and it can stop the read by returning false.
    bool ok = sink.Columns(names, error);
    // values and bits are reused for every row. A bit column's decoded text lives in bits, so its
    // view stays valid until the next row overwrites it.
    std::vector<std::string_view> values(columns);
    std::vector<std::string> bits(columns);
    MYSQL_ROW row;
    while (ok && (row = mysql_fetch_row(result))) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned int i = 0; i < columns; ++i) {
            if (row[i] && fields[i].type == MYSQL_TYPE_BIT) {
                bits[i] = BitText(row[i], lengths[i]);
                values[i] = bits[i];
            } else {
                // A SQL NULL is passed as a default view (null data, size 0), while an empty text
                // keeps a non-null pointer.
                values[i] = row[i] ? std::string_view(row[i], lengths[i]) : std::string_view();
            }
        }
        ok = sink.Row(values, error);
    }
    // mysql_fetch_row returns null both at the end of the rows and on a broken read; a nonzero
    // errno tells the two apart.
    if (ok && mysql_errno(db)) {
        error = StatementError(pooled, statementMs);
        ok = false;
    }
    // Rows left unread: a few are read away; after an error the connection is dropped
    // rather than reading what may be a large rest.
    const bool stoppedByError = !ok && !error.heading.empty();
    // mysql_eof is true when every row was read, so the link can be kept. Connected() is already
    // false when StatementError closed the link.
    if (stoppedByError && pooled.link.Connected() && !mysql_eof(result)) {
        mysql_free_result(result);
        pooled.link.Close();
        return false;
    }
    mysql_free_result(result);
    return ok;
}

bool MariaDbStorage::Read(const std::string& sql, int statementMs, ReadSink& sink,
                          ServiceError& error) {
    if (!Allowed(sql, StatementKind::Read, error)) return false;
    Lease lease(*this);
    bool lost = false;
    // A read may be sent again on a new connection when the first found its server gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Ready(*lease, false, error)) return false;
        // A fresh ServiceError on each attempt starts with an empty heading, which RunRead tests
        // to see whether an error stopped the read.
        ServiceError failure;
        if (RunRead(*lease, sql, statementMs, sink, failure, lost)) return true;
        error = failure;
        if (!lost) return false;
    }
    // This is reached only when both attempts lost the connection; `error` then holds the 503 of
    // the second loss.
    return false;
}

bool MariaDbStorage::Write(const std::string& sql, int statementMs, long long& changes,
                           ServiceError& error) {
    if (!Allowed(sql, StatementKind::Write, error)) return false;
    Lease lease(*this);
    // With write set, Ready pings a slot that was idle for more than a second, because a write is
    // not resent.
    if (!Ready(*lease, true, error)) return false;
    MYSQL* db = (*lease).link.db();
    if (mysql_real_query(db, sql.data(), sql.size()) != 0) {
        error = StatementError(*lease, statementMs);
        return false;
    }
    // A nonzero field count means the statement produced a result set, such as a SELECT sent as a
    // write. The set must be read out before the connection can take another statement.
    if (mysql_field_count(db) != 0) {
        // A statement that answered rows is no write; its rows are read away.
        MYSQL_RES* result = mysql_store_result(db);
        if (result) mysql_free_result(result);
        error = webservice::Refused("The statement does not match the kind of request.");
        return false;
    }
    // With no result set, mysql_affected_rows gives the number of rows the write changed, inserted
    // or deleted.
    changes = static_cast<long long>(mysql_affected_rows(db));
    return true;
}

namespace webservice {

// Asks information_schema for the columns of `table` in the current database, in declared order;
// the name passes as a quoted string literal. Each row becomes a ColumnInfo through
// DescribeColumn, as ReadColumns does on SQLite, and the rows are appended to `columns`. A NULL
// COLUMN_DEFAULT becomes "null", and a COLUMN_KEY of "PRI" marks the key.
bool ReadMariaDbColumns(MariaDbLink& link, const std::string& table,
                        std::vector<ColumnInfo>& columns, std::string& error) {
    const std::string sql =
        "SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_DEFAULT, COLUMN_KEY FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
        link.Quote(table) + " ORDER BY ORDINAL_POSITION";
    MYSQL* db = link.db();
    if (mysql_real_query(db, sql.data(), sql.size()) != 0) {
        error = mysql_error(db);
        return false;
    }
    // mysql_store_result buffers the few rows, so the link is free for the next table's query once
    // the result is freed.
    MYSQL_RES* result = mysql_store_result(db);
    if (!result) {
        error = mysql_error(db);
        return false;
    }
    while (MYSQL_ROW row = mysql_fetch_row(result))
        columns.push_back(DescribeColumn(row[0], row[1] ? row[1] : "",
                                         reinterpret_cast<const unsigned char*>(row[2]),
                                         row[3] && std::string(row[3]) == "PRI"));
    mysql_free_result(result);
    return true;
}

}  // namespace webservice
