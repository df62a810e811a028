/*
 * Runs the reference web service inside the test process for the table layer's tests. It runs
 * either on a copy of a cached, seeded SQLite file or on a fresh database of the shared MariaDB
 * server, seeded the same way. Both constructors end in Serve, which starts WebService with a data
 * folder under `folder`, and the destructor stops it. Direct reads rows straight from the served
 * database, not through HTTP, so tests can check what requests stored. WriteClientConfig prepares
 * a client program folder whose AppConfig.ini points at the service.
 */
#include "service_peer.h"

#include "admin.h"
#include "config/fltf_db_util.h"
#include "config/sealed_ini.h"
#include "database.h"
#include "mariadb_server.h"
#include "platform/paths.h"
#include "support/cipher.h"
#include "web_service.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace dbpeer {

namespace {

// Failures become exceptions, so a constructor or a seed aborts rather than serving a half-built
// database.
void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

void Seed(const DatabaseAddress& address, int rows) {
    std::string error;
    std::unique_ptr<AdminStore> admin = webservice::OpenAdminStore(address, error);
    Check(admin != nullptr, "open " + address.Describe() + ": " + error);
    uint64_t id = 0;
    NewUser ann{"ann", "pw", "ann@example.org", "555", "http://127.0.0.1/ann", "ann.cfg"};
    // The chain stops at the first failing step, leaving its message in `error`. The seeded rows
    // assume "ann" received user_id 1001, so any other id fails the seed.
    const bool ok = admin->AddUser(ann, id, error, "") && id == 1001 &&
                    admin->SeedDeviceRows(1001, rows, 1, error) &&
                    admin->SeedDeviceRows(5, 1000, 1, error) && admin->SeedMqttRows(1001, 3, error);
    Check(ok, "seed: " + error);
}

// The rows of `sql` on an SQLite file.
std::vector<std::string> SqliteRows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    // Open and prepare failures come back as rows, so a test comparing rows shows the message. The
    // loop also skips stepping when no statement was prepared.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        rows.push_back("cannot open " + path);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        rows.push_back(sqlite3_errmsg(db));
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // Values are joined by '|' with NULL spelled "NULL": a row of "VK1" and NULL becomes
            // "VK1|NULL". The byte count keeps embedded NUL characters.
            row += (i ? "|" : "") + (t ? std::string(t, sqlite3_column_bytes(st, i)) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

}  // namespace

std::string SeededDatabase(const std::string& cacheDir, int rows) {
    fs::create_directories(cacheDir);
    const std::string path = cacheDir + "/seed-" + std::to_string(rows) + ".db";
    // The cache is keyed only by the row count. An existing file is reused without checking its
    // contents.
    if (fs::exists(path)) return path;
    DatabaseAddress building;
    // The process id keeps concurrent test processes from building into the same file.
    building.file = path + ".building." + std::to_string(getpid());
    Seed(building, rows);
    fs::rename(building.file, path);  // whole or not at all
    return path;
}

ServicePeer::ServicePeer(const std::string& database, const std::string& folder, int statementMs)
    : m_database(folder + "/service.db") {
    // Overwriting gives each peer a fresh copy of the seed, so one test's writes never reach the
    // cache.
    fs::copy_file(database, m_database, fs::copy_options::overwrite_existing);
    DatabaseAddress address;
    address.file = m_database;
    Serve(address, folder, statementMs);
}

ServicePeer::ServicePeer(int rows, const std::string& folder, int statementMs) {
    // NewDatabase fills `m_admin`, which Seed and Direct use, and `service`, the address the web
    // service gets. `m_database` stays empty here.
    testutil::MariaDbServer& server = testutil::MariaDbServer::Shared();
    DatabaseAddress service;
    Check(server.NewDatabase(m_admin, service), "MariaDB: " + server.Error());
    Seed(m_admin, rows);
    Serve(service, folder, statementMs);
}

std::vector<std::string> ServicePeer::Direct(const std::string& sql) const {
    // A peer built from an SQLite file leaves `m_admin` as constructed by default, and that is
    // what sends Direct to the file copy.
    return m_admin.IsMariaDb() ? testutil::MariaDbServer::Shared().Rows(m_admin, sql)
                               : SqliteRows(m_database, sql);
}

void ServicePeer::Serve(const DatabaseAddress& database, const std::string& folder,
                        int statementMs) {
    fs::create_directories(folder + "/data");
    ServiceOptions options;
    options.database = database;
    options.dataFolder = folder + "/data";
    options.limits.statementMs = statementMs;
    options.quiet = true;
    m_service = std::make_unique<WebService>(options);
    std::string error;
    Check(m_service->Start(error), "service: " + error);
}

ServicePeer::~ServicePeer() {
    m_service->Stop();
}

std::string ServicePeer::BaseUrl() const {
    return m_service->BaseUrl();
}

void WriteClientConfig(const std::string& folder, const std::string& baseUrl,
                       const std::string& respWait) {
    // Left set after returning, so client code run later in the test resolves its files in
    // `folder`.
    platform::SetModuleFileNameForTesting(folder + "/velkor");
    const std::string ini = folder + "/AppConfig.ini";
    // DataFolder and PostMsg are written sealed with this key, the other values as plain text. The
    // PostMsg path matches PostUrl in the header.
    const std::string key = Cipher::MakeKeyText("5d0c2a17-3b8e-4f61-9a42-c07e81b3d9f5");
    CFltfDBUtil util;
    util.WriteIniString(ini, "HTTP_SERVER_DATA", "HttpURL", baseUrl);
    WriteIniSealed(ini, "HTTP_SERVER_DATA", "DataFolder", "//data", key, true);
    util.WriteIniString(ini, "HTTP_SERVER", "HttpURL", baseUrl);
    WriteIniSealed(ini, "HTTP_SERVER", "PostMsg", "//api//example//jsondata", key, true);
    util.WriteIniString(ini, "HTTP_SERVER", "HttpSSL", "false");
    util.WriteIniString(ini, "HTTP_SERVER", "HttpRespWait", respWait);
}

}  // namespace dbpeer
