// A MariaDB server of the test program's own: a fresh data folder made by mariadb-install-db,
// mariadbd on a socket of its own (no network), started on first use and stopped at exit.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "storage.h"

namespace testutil {

class MariaDbServer {
public:
    // The one server of this program; started when first asked for. Check Error() after.
    static MariaDbServer& Shared();

    // Why the server is not up; empty when it is.
    const std::string& Error() const { return m_error; }
    const std::string& Socket() const { return m_socket; }

    // A new database with the tool's tables and the service account (as `webservice init`
    // makes them); `admin` and `service` receive the two ways in. False with Error() set.
    bool NewDatabase(DatabaseAddress& admin, DatabaseAddress& service);

    // Every row of the three tables of `admin`'s database, their definitions, the databases
    // of the server and the service account's grants, to compare before and after.
    std::string Snapshot(const DatabaseAddress& admin) const;

    // The rows `sql` answers on `admin`'s database, each row's values joined by '|', NULL as
    // "NULL".
    std::vector<std::string> Rows(const DatabaseAddress& admin, const std::string& sql) const;

    void Kill();   // SIGKILL, as a crash of the server
    bool Start();  // (again) on the same data folder; waits until it answers

private:
    MariaDbServer();
    ~MariaDbServer();
    bool Install();

    std::string m_folder;
    std::string m_socket;
    std::string m_error;
    pid_t m_pid = -1;
    int m_databases = 0;
};

}  // namespace testutil
