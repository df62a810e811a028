/*
 * Runs one database command from the tool. RunDbCommand reads the AutCodeUser record from the
 * body, checks the command, the statement text and the request kind, then hands the work to
 * TableInfo or RunStatement. RunStatement pairs the kind with a ReadSink or a write: QuerySink
 * turns every row into a JSON object, CountSink keeps one value, and INSERT reports the number of
 * changed rows. Every failure becomes an answer with the error's status and an HTML page through
 * Fail, so the caller always gets a CommandAnswer.
 */
#include "db_commands.h"

#include <strings.h>

#include <memory>

#include "platform/json_text.h"
#include "request_reader.h"
#include "statement_text.h"

namespace webservice {

namespace {

CommandAnswer Fail(CommandAnswer answer, const ServiceError& error) {
    answer.status = error.status;
    answer.body = ErrorPage(error);
    return answer;
}

ServiceError TooLarge(const CommandLimits& limits) {
    return {400, "Answer too large",
            "The answer would be larger than " + std::to_string(limits.answerBytes) +
                " bytes. Ask for fewer rows."};
}

void AppendMember(std::string& out, const char* name, const std::string& value) {
    platform::AppendJsonString(out, name);
    out.push_back(':');
    platform::AppendJsonString(out, value);
}

// {"AUTOCODE":[{column:value,...},...]}, every value text, NULL as "".
class QuerySink : public ReadSink {
public:
    explicit QuerySink(const CommandLimits& limits) : m_limits(limits) {}
    bool Columns(const std::vector<std::string>& names, ServiceError&) override {
        m_names = names;
        return true;
    }
    // Each row becomes one object keyed by the names from Columns: names id,name and values 7,NULL
    // give {"id":"7","name":""}. The size is checked after every row, so the read stops at the
    // first row that takes the text past answerBytes.
    bool Row(const std::vector<std::string_view>& values, ServiceError& error) override {
        out += m_first ? "{" : ",{";
        m_first = false;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) out.push_back(',');
            platform::AppendJsonString(out, m_names[i]);
            out.push_back(':');
            platform::AppendJsonString(out, values[i]);
        }
        out.push_back('}');
        if (out.size() <= m_limits.answerBytes) return true;
        error = TooLarge(m_limits);
        return false;
    }
    std::string out = "{\"AUTOCODE\":[";

private:
    const CommandLimits& m_limits;
    std::vector<std::string> m_names;
    bool m_first = true;
};

// {"AUTOCODE":{"total":"N"}} from the first row's "total" column.
class CountSink : public ReadSink {
public:
    bool Columns(const std::vector<std::string>& names, ServiceError& error) override {
        for (size_t i = 0; i < names.size(); ++i)
            if (strcasecmp(names[i].c_str(), "total") == 0) m_column = static_cast<int>(i);
        if (m_column >= 0) return true;
        error = {400, "No row count",
                 "The count statement must name its result \"total\" "
                 "(SELECT COUNT(*) as total FROM ...)."};
        return false;
    }
    bool Row(const std::vector<std::string_view>& values, ServiceError&) override {
        // Only the first row counts; the rest are not read.
        if (!m_seen && values[m_column].data()) total = std::string(values[m_column]);
        m_seen = true;
        // Returning false stops Database::Read after this first row; RunStatement accepts that
        // failed read because Seen is then true.
        return false;
    }
    bool Seen() const { return m_seen; }
    std::string total = "0";

private:
    int m_column = -1;
    bool m_seen = false;
};

// {"AUTOCODE":[{"name":..,"max_length":..,"type":..,"default":..,"primary_key":..},..]}
CommandAnswer TableInfo(CommandAnswer answer, const Storage& database, const std::string& table) {
    const std::vector<ColumnInfo>* columns = database.Columns(table);
    if (!columns)
        return Fail(answer, {404, "Unknown table",
                             "There is no table named \"" + table + "\" on this service."});
    // out is a reference to the body, so the objects below are written straight into the answer.
    std::string& out = answer.body = "{\"AUTOCODE\":[";
    for (size_t i = 0; i < columns->size(); ++i) {
        const ColumnInfo& c = (*columns)[i];
        out += i ? ",{" : "{";
        AppendMember(out, "name", c.name);
        out.push_back(',');
        AppendMember(out, "max_length", c.maxLength);
        out.push_back(',');
        AppendMember(out, "type", c.type);
        out.push_back(',');
        AppendMember(out, "default", c.defaultText);
        out.push_back(',');
        AppendMember(out, "primary_key", c.primaryKey ? "0" : "1");
        out.push_back('}');
    }
    out += "]}";
    return answer;
}

CommandAnswer RunStatement(CommandAnswer answer, Storage& storage, const std::string& sql,
                           const CommandLimits& limits) {
    ServiceError error;
    // The kind picks the path; any kind other than QUERY and COUNT reaches the write, and
    // RunDbCommand lets only INSERT through.
    if (answer.kind == "QUERY") {
        QuerySink sink(limits);
        if (!storage.Read(sql, limits.statementMs, sink, error)) return Fail(answer, error);
        // The closing brackets are added only after the last row.
        answer.body = sink.out + "]}";
        return answer;
    }
    if (answer.kind == "COUNT") {
        CountSink sink;
        // A false from Read is expected once the count row has been seen, so only a failure before
        // any row is an error. A statement with no rows ends with SQLITE_DONE and answers total
        // "0".
        if (!storage.Read(sql, limits.statementMs, sink, error) && !sink.Seen())
            return Fail(answer, error);
        answer.body = "{\"AUTOCODE\":{";
        AppendMember(answer.body, "total", sink.total);
        answer.body += "}}";
        return answer;
    }
    long long changes = 0;
    if (!storage.Write(sql, limits.statementMs, changes, error)) return Fail(answer, error);
    answer.body = "{\"AUTOCODE\":{";
    AppendMember(answer.body, "rows_changed", std::to_string(changes));
    answer.body += "}}";
    return answer;
}

}  // namespace

CommandAnswer RunDbCommand(Storage& storage, const std::string& body, const CommandLimits& limits) {
    CommandAnswer answer;
    AutCodeUser record;
    // NestedTooDeep only picks the message; both cases answer the same 400.
    if (!ReadRequest(body, record))
        return Fail(answer,
                    {400, "Unreadable request",
                     NestedTooDeep(body)
                         ? "The request nests its elements deeper than a database record can."
                         : "The request is not a complete database record (objAutCodeUser)."});
    // The kind is kept before any further check, so refusals report it as well.
    answer.kind = record.m_strFindType;
    if (record.m_strCmd != "SQL_FIND")
        return Fail(answer, {400, "Unknown command",
                             "The command \"" + record.m_strCmd + "\" is not known here."});
    const std::string& text = record.m_strFindSqlQuery;
    ServiceError refusal;
    // The text is checked before the kind is looked at, so a TABLEINFO table name passes the same
    // check as a statement.
    if (!CheckStatementText(text, refusal)) return Fail(answer, refusal);
    if (answer.kind == "TABLEINFO") return TableInfo(answer, storage, text);
    if (answer.kind != "QUERY" && answer.kind != "COUNT" && answer.kind != "INSERT")
        return Fail(answer, {400, "Unknown request kind",
                             "The request kind \"" + answer.kind +
                                 "\" is not known; use TABLEINFO, QUERY, COUNT or INSERT."});
    // The text "NONE" counts as no statement, the same as an empty one.
    if (text.empty() || text == "NONE")
        return Fail(answer, {400, "Empty statement", "The request holds no SQL statement."});
    return RunStatement(answer, storage, text, limits);
}

}  // namespace webservice
