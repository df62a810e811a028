/*
 * Gives the browser tests a live service: a SQLite database seeded once with the fixed accounts
 * and cached, a WebService serving a per-test copy of it in this process, and direct reads and
 * writes of that copy. SeededDatabase builds under a name of its own and then renames, so the
 * cached path holds either nothing or a finished database. Start reuses the port of the first
 * start, which keeps BaseUrl valid across Stop and Start.
 */
#include "browser_peer.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "admin.h"
#include "config/fltf_db_util.h"
#include "database.h"
#include "db/account.h"
#include "service_peer.h"
#include "web_service.h"

namespace fs = std::filesystem;

namespace browserpeer {
namespace {

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

void Seed(const std::string& path) {
    std::string error;
    sqlite3* db = webservice::OpenAdminDatabase(path, error);
    Check(db != nullptr, "open " + path + ": " + error);
    bool ok = true;
    for (const Account& a : Accounts()) {
        NewUser user{a.name, a.password,     a.name + "@workshop.lan",
                     "555",  a.serverFolder, a.serverCfgFile};
        std::uint64_t id = 0;
        // An account counts only when AddUser succeeds, the id handed out equals the listed userId
        // and, for accounts owning rows, SeedDeviceRows adds them; once ok is false the && skips
        // every later call, so error holds the first failure.
        ok = ok && webservice::AddUser(db, user, id, error, a.clsid) && id == a.userId &&
             (a.rows == 0 || webservice::SeedDeviceRows(db, id, a.rows, 1, error));
    }
    sqlite3_close(db);
    Check(ok, "seed: " + error);
}

}  // namespace

const std::vector<Account>& Accounts() {
    static const std::vector<Account> accounts = [] {
        std::vector<Account> list;
        const char* names[] = {"ann", "ben", "cid", "dan", "eve", "hal"};
        const int rows[] = {12, 10, 0, 30, 3, 0};
        for (int i = 0; i < 6; ++i) {
            const std::string n = names[i];
            // For i = 0 this gives user id 1001 and clsid 00000001-aaaa-4bbb-8ccc-000000000001;
            // the server folder and config file are built from the name.
            list.push_back({n, "pw-" + n, 1001u + i,
                            "0000000" + std::to_string(i + 1) + "-aaaa-4bbb-8ccc-00000000000" +
                                std::to_string(i + 1),
                            rows[i], "http://127.0.0.1/files//" + n + "//", n + ".cfg"});
        }
        return list;
    }();
    return accounts;
}

const Account& AccountNamed(const std::string& name) {
    for (const Account& a : Accounts())
        if (a.name == name) return a;
    throw std::runtime_error("no account " + name);
}

std::string SeededDatabase(const std::string& cacheDir) {
    fs::create_directories(cacheDir);
    const std::string path = cacheDir + "/browser-seed-1.db";
    // An existing file is reused as it is, so a change to Accounts or Seed takes effect only once
    // the cache is removed.
    if (fs::exists(path)) return path;
    // The process id keeps parallel test processes from building into one file, and the rename
    // puts the finished file in place in one step.
    const std::string building = path + ".building." + std::to_string(getpid());
    Seed(building);
    fs::rename(building, path);  // whole or not at all
    return path;
}

BrowserService::BrowserService(const std::string& folder)
    : m_folder(folder), m_database(folder + "/service.db") {
    fs::create_directories(folder + "/data");
    fs::copy_file(SeededDatabase(VELKOR_BINARY_DIR "/tests/e2e/browser/cache"), m_database,
                  fs::copy_options::overwrite_existing);
    Start();
    m_baseUrl = m_service->BaseUrl();
}

BrowserService::~BrowserService() {
    Stop();
}

void BrowserService::Start() {
    // Does nothing while a service runs. m_port is 0 on the first start and afterwards holds the
    // port the service reported, so a restart listens where clients already point.
    if (m_service) return;
    ServiceOptions options;
    options.database.file = m_database;
    options.dataFolder = m_folder + "/data";
    options.port = m_port;
    options.quiet = true;
    m_service = std::make_unique<WebService>(options);
    std::string error;
    Check(m_service->Start(error), "service: " + error);
    m_port = m_service->Port();
}

void BrowserService::Stop() {
    if (!m_service) return;
    m_service->Stop();
    m_service.reset();
}

std::vector<std::string> BrowserService::Rows(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    Check(sqlite3_open_v2(m_database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
          "open " + m_database);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(sql + ": " + error);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        // Each value is read as text: a SQL NULL comes back as a null pointer and prints as NULL,
        // and the byte count keeps values with zero bytes whole. A row of ESP32-S3 and 2 becomes
        // ESP32-S3|2.
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            if (i) row += '|';
            row += t ? std::string(t, sqlite3_column_bytes(st, i)) : std::string("NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

void BrowserService::Exec(const std::string& sql) const {
    std::string error;
    sqlite3* db = webservice::OpenAdminDatabase(m_database, error);
    Check(db != nullptr, "open " + m_database + ": " + error);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is copied before sqlite3_free releases it, and the database is closed before
    // Check can throw.
    error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    Check(rc == SQLITE_OK, sql + ": " + error);
}

void WriteProgramConfig(const std::string& folder, const std::string& baseUrl,
                        const std::string& clsid, const std::string& wait) {
    dbpeer::WriteClientConfig(folder, baseUrl, wait);
    if (!clsid.empty()) {
        CFltfDBUtil util;
        util.WriteIniString(folder + "/AppConfig.ini", db::kAccountSection, db::kAccountKey, clsid);
    }
}

}  // namespace browserpeer
