/*
 * Implements the administration commands on an SQLite connection. Each command prepares its
 * statement with PrepareOrFail, binds values by position and steps it once per row. Failures
 * report the connection's error message through `error`, and StmtPtr finalizes each statement when
 * it leaves scope. SeedDeviceRow and SeedMqttMac derive demo values from a row number alone, so
 * the same numbers give the same rows. SqliteAdmin owns the connection and forwards each
 * AdminStore method to the free functions here.
 */
#include "admin.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "database.h"
#include "platform/uuid.h"
#include "schema.h"

namespace webservice {

namespace {

using StmtPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// On failure stmt stays null, so the returned pointer is empty and error holds SQLite's message;
// sqlite3_finalize accepts a null statement.
StmtPtr PrepareOrFail(sqlite3* db, const char* sql, std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) error = sqlite3_errmsg(db);
    return StmtPtr(stmt, &sqlite3_finalize);
}

void BindTexts(sqlite3_stmt* stmt, int first, const std::vector<std::string>& texts) {
    // SQLITE_TRANSIENT makes SQLite copy each text at bind time, so temporaries such as NowText()
    // may be destroyed right after the call.
    for (size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(stmt, first + static_cast<int>(i), texts[i].c_str(), -1,
                          SQLITE_TRANSIENT);
}

bool StepDone(sqlite3* db, sqlite3_stmt* stmt, std::string& error) {
    // Only SQLITE_DONE counts as success; a statement that yields a row is reported as a failure
    // too.
    if (sqlite3_step(stmt) == SQLITE_DONE) return true;
    error = sqlite3_errmsg(db);
    return false;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db);
    return false;
}

}  // namespace

