// Setting up the service's database on a MariaDB server: the database, the tables and the
// service account that the service connects as.
#pragma once

#include <string>

#include "storage.h"

struct ServiceAccount {
    std::string user = "velkor_service";
    std::string host = "localhost";  // where the service connects from ("localhost": socket)
    std::string password;
};

namespace webservice {

// As an administrator at `admin` (its `name` is the database): creates the database, the
// tables and indexes that are missing, and the service account with exactly the privileges
// the service needs (SELECT and INSERT on the account table; SELECT, INSERT and UPDATE on the
// two device tables; nothing else), its password set to the one given. `report` receives what
// was done, for the operator. False with `error`.
bool InitMariaDb(const DatabaseAddress& admin, const ServiceAccount& account, std::string& report,
                 std::string& error);

// The privileges of the service account, one GRANT each, as InitMariaDb gives them.
const char* ServicePrivileges(const std::string& table);

}  // namespace webservice
