/*
 * An in-memory SQLite database stands in for the remote query service in tests. Exec and Rows run
 * setup and inspection SQL directly. Post hands out a callback that sends each request body to
 * Answer. Answer unpacks the request record, logs its query in m_received, runs it as a single
 * statement and renders the rows as JSON under an "AUTOCODE" member. SQLite failures are reported
 * through gtest expectations or the answer text, so a test keeps running and can see the reason.
 */
#include "sqlite_peer.h"

#include "db/request_record.h"
#include "platform/json_text.h"

#include <gtest/gtest.h>

SqlitePeer::SqlitePeer() {
    // ":memory:" gives each peer its own empty database, which is gone once the destructor closes
    // m_db.
    EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
}

SqlitePeer::~SqlitePeer() {
    sqlite3_close(m_db);
}

void SqlitePeer::Exec(const std::string& sql) {
    char* error = nullptr;
    // The error text from sqlite3_exec belongs to SQLite and goes back through sqlite3_free, which
    // accepts null, so the free below runs whether or not the call failed.
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
}

// Each row becomes one string with its columns joined by "|" and SQL NULL spelled "NULL"; for
// example, a row (1, NULL, 'x') becomes "1|NULL|x".
std::vector<std::string> SqlitePeer::Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    // If the prepare failed, st stays null and the loop is skipped, so an empty vector comes back
    // and the failed expectation above carries the SQL.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row += (i ? "|" : "") +
                   (text ? std::string(text, sqlite3_column_bytes(st, i)) : std::string("NULL"));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

db::PostFn SqlitePeer::Post() {
    // The callback captures this, so it must not be called after the peer is destroyed.
    return [this](const std::string& body, std::string* answer) { return Answer(body, answer); };
}

// One statement only, as the service allows: anything left after it is refused.
bool SqlitePeer::Answer(const std::string& body, std::string* answer) {
    AutCodeUser record;
    // The comma expression sets the answer and returns false in one statement.
    if (!db::DeserializeRequest(body, record)) return *answer = "bad record", false;
    const std::string& sql = record.m_strFindSqlQuery;
    // The query is logged before it is prepared, so refused and failing queries also appear in
    // m_received.
    m_received.push_back(sql);
    sqlite3_stmt* st = nullptr;
    const char* rest = nullptr;
    // Passing the size and the rest pointer makes SQLite stop after the first statement and point
    // rest at whatever text follows it.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &st, &rest) !=
        SQLITE_OK) {
        *answer = sqlite3_errmsg(m_db);
        return false;
    }
    std::string tail(rest);
    // Only blanks and semicolons may follow the statement: "SELECT 1; SELECT 2" leaves "SELECT 2"
    // and is refused, while "SELECT 1;;\n" passes.
    if (tail.find_first_not_of(" \t\r\n;") != std::string::npos) {
        sqlite3_finalize(st);
        return *answer = "more than one statement", false;
    }
    std::string rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row +=
                (i ? "," : "") + platform::JsonQuote(sqlite3_column_name(st, i)) + ":" +
                platform::JsonQuote(text ? std::string(text, sqlite3_column_bytes(st, i)) : "null");
        }
        // Each row becomes an object mapping column name to quoted text, and the objects are
        // joined by commas, e.g. {...},{...}.
        rows += (rows.empty() ? "{" : ",{") + row + "}";
    }
    sqlite3_finalize(st);
    // Any end other than SQLITE_DONE means stepping stopped on an error; rows gathered so far are
    // dropped and SQLite's message becomes the answer.
    if (rc != SQLITE_DONE) return *answer = sqlite3_errmsg(m_db), false;
    if (record.m_strFindType == "COUNT") {
        // With the single row {"total":"3"}, at is 1 and the substring drops the outer braces,
        // giving {"AUTOCODE":{"total":"3"}}; members before "total" are left out.
        auto at = rows.find("\"total\":");
        *answer = "{\"AUTOCODE\":{" + rows.substr(at, rows.size() - at - 1) + "}}";
    } else {
        *answer = "{\"AUTOCODE\":[" + rows + "]}";
    }
    return true;
}
