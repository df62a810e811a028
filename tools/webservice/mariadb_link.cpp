/*
 * Wraps the MariaDB C client library for the service and its tools: opening a connection with
 * timeouts, character set, collation and an optional per-session statement limit, running
 * statements, reading a single value, and quoting strings and identifiers. Connect must succeed
 * before Exec, QueryValue or Quote are called, since all three use the handle it opens. Any result
 * a statement produces is stored and freed, so the connection is always ready for the next
 * statement. MariaDbConnectionLost sorts error codes into those meaning the connection is gone or
 * unusable.
 */
#include "mariadb_link.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace webservice {

namespace {

// The client library's global state, set up once before any thread connects.
void InitClientLibrary() {
    // The library's global setup must not run twice or race, and the first Connect on any thread
    // triggers it.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

std::string CurrentUser() {
    // An unset or empty USER falls back to "root".
    const char* user = std::getenv("USER");
    return user && *user ? user : "root";
}

}  // namespace

bool MariaDbConnectionLost(unsigned int code) {
    // Besides lost or refused connections, this counts a server shutdown, a killed connection, too
    // many connections and commands out of sync as lost.
    return code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR ||
           code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST ||
           code == CR_SERVER_LOST_EXTENDED || code == CR_UNKNOWN_HOST ||
           code == ER_SERVER_SHUTDOWN || code == ER_CONNECTION_KILLED ||
           code == ER_CON_COUNT_ERROR || code == CR_COMMANDS_OUT_OF_SYNC;
}

bool MariaDbLink::Connect(const DatabaseAddress& address, bool useDatabase, int statementMs,
                          std::string& error) {
    InitClientLibrary();
    // Closing first lets Connect be called again on the same link without leaking the earlier
    // handle.
    Close();
    m_db = mysql_init(nullptr);
    if (!m_db) {
        error = "out of memory";
        return false;
    }
    // A server that does not answer is found out within seconds, never waited on for ever;
    // reads wait past the statement limit, which the server itself enforces.
    const unsigned int connectSeconds = 3;
    // The read and write timeout is the statement limit plus ten seconds, rounded down: 5000 ms
    // gives 15 s, and 0 gives 10 s.
    const unsigned int ioSeconds = static_cast<unsigned int>(statementMs / 1000 + 10);
    mysql_optionsv(m_db, MYSQL_OPT_CONNECT_TIMEOUT, &connectSeconds);
    mysql_optionsv(m_db, MYSQL_OPT_READ_TIMEOUT, &ioSeconds);
    mysql_optionsv(m_db, MYSQL_OPT_WRITE_TIMEOUT, &ioSeconds);
    mysql_optionsv(m_db, MYSQL_SET_CHARSET_NAME, kMariaDbCharset);
    // A server starting with '/' is a socket path, reached as "localhost". Otherwise "db:3307"
    // splits into host "db" and port 3307, and a server without a colon uses port 3306.
    const bool socket = !address.server.empty() && address.server[0] == '/';
    std::string host = socket ? "localhost" : address.server;
    unsigned int port = 3306;
    if (!socket) {
        const size_t colon = host.rfind(':');
        if (colon != std::string::npos) {
            port = static_cast<unsigned int>(std::atoi(host.c_str() + colon + 1));
            host.resize(colon);
        }
        // TCP is forced for a named host, so "localhost:3306" goes over TCP rather than the
        // client's default socket.
        const unsigned int tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(m_db, MYSQL_OPT_PROTOCOL, &tcp);
    }
    const std::string user = address.user.empty() ? CurrentUser() : address.user;
    // Found rows, not changed rows: an UPDATE answers the rows it matched, as on SQLite. No
    // multiple statements: the server itself runs one statement per request.
    if (!mysql_real_connect(m_db, host.c_str(), user.c_str(), address.password.c_str(),
                            useDatabase ? address.name.c_str() : nullptr, port,
                            socket ? address.server.c_str() : nullptr, CLIENT_FOUND_ROWS)) {
        error =
            "cannot connect to " + address.Describe() + " as " + user + ": " + mysql_error(m_db);
        // Closing on failure leaves m_db null, so a failed link holds no half-open handle.
        Close();
        return false;
    }
    std::string setup =
        std::string("SET NAMES ") + kMariaDbCharset + " COLLATE " + kMariaDbCollation;
    // SET NAMES is sent after connecting, so the session uses the tables' collation as well as
    // their character set.
    if (!Exec(setup, error)) return false;
    if (statementMs > 0) {
        char limit[64];
        // The limit is given in seconds: 2500 ms gives max_statement_time=2.500.
        std::snprintf(limit, sizeof limit, "SET SESSION max_statement_time=%.3f",
                      statementMs / 1000.0);
        if (!Exec(limit, error)) return false;
    }
    return true;
}

void MariaDbLink::Close() {
    if (m_db) mysql_close(m_db);
    m_db = nullptr;
}

bool MariaDbLink::Exec(const std::string& sql, std::string& error) {
    if (mysql_real_query(m_db, sql.data(), sql.size()) != 0) {
        error = mysql_error(m_db);
        return false;
    }
    // A statement without rows gives a null result here. One with rows is fetched whole and freed,
    // so it cannot leave the connection out of sync.
    MYSQL_RES* result = mysql_store_result(m_db);
    if (result) mysql_free_result(result);
    return true;
}

bool MariaDbLink::QueryValue(const std::string& sql, std::string& value, std::string& error) {
    if (mysql_real_query(m_db, sql.data(), sql.size()) != 0) {
        error = mysql_error(m_db);
        return false;
    }
    MYSQL_RES* result = mysql_store_result(m_db);
    // Only the first column of the first row is read. A NULL value becomes an empty string, and a
    // query that returns no row fails with "no row".
    MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
    if (!row) {
        error = result ? "no row" : mysql_error(m_db);
        if (result) mysql_free_result(result);
        return false;
    }
    value = row[0] ? row[0] : "";
    mysql_free_result(result);
    return true;
}

std::string MariaDbLink::Quote(const std::string& text) const {
    // The buffer holds 2n+1 bytes, because escaping at most doubles each byte and adds a
    // terminator. It is then cut to the length the library reports.
    std::string out(text.size() * 2 + 1, '\0');
    out.resize(mysql_real_escape_string(m_db, out.data(), text.data(), text.size()));
    return "'" + out + "'";
}

std::string QuoteName(const std::string& name) {
    std::string out = "`";
    for (char c : name) {
        // Backticks are doubled inside the quoted name, so a`b becomes `a``b`.
        if (c == '`') out.push_back('`');
        out.push_back(c);
    }
    return out + "`";
}

}  // namespace webservice
