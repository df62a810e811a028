// Where the service keeps its tables: one interface over the engines it runs on (an SQLite
// file, or a MariaDB server), so the request path is the same on each.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error_page.h"
#include "schema.h"

// Which database a command works on: an SQLite file, or a database on a MariaDB server.
struct DatabaseAddress {
    std::string file;    // SQLite: the database file
    std::string server;  // MariaDB: "HOST:PORT", "HOST" (port 3306) or a socket path ("/...")
    std::string name = "velkor";  // MariaDB database
    std::string user;             // MariaDB account; empty: the operating system's user name
    std::string password;         // MariaDB account's password; empty for socket authentication
    bool IsMariaDb() const { return !server.empty(); }
    // "FILE" or "mariadb SERVER/NAME", for messages.
    std::string Describe() const;
};

// Receives the result of one read: the column names once, then each row (NULL as "").
class ReadSink {
public:
    virtual ~ReadSink() = default;
    // False with `error` stops the read.
    virtual bool Columns(const std::vector<std::string>& names, ServiceError& error) = 0;
    virtual bool Row(const std::vector<std::string_view>& values, ServiceError& error) = 0;
};

// The guarded tables the request path works on. Every call may run on any request thread.
class Storage {
public:
    virtual ~Storage() = default;

    // Columns of a tool table as read when the storage was opened; null for other names.
    virtual const std::vector<ColumnInfo>* Columns(const std::string& table) const = 0;

    // Runs `sql` when it is exactly one allowed SELECT, bounded by `statementMs`.
    virtual bool Read(const std::string& sql, int statementMs, ReadSink& sink,
                      ServiceError& error) = 0;

    // Runs `sql` when it is exactly one allowed INSERT or UPDATE; `changes` gets the rows it
    // wrote (for an UPDATE: the rows it matched).
    virtual bool Write(const std::string& sql, int statementMs, long long& changes,
                       ServiceError& error) = 0;
};

namespace webservice {

// The answer to a statement stopped at its time limit.
ServiceError StatementTooSlow(int statementMs);

// Opens the storage at `address` with `connections` pooled connections (SQLite: the schema
// is created when missing).
std::unique_ptr<Storage> OpenStorage(const DatabaseAddress& address, int connections,
                                     int statementMs, std::string& error);

}  // namespace webservice
