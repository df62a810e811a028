/*
 * Picks the engine from the address: a non-empty server means MariaDB, otherwise the SQLite file.
 * Either storage is returned only after Open succeeded, and error holds the reason otherwise.
 */
#include "storage.h"

#include "database.h"
#include "mariadb_storage.h"

std::string DatabaseAddress::Describe() const {
    // For example, server "db:3306" with name "velkor" gives "mariadb db:3306/velkor".
    return IsMariaDb() ? "mariadb " + server + "/" + name : file;
}

namespace webservice {

ServiceError StatementTooSlow(int statementMs) {
    return {504, "Statement too slow",
            "The database statement ran longer than " + std::to_string(statementMs) +
                " ms and was stopped. Narrow the search or ask for fewer rows."};
}

std::unique_ptr<Storage> OpenStorage(const DatabaseAddress& address, int connections,
                                     int statementMs, std::string& error) {
    if (address.IsMariaDb()) {
        // Only the MariaDB storage takes statementMs here; the SQLite database opens with the file
        // and the connection count alone.
        auto storage = std::make_unique<MariaDbStorage>(address, statementMs);
        if (!storage->Open(connections, error)) return nullptr;
        return storage;
    }
    auto storage = std::make_unique<Database>();
    if (!storage->Open(address.file, connections, error)) return nullptr;
    return storage;
}

}  // namespace webservice
