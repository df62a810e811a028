/*
 * Runs one private MariaDB server per test process, shared through Shared. The constructor makes a
 * fresh folder, installs a data directory into it and starts mariadbd on a Unix socket with
 * networking off. It then waits until a connection succeeds and checks that the server is in its
 * default SQL mode. Any failure is kept in m_error, and NewDatabase refuses every request after
 * that. NewDatabase hands out numbered databases with a service account, while Snapshot and Rows
 * read a database back as text for comparison. The destructor stops the server and deletes the
 * folder.
 */
#include "mariadb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "mariadb_admin.h"
#include "mariadb_link.h"
#include "schema.h"
#include "temp_dir.h"

namespace testutil {

namespace {

const char* const kServer = "/usr/sbin/mariadbd";
const char* const kInstall = "/usr/bin/mariadb-install-db";

// The parent gets the child's pid, or -1 when fork fails. The child sends its output and errors to
// the log, appending, and execs the program.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit keeps the child from running the parent's exit handlers
    // and static destructors.
    _exit(127);
}

std::vector<std::string> AsUser(std::vector<std::string> arguments) {
    // mariadbd refuses to run as root unless told which account to run as.
    if (geteuid() == 0) arguments.push_back("--user=root");
    return arguments;
}

void AppendRows(webservice::MariaDbLink& link, const std::string& sql, std::string& out) {
    MYSQL* db = link.db();
    if (mysql_real_query(db, sql.data(), sql.size()) != 0) {
        out += "error: " + std::string(mysql_error(db)) + "\n";
        return;
    }
    MYSQL_RES* result = mysql_store_result(db);
    // A statement without a result set gives no rows and adds nothing.
    if (!result) return;
    const unsigned int columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned int i = 0; i < columns; ++i)
            out += (row[i] ? std::string(row[i], lengths[i]) : "<null>") + "|";
        out += '\n';
    }
    mysql_free_result(result);
}

}  // namespace

MariaDbServer& MariaDbServer::Shared() {
    static MariaDbServer server;
    return server;
}

MariaDbServer::MariaDbServer() {
    char folder[] = "/tmp/velkor-mariadb-XXXXXX";
    if (!mkdtemp(folder)) {
        m_error = "cannot make a folder for the MariaDB server";
        return;
    }
    m_folder = folder;
    m_socket = m_folder + "/mariadb.sock";
    if (Install()) Start();
}

MariaDbServer::~MariaDbServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    std::error_code ec;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
}

bool MariaDbServer::Install() {
    if (access(kServer, X_OK) != 0 || access(kInstall, X_OK) != 0) {
        m_error = std::string(kServer) + " or " + kInstall +
                  " is missing: install Debian's mariadb-server (scripts/setup-deps does)";
        return false;
    }
    // Temporary files of its own: two programs installing at once in the same temporary folder
    // collide on the names of the server's temporary tables.
    std::error_code ec;
    std::filesystem::create_directories(m_folder + "/tmp", ec);
    const pid_t pid = Spawn(AsUser({kInstall, "--no-defaults", "--datadir=" + m_folder + "/data",
                                    "--tmpdir=" + m_folder + "/tmp",
                                    "--auth-root-authentication-method=socket", "--skip-test-db"}),
                            m_folder + "/install.log");
    int status = 0;
    // Success means a normal exit with status 0; a signal or any other code fails.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    m_error = "mariadb-install-db failed; see " + m_folder +
              "/install.log: " + ReadFile(m_folder + "/install.log");
    return false;
}

bool MariaDbServer::Start() {
    m_error.clear();
    m_pid =
        Spawn(AsUser({kServer, "--no-defaults", "--datadir=" + m_folder + "/data",
                      "--tmpdir=" + m_folder + "/tmp", "--socket=" + m_socket, "--skip-networking",
                      "--pid-file=" + m_folder + "/mariadbd.pid", "--innodb-buffer-pool-size=64M",
                      "--innodb-log-file-size=16M", "--log-error=" + m_folder + "/server.log"}),
              m_folder + "/server.out");
    DatabaseAddress root;
    root.server = m_socket;
    // A connection is tried again and again up to the limit of 60. The first success means the
    // server is ready.
    const bool up = WaitFor(
        [&] {
            webservice::MariaDbLink link;
            std::string ignored;
            return link.Connect(root, false, 0, ignored);
        },
        60);
    if (!up) {
        m_error =
            "mariadbd did not answer on " + m_socket + ": " + ReadFile(m_folder + "/server.log");
        return false;
    }
    // The tests hold only in the server's default mode, where a backslash escapes in texts.
    webservice::MariaDbLink link;
    std::string mode;
    if (!link.Connect(root, false, 0, m_error) ||
        !link.QueryValue("SELECT @@GLOBAL.sql_mode", mode, m_error))
        return false;
    // When the query fails, m_error already holds that reason from Connect or QueryValue. The
    // result is true only if no step set an error.
    if (mode.find("NO_BACKSLASH_ESCAPES") != std::string::npos)
        m_error = "the test server is not in its default SQL mode: " + mode;
    return m_error.empty();
}

void MariaDbServer::Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    // Resetting the pid keeps the destructor from signalling or waiting on a process already
    // reaped.
    m_pid = -1;
}

bool MariaDbServer::NewDatabase(DatabaseAddress& admin, DatabaseAddress& service) {
    if (!m_error.empty()) return false;
    admin = DatabaseAddress();
    admin.server = m_socket;
    // Prefix increment, so the first database is velkor_test_1 and each later one is new within
    // this server.
    admin.name = "velkor_test_" + std::to_string(++m_databases);
    ServiceAccount account;
    account.password = "service-" + std::to_string(getpid());
    std::string report;
    if (!webservice::InitMariaDb(admin, account, report, m_error)) return false;
    // The service address is the admin address with the account's user and password put in their
    // place.
    service = admin;
    service.user = account.user;
    service.password = account.password;
    return true;
}

std::string MariaDbServer::Snapshot(const DatabaseAddress& admin) const {
    webservice::MariaDbLink link;
    std::string out;
    // A failing statement is written into the text as "error: …" rather than ending the snapshot,
    // so the difference shows in a comparison.
    if (!link.Connect(admin, true, 0, out)) return "cannot connect: " + out;
    AppendRows(link, "SHOW DATABASES", out);
    AppendRows(link, "SHOW TABLES", out);
    AppendRows(link, "SHOW GRANTS FOR 'velkor_service'@'localhost'", out);
    for (const char* table : {kUsersTable, kDeviceTable, kMqttTable}) {
        AppendRows(link, std::string("SHOW CREATE TABLE ") + table, out);
        AppendRows(link, std::string("SELECT * FROM ") + table + " ORDER BY CLSID", out);
    }
    return out;
}

std::vector<std::string> MariaDbServer::Rows(const DatabaseAddress& admin,
                                             const std::string& sql) const {
    webservice::MariaDbLink link;
    std::string error;
    if (!link.Connect(admin, true, 0, error)) return {"cannot connect: " + error};
    MYSQL* db = link.db();
    // The server's error text comes back as the only row.
    if (mysql_real_query(db, sql.data(), sql.size()) != 0) return {mysql_error(db)};
    std::vector<std::string> rows;
    MYSQL_RES* result = mysql_store_result(db);
    if (!result) return rows;
    const unsigned int columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        std::string text;
        for (unsigned int i = 0; i < columns; ++i)
            text += (i ? "|" : "") + (row[i] ? std::string(row[i], lengths[i]) : "NULL");
        rows.push_back(text);
    }
    mysql_free_result(result);
    return rows;
}

}  // namespace testutil
