// One connection to a MariaDB server through the C client: made for an address, in the
// tables' character set and collation, with the time limits of the service.
#pragma once

#include <mysql.h>

#include <string>

#include "storage.h"

namespace webservice {

// The character set and collation of the tables and of every connection: byte-exact
// comparison, as SQLite compares text, and no mix of collations between the columns and
// the texts a statement carries.
inline constexpr const char* kMariaDbCharset = "utf8mb4";
inline constexpr const char* kMariaDbCollation = "utf8mb4_nopad_bin";

class MariaDbLink {
public:
    MariaDbLink() = default;
    ~MariaDbLink() { Close(); }
    MariaDbLink(const MariaDbLink&) = delete;
    MariaDbLink& operator=(const MariaDbLink&) = delete;

    // Connects to `address` (into its database when `useDatabase`); `statementMs` > 0 bounds
    // every statement of the session (max_statement_time). False with `error`.
    bool Connect(const DatabaseAddress& address, bool useDatabase, int statementMs,
                 std::string& error);
    void Close();
    bool Connected() const { return m_db != nullptr; }
    MYSQL* db() const { return m_db; }

    // Runs a statement whose result, if any, is not needed. False with `error`.
    bool Exec(const std::string& sql, std::string& error);
    // The first column of the first row of `sql`; false with `error`.
    bool QueryValue(const std::string& sql, std::string& value, std::string& error);
    // `text` as a quoted SQL string of this connection's character set.
    std::string Quote(const std::string& text) const;

private:
    MYSQL* m_db = nullptr;
};

// "`name`" with backquotes inside doubled.
std::string QuoteName(const std::string& name);

// True for the client errors of a server that cannot be reached or went away.
bool MariaDbConnectionLost(unsigned int errorCode);

}  // namespace webservice