std::string NowText() {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r gives UTC; the 19-character result fits the 32-byte buffer.
    gmtime_r(&now, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

SeedDevice SeedDeviceRow(int n) {
    // Example for n = 7: serial "VK00000007"; notes "Bay 1", because 7 % 3 is not 0 and 7 % 7 + 1
    // is 1; 2 channels and Wi-Fi on, because 7 is odd; voltage 11.5 + 0.7 = 12.2. Voltages always
    // stay between 11.5 and 14.4.
    SeedDevice row;
    char text[64];
    std::snprintf(text, sizeof text, "Workshop interface %d", n);
    row.name = text;
    std::snprintf(text, sizeof text, "VK%08d", n);
    row.serial = text;
    std::snprintf(text, sizeof text, "1.2.%d-%d", n % 10, n % 2 ? 2025 : 2024);
    row.version = text;
    row.hasNotes = n % 3 != 0;
    if (row.hasNotes) row.notes = "Bay " + std::to_string(n % 7 + 1);
    row.channels = n % 2 ? 2 : 4;
    row.voltage = 11.5 + (n % 30) / 10.0;
    std::snprintf(text, sizeof text, "2026-%02d-%02d 08:%02d:00", n % 12 + 1, n % 28 + 1, n % 60);
    row.lastSeen = text;
    row.wifi = n % 2;
    return row;
}

std::string SeedMqttMac(int i) {
    char mac[24];
    // Only the low 16 bits of i are used: i = 300 ends in "01:2C", and i = 65536 repeats i = 0.
    std::snprintf(mac, sizeof mac, "24:0A:C4:00:%02X:%02X", (i >> 8) & 0xff, i & 0xff);
    return mac;
}

bool AddUser(sqlite3* db, const NewUser& user, uint64_t& userId, std::string& error,
             const std::string& clsid) {
    // The two-argument MAX is scalar and the inner MAX is an aggregate. An empty table, or one
    // whose ids go only up to 1000, gives 1001; a largest id of 1500 gives 1501. Ids at or above
    // 2147483647 are left out of the search.
    StmtPtr next =
        PrepareOrFail(db,
                      "SELECT MAX(1000, IFNULL(MAX(user_id), 0)) + 1 FROM redsparrow_users"
                      " WHERE user_id < 2147483647",
                      error);
    if (!next || sqlite3_step(next.get()) != SQLITE_ROW) {
        // A failed step leaves error empty, so SQLite's message is fetched here; a failed prepare
        // has already set it.
        if (error.empty()) error = sqlite3_errmsg(db);
        return false;
    }
    userId = static_cast<uint64_t>(sqlite3_column_int64(next.get(), 0));
    StmtPtr insert = PrepareOrFail(
        db,
        "INSERT INTO redsparrow_users (CLSID, user_id, gui_attribute, username, password, email,"
        " mobnumber, user_server_folder, gpsloc, User_reg_date, server_cfg_file)"
        " VALUES (?1, ?2, '', ?3, ?4, ?5, ?6, ?7, '', ?8, ?9)",
        error);
    if (!insert) return false;
    const std::string id = clsid.empty() ? platform::NewUuidText() : clsid;
    sqlite3_bind_text(insert.get(), 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.get(), 2, static_cast<sqlite3_int64>(userId));
    // Binds ?3 to ?9 in order, so this list must follow the statement's column list; the
    // registration time comes from NowText.
    BindTexts(insert.get(), 3,
              {user.name, user.password, user.email, user.mobile, user.serverFolder, NowText(),
               user.serverCfgFile});
    return StepDone(db, insert.get(), error);
}

bool SeedDeviceRows(sqlite3* db, uint64_t userId, int count, int firstIndex, std::string& error) {
    // All rows go in one transaction, so either all count rows are stored or none.
    if (!Exec(db, "BEGIN", error)) return false;
    StmtPtr insert = PrepareOrFail(
        db,
        "INSERT INTO Velkor_ESP32 (CLSID, user_id, device_name, serial_number, firmware_version,"
        " notes, can_channels, supply_voltage, last_seen, wifi_enabled)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        error);
    bool ok = insert != nullptr;
    for (int i = 0; ok && i < count; ++i) {
        const SeedDevice row = SeedDeviceRow(firstIndex + i);
        // Resets before rebinding each row; parameter 6 is bound every time, as text or as NULL,
        // so nothing carries over from the previous row.
        sqlite3_reset(insert.get());
        sqlite3_bind_text(insert.get(), 1, platform::NewUuidText().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.get(), 2, static_cast<sqlite3_int64>(userId));
        BindTexts(insert.get(), 3, {row.name, row.serial, row.version});
        if (row.hasNotes)
            BindTexts(insert.get(), 6, {row.notes});
        else
            sqlite3_bind_null(insert.get(), 6);
        sqlite3_bind_int(insert.get(), 7, row.channels);
        sqlite3_bind_double(insert.get(), 8, row.voltage);
        BindTexts(insert.get(), 9, {row.lastSeen});
        sqlite3_bind_int(insert.get(), 10, row.wifi);
        ok = StepDone(db, insert.get(), error);
    }
    std::string ignored;
    // On failure, ROLLBACK writes its message into ignored so that the first error stays in error;
    // on success, a failing COMMIT reports its own error. With count 0, an empty transaction is
    // committed.
    return Exec(db, ok ? "COMMIT" : "ROLLBACK", ok ? error : ignored) && ok;
}

bool SeedMqttRows(sqlite3* db, uint64_t userId, int count, std::string& error) {
    StmtPtr insert = PrepareOrFail(
        db,
        "INSERT INTO Mqtt_device (CLSID, user_id, mac_address, mqtt_server, mqtt_port, mqtt_user)"
        " VALUES (?1, ?2, ?3, 'mqtt.workshop.lan', 1883, ?4)",
        error);
    // There is no transaction here: each insert commits on its own, so rows added before a failing
    // step remain.
    for (int i = 0; insert && i < count; ++i) {
        sqlite3_reset(insert.get());
        sqlite3_bind_text(insert.get(), 1, platform::NewUuidText().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.get(), 2, static_cast<sqlite3_int64>(userId));
        BindTexts(insert.get(), 3, {SeedMqttMac(i), "bench" + std::to_string(i + 1)});
        if (!StepDone(db, insert.get(), error)) return false;
    }
    // When the prepare failed, the loop does not run and false is returned with the prepare's
    // message in error.
    return insert != nullptr;
}

long long CountRows(sqlite3* db, const std::string& table) {
    // Table names cannot be bound as parameters, so only a name returned by ToolTableName is
    // placed in the SQL; an empty result means the table is not a tool table.
    const std::string name = ToolTableName(table);
    if (name.empty()) return -1;
    std::string error;
    StmtPtr stmt = PrepareOrFail(db, ("SELECT COUNT(*) FROM " + name).c_str(), error);
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(stmt.get(), 0);
}

namespace {

// The administration of an SQLite file through the functions above.
class SqliteAdmin : public AdminStore {
public:
    explicit SqliteAdmin(sqlite3* db) : m_db(db) {}
    // The object owns the connection and closes it when destroyed.
    ~SqliteAdmin() override { sqlite3_close(m_db); }
    bool AddUser(const NewUser& user, uint64_t& userId, std::string& error,
                 const std::string& clsid) override {
        // The webservice:: qualification reaches the free function; unqualified lookup would stop
        // at this member of the same name.
        return webservice::AddUser(m_db, user, userId, error, clsid);
    }
    bool SeedDeviceRows(uint64_t userId, int count, int firstIndex, std::string& error) override {
        return webservice::SeedDeviceRows(m_db, userId, count, firstIndex, error);
    }
    bool SeedMqttRows(uint64_t userId, int count, std::string& error) override {
        return webservice::SeedMqttRows(m_db, userId, count, error);
    }
    long long CountRows(const std::string& table) override {
        return webservice::CountRows(m_db, table);
    }

private:
    sqlite3* m_db;
};

}  // namespace

std::unique_ptr<AdminStore> OpenSqliteAdmin(const std::string& path, std::string& error) {
    sqlite3* db = OpenAdminDatabase(path, error);
    if (!db) return nullptr;
    // Ownership of db passes to the SqliteAdmin here.
    return std::make_unique<SqliteAdmin>(db);
}

}  // namespace webservice
