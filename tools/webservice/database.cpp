/*
 * Opens SQLite connections to one file and runs the service's statements on them. Open builds the
 * pool: the first connection also creates the schema and reads the column lists of the three tool
 * tables, and the others only open the file. Read and Write each borrow a connection through
 * Acquire for one statement, under that connection's SqlGuard, and give it back when the Lease
 * ends. Write also holds the write lock while it steps. Failures reach the caller as a
 * ServiceError built by StepError.
 */
#include "database.h"

#include <algorithm>
#include <memory>

namespace {

sqlite3* OpenFile(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed here; a
    // null handle means SQLite could not allocate one.
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5000 ms on a lock held by another connection before a statement gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    // WAL lets readers run beside the one writer; NORMAL keeps every commit across a crash of
    // the service (only a power loss may drop the last commits).
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    return db;
}

}  // namespace

sqlite3* webservice::OpenAdminDatabase(const std::string& path, std::string& error) {
    sqlite3* db = OpenFile(path, error);
    if (db && !webservice::CreateSchema(db, error)) {
        error = "cannot create the tables in " + path + ": " + error;
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

Database::~Database() {
    for (auto& c : m_all) {
        // The guard goes first, while the handle it was made with is still open.
        c->guard.reset();
        sqlite3_close(c->db);
    }
}

bool Database::Open(const std::string& path, int connections, std::string& error) {
    sqlite3* first = webservice::OpenAdminDatabase(path, error);
    if (!first) return false;
    for (const char* table : {kUsersTable, kDeviceTable, kMqttTable}) {
        if (!webservice::ReadColumns(first, table, m_columns[table], error)) {
            sqlite3_close(first);
            return false;
        }
    }
    // At least one connection is made even when `connections` is zero or negative. A later open
    // that fails returns false with the earlier connections already in m_all, where the destructor
    // closes them.
    for (int i = 0; i < std::max(1, connections); ++i) {
        auto c = std::make_unique<Connection>();
        c->db = i == 0 ? first : OpenFile(path, error);
        if (!c->db) return false;
        c->guard = std::make_unique<SqlGuard>(c->db);
        m_free.push_back(c.get());
        m_all.push_back(std::move(c));
    }
    return true;
}

std::unique_ptr<Database::Lease> Database::Acquire() {
    std::unique_lock<std::mutex> lock(m_poolLock);
    // The predicate covers spurious wake-ups; the caller blocks until Release returns a
    // connection.
    m_poolFree.wait(lock, [this] { return !m_free.empty(); });
    Connection* c = m_free.back();
    m_free.pop_back();
    return std::make_unique<Lease>(*this, c);
}

void Database::Release(Connection* connection) {
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        m_free.push_back(connection);
    }
    // Notified after the lock is dropped, so the woken waiter can take the lock at once.
    m_poolFree.notify_one();
}

const std::vector<ColumnInfo>* Database::Columns(const std::string& table) const {
    const auto it = m_columns.find(webservice::ToolTableName(table));
    return it == m_columns.end() ? nullptr : &it->second;
}

namespace {

using StmtPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The error of a statement that stopped before its end.
ServiceError StepError(const Database::Lease& lease, int rc, int statementMs) {
    // A statement stopped by the guard's clock counts as too slow, whatever code the step
    // returned.
    if (lease.guard().TimedOut()) return webservice::StatementTooSlow(statementMs);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return {503, "Database busy", "The database is busy. Please try again."};
    // Masking keeps the primary result code, so extended constraint codes land here too.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return {400, "Record not stored",
                std::string("The record breaks a rule of the table: ") +
                    sqlite3_errmsg(lease.db()) + "."};
    return {500, "Database error",
            std::string("The database reported an error: ") + sqlite3_errmsg(lease.db()) + "."};
}

}  // namespace

bool Database::Read(const std::string& sql, int statementMs, ReadSink& sink, ServiceError& error) {
    auto lease = Acquire();
    StmtPtr stmt(lease->guard().Prepare(sql, StatementKind::Read, error), &sqlite3_finalize);
    if (!stmt) return false;
    lease->guard().StartClock(statementMs);
    const int columns = sqlite3_column_count(stmt.get());
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.push_back(sqlite3_column_name(stmt.get(), i));
    // The sink may refuse the column list; the statement is then finalized without a step.
    if (!sink.Columns(names, error)) return false;
    std::vector<std::string_view> values(columns);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i));
            values[i] = text ? std::string_view(text, sqlite3_column_bytes(stmt.get(), i))
                             : std::string_view();
        }
        // A false from the sink ends the read at once with the sink's own error; the statement and
        // the lease are released on return.
        if (!sink.Row(values, error)) return false;
    }
    if (rc == SQLITE_DONE) return true;
    error = StepError(*lease, rc, statementMs);
    return false;
}

bool Database::Write(const std::string& sql, int statementMs, long long& changes,
                     ServiceError& error) {
    auto lease = Acquire();
    StmtPtr stmt(lease->guard().Prepare(sql, StatementKind::Write, error), &sqlite3_finalize);
    if (!stmt) return false;
    lease->guard().StartClock(statementMs);
    int rc;
    {
        // The statement runs alone under the write lock.
        std::lock_guard<std::mutex> lock(m_writeLock);
        // Rows returned by a modifying statement are stepped past and dropped.
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        // Read right after the steps on the leased handle, so it counts this statement's changes.
        changes = sqlite3_changes(lease->db());
    }
    if (rc == SQLITE_DONE) return true;
    error = StepError(*lease, rc, statementMs);
    return false;
}
