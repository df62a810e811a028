/*
 * Implements the administration store for MariaDB on top of a MariaDbLink, and the one-time server
 * setup. OpenAdminStore picks the SQLite or the MariaDB store by the address. The MariaDB store
 * connects into the named database and builds each statement as text, passing user-supplied values
 * through the link's escaping. InitMariaDb instead connects without a database, creates it, and
 * adapts each CREATE TABLE from the shared schema for the server. It then creates the service
 * account and grants it per-table privileges from ServicePrivileges, and the report it returns
 * lists the same privileges.
 */
#include "mariadb_admin.h"

#include <cstdio>

#include "admin.h"
#include "mariadb_link.h"
#include "platform/uuid.h"
#include "schema.h"

namespace webservice {

namespace {

// The schema's statements as the server takes them: each table in the tables' character set
// and collation, and user_id 64-bit as SQLite keeps it (the tool registers accounts from 2^31
// up, past a 32-bit int).
std::string ServerStatement(std::string statement) {
    // Only CREATE TABLE statements are changed; index statements pass through as they are. Only
    // the first "user_id int " is widened, so "user_id int NOT NULL" becomes "user_id bigint NOT
    // NULL", while "user_id integer" has no match because of the trailing space.
    if (statement.rfind("CREATE TABLE", 0) != 0) return statement;
    const std::string narrow = "user_id int ";
    const size_t at = statement.find(narrow);
    if (at != std::string::npos) statement.replace(at, narrow.size(), "user_id bigint ");
    return statement + " ENGINE=InnoDB DEFAULT CHARSET=" + kMariaDbCharset +
           " COLLATE=" + kMariaDbCollation;
}

// Fifteen significant digits, so a voltage of 3.3 is written "3.3" and not with binary noise in
// the last places.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

class MariaDbAdmin : public AdminStore {
public:
    bool Open(const DatabaseAddress& address, std::string& error) {
        // Opens inside the named database with a statement limit of 0, which sets no server-side
        // time limit for administration work.
        return m_link.Connect(address, true, 0, error);
    }

    bool AddUser(const NewUser& user, uint64_t& userId, std::string& error,
                 const std::string& clsid) override {
        std::string next;
        // Ids at or above 2147483647 are left out, so they never move this counter. An empty table
        // gives 1001, and a highest id of 1500 gives 1501.
        if (!m_link.QueryValue("SELECT GREATEST(1000, IFNULL(MAX(user_id), 0)) + 1 FROM"
                               " redsparrow_users WHERE user_id < 2147483647",
                               next, error))
            return false;
        // The server's number text is reused unchanged as the inserted user_id below; the parsed
        // copy is only handed back to the caller.
        userId = std::strtoull(next.c_str(), nullptr, 10);
        // Each text value is escaped for the connection's character set and wrapped in single
        // quotes; an empty clsid is replaced by a new UUID.
        const auto q = [this](const std::string& text) { return m_link.Quote(text); };
        return m_link.Exec(
            "INSERT INTO redsparrow_users (CLSID, user_id, gui_attribute, username, password,"
            " email, mobnumber, user_server_folder, gpsloc, User_reg_date, server_cfg_file)"
            " VALUES (" +
                q(clsid.empty() ? platform::NewUuidText() : clsid) + ", " + next + ", '', " +
                q(user.name) + ", " + q(user.password) + ", " + q(user.email) + ", " +
                q(user.mobile) + ", " + q(user.serverFolder) + ", '', " + q(NowText()) + ", " +
                q(user.serverCfgFile) + ")",
            error);
    }

    bool SeedDeviceRows(uint64_t userId, int count, int firstIndex, std::string& error) override {
        // All device rows go in one transaction, so a failed batch leaves none of them behind.
        if (!m_link.Exec("START TRANSACTION", error)) return false;
        // Rows are sent in multi-row INSERTs of up to 1000: a count of 2500 gives batches of 1000,
        // 1000 and 500. A count of 0 or less sends no INSERT and only commits.
        const int batch = 1000;
        bool ok = true;
        for (int done = 0; ok && done < count; done += batch) {
            std::string sql =
                "INSERT INTO Velkor_ESP32 (CLSID, user_id, device_name, serial_number,"
                " firmware_version, notes, can_channels, supply_voltage, last_seen,"
                " wifi_enabled) VALUES ";
            for (int i = done; i < count && i < done + batch; ++i) {
                const SeedDevice row = SeedDeviceRow(firstIndex + i);
                if (i > done) sql += ",";
                // Each row gets a new CLSID, and its notes become SQL NULL when the seed row has
                // none.
                sql += "('" + platform::NewUuidText() + "'," + std::to_string(userId) + ",'" +
                       row.name + "','" + row.serial + "','" + row.version + "'," +
                       (row.hasNotes ? "'" + row.notes + "'" : "NULL") + "," +
                       std::to_string(row.channels) + "," + Number(row.voltage) + ",'" +
                       row.lastSeen + "'," + std::to_string(row.wifi) + ")";
            }
            ok = m_link.Exec(sql, error);
        }
        std::string ignored;
        // On failure the ROLLBACK's own error goes to `ignored`, so `error` keeps the message of
        // the INSERT that failed. The result is true only when every batch and the COMMIT
        // succeeded.
        return m_link.Exec(ok ? "COMMIT" : "ROLLBACK", ok ? error : ignored) && ok;
    }

