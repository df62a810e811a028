// The service's tables on a MariaDB server: a pool of connections as the service account,
// each statement checked as on SQLite and bounded by the server (max_statement_time); the
// account's privileges confine what a statement can touch. A connection lost with the server
// is made anew for a later request, so the service serves again once the server is back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mariadb_link.h"
#include "storage.h"

class MariaDbStorage : public Storage {
public:
    MariaDbStorage(DatabaseAddress address, int statementMs);
    ~MariaDbStorage() override = default;

    // Connects once, reads the tables' columns and sets up `connections` pooled connections
    // (made when first needed).
    bool Open(int connections, std::string& error);

    const std::vector<ColumnInfo>* Columns(const std::string& table) const override;
    bool Read(const std::string& sql, int statementMs, ReadSink& sink,
              ServiceError& error) override;
    bool Write(const std::string& sql, int statementMs, long long& changes,
               ServiceError& error) override;

private:
    struct Pooled {
        webservice::MariaDbLink link;
        std::chrono::steady_clock::time_point lastUse;
    };
    class Lease;

    Pooled* Acquire();
    void Release(Pooled* pooled);
    // Connects `pooled` when it is not (or, before a write, when it idled long enough to
    // have lost its server unseen); false with a 503 `error`.
    bool Ready(Pooled& pooled, bool write, ServiceError& error);
    // The answer for the error of the last statement on `pooled`; drops a lost connection.
    ServiceError StatementError(Pooled& pooled, int statementMs);
    bool RunRead(Pooled& pooled, const std::string& sql, int statementMs, ReadSink& sink,
                 ServiceError& error, bool& lost);

    DatabaseAddress m_address;
    int m_statementMs;
    std::map<std::string, std::vector<ColumnInfo>> m_columns;
    std::vector<std::unique_ptr<Pooled>> m_all;
    std::vector<Pooled*> m_free;
    std::mutex m_poolLock;
    std::condition_variable m_poolFree;
};

namespace webservice {

// The columns of a tool table on the server, as TABLEINFO reports them.
bool ReadMariaDbColumns(MariaDbLink& link, const std::string& table,
                        std::vector<ColumnInfo>& columns, std::string& error);

}  // namespace webservice