    bool SeedMqttRows(uint64_t userId, int count, std::string& error) override {
        // Each MQTT row is its own statement outside a transaction, so rows inserted before a
        // failure remain. Row i gets user "bench" followed by i+1 and the MAC from SeedMqttMac(i).
        for (int i = 0; i < count; ++i)
            if (!m_link.Exec("INSERT INTO Mqtt_device (CLSID, user_id, mac_address, mqtt_server,"
                             " mqtt_port, mqtt_user) VALUES ('" +
                                 platform::NewUuidText() + "'," + std::to_string(userId) + ",'" +
                                 SeedMqttMac(i) + "','mqtt.workshop.lan',1883,'bench" +
                                 std::to_string(i + 1) + "')",
                             error))
                return false;
        return true;
    }

    long long CountRows(const std::string& table) override {
        // Both an unknown table name and a failed query give -1, which a caller can tell apart
        // from an empty table's 0.
        const std::string name = ToolTableName(table);
        std::string value, error;
        if (name.empty() || !m_link.QueryValue("SELECT COUNT(*) FROM " + name, value, error))
            return -1;
        return std::atoll(value.c_str());
    }

private:
    MariaDbLink m_link;
};

}  // namespace

// Every name other than the users table, unknown names included, gets the three-privilege answer.
const char* ServicePrivileges(const std::string& table) {
    // Accounts are created by administration, never rewritten through the service.
    return table == kUsersTable ? "SELECT, INSERT" : "SELECT, INSERT, UPDATE";
}

bool InitMariaDb(const DatabaseAddress& admin, const ServiceAccount& account, std::string& report,
                 std::string& error) {
    MariaDbLink link;
    // Connects without selecting a database, because the database may not exist yet.
    if (!link.Connect(admin, false, 0, error)) return false;
    const std::string database = QuoteName(admin.name);
    // The account is written as 'user'@'host', each part escaped as a string literal.
    const std::string who = link.Quote(account.user) + "@" + link.Quote(account.host);
    std::vector<std::string> statements = {"CREATE DATABASE IF NOT EXISTS " + database +
                                               " CHARACTER SET " + kMariaDbCharset + " COLLATE " +
                                               kMariaDbCollation,
                                           "USE " + database};
    for (const std::string& statement : SchemaStatements())
        statements.push_back(ServerStatement(statement));
    statements.push_back("CREATE USER IF NOT EXISTS " + who);
    // It runs after CREATE USER IF NOT EXISTS, so an account that already existed is also given
    // the password passed in.
    statements.push_back("ALTER USER " + who + " IDENTIFIED BY " + link.Quote(account.password));
    // Whatever the account held before is taken back, so it holds exactly what follows.
    statements.push_back("REVOKE ALL PRIVILEGES, GRANT OPTION FROM " + who);
    for (const char* table : {kUsersTable, kDeviceTable, kMqttTable})
        statements.push_back(std::string("GRANT ") + ServicePrivileges(table) + " ON " + database +
                             "." + table + " TO " + who);
    // Statements run in order and stop at the first failure. Statements already run stay done, and
    // the error names the server.
    for (const std::string& statement : statements) {
        if (!link.Exec(statement, error)) {
            error = "cannot set up " + admin.Describe() + ": " + error;
            return false;
        }
    }
    // The report lists the same ServicePrivileges text per table that the GRANTs above used, so
    // the two cannot differ.
    report = "tables ready in " + admin.Describe() + "; service account '" + account.user + "'@'" +
             account.host + "' may only";
    for (const char* table : {kUsersTable, kDeviceTable, kMqttTable})
        report += std::string(table == kUsersTable ? " " : ", ") + ServicePrivileges(table) +
                  " on " + table;
    report += ", nothing else";
    return true;
}

std::unique_ptr<AdminStore> OpenAdminStore(const DatabaseAddress& address, std::string& error) {
    // Any address that is not MariaDB goes to the SQLite store. A MariaDB store that cannot
    // connect is dropped, and nullptr is returned with `error` set.
    if (!address.IsMariaDb()) return OpenSqliteAdmin(address.file, error);
    auto admin = std::make_unique<MariaDbAdmin>();
    if (!admin->Open(address, error)) return nullptr;
    return admin;
}

}  // namespace webservice
