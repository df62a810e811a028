/*
 * Builds the SQL texts that search and extend the users table, and reads the service's JSON
 * answers back into UserRecord values. Fixed-size char members are written through SetUserText and
 * read through UserText, so a stored text always fits with its NUL. FindUsersText and
 * InsertUserText quote every caller value through sqltext and give no text at all when any part is
 * refused. ReadUserRows turns each row of an answer's "AUTOCODE" array into a record keyed by its
 * position.
 */
#include "db/user_record.h"

#include "db/json_tree.h"
#include "db/sql_text.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace pt = boost::property_tree;

namespace db {

// Refuses a value that would not fit with its terminator or that holds a NUL of its own. For a
// member of 8 bytes, "abcdefg" (7) is copied with its NUL, while "abcdefgh" (8) is refused and the
// member stays as it was.
bool SetUserText(char* member, std::size_t size, const std::string& value) {
    if (value.size() >= size || value.find('\0') != std::string::npos) return false;
    std::memcpy(member, value.c_str(), value.size() + 1);
    return true;
}

std::string UserText(const char* member, std::size_t size) {
    // strnlen stops at `size`, so a member with no NUL still yields at most its own bytes.
    return std::string(member, strnlen(member, size));
}

std::optional<std::string> FindUsersText(const std::string& column, const std::string& op,
                                         const std::string& value) {
    auto q = sqltext::ComparedValue(op, value);
    // The column, the operator and the quoted value must all pass; the operator is followed
    // directly by the quoted value, with no blank between them.
    if (!sqltext::IsIdentifier(column) || !sqltext::IsComparison(op) || !q) return std::nullopt;
    return " SELECT * FROM redsparrow_users where  " + column + "    " + op + *q + "; ";
}

std::optional<std::string> InsertUserText(const UserRecord& u) {
    const std::string texts[] = {
        UserText(u.CLSID),    UserText(u.username),      UserText(u.password),
        UserText(u.email),    UserText(u.mobnumber),     u.gpsloc,
        u.user_server_folder, UserText(u.User_reg_date), UserText(u.server_cfg_file)};
    std::string q[9];
    // All nine texts are quoted before any statement is built, so one refused value yields no
    // statement. user_id goes in as an unquoted number in the second column, between q[0] and
    // q[1].
    for (int i = 0; i < 9; ++i) {
        auto quoted = sqltext::Quoted(texts[i]);
        if (!quoted) return std::nullopt;
        q[i] = *quoted;
    }
    return " INSERT INTO redsparrow_users( CLSID, user_id, username, password, email, "
           "mobnumber, gpsloc, user_server_folder, User_reg_date, server_cfg_file)  values( " +
           q[0] + "," + std::to_string(u.user_id) + ",  " + q[1] + "," + q[2] + "," + q[3] + "," +
           q[4] + "," + q[5] + "," + q[6] + "," + q[7] + "," + q[8] + ") ";
}

namespace {

// Strict unsigned decimal: digits only, no sign, no overflow.
bool ParseUserId(const std::string& text, std::uint64_t& id) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Checks that v * 10 + d stays within UINT64_MAX before computing it. With v =
        // 1844674407370955161, d = 5 passes (giving 18446744073709551615) and d = 6 is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    id = v;
    return true;
}

// Copies one answer member into the record; false names a value too long for its member.
bool SetMember(UserRecord& u, const std::string& name, const std::string& v) {
    if (name == "CLSID") return SetUserText(u.CLSID, v);
    if (name == "gui_attribute")
        u.gui_attribute = v;
    else if (name == "username")
        return SetUserText(u.username, v);
    else if (name == "password")
        return SetUserText(u.password, v);
    else if (name == "email")
        return SetUserText(u.email, v);
    else if (name == "mobnumber")
        return SetUserText(u.mobnumber, v);
    else if (name == "user_server_folder")
        u.user_server_folder = v;
    else if (name == "gpsloc")
        u.gpsloc = v;
    else if (name == "server_cfg_file")
        return SetUserText(u.server_cfg_file, v);
    // Unknown names are ignored and count as fitting; gui_attribute, user_server_folder and gpsloc
    // are strings with no length limit.
    return true;
}

}  // namespace

bool ReadUserRows(const std::string& answer, std::map<std::string, UserRecord>& users) {
    try {
        pt::ptree tree;
        ReadJsonTree(answer, tree);
        // Every row of the answer has its number, so a key names the same row as the answer's
        // order does; a refused row leaves its number unused.
        long position = 0;
        // A missing "AUTOCODE" member makes get_child throw a ptree_error, which ends in false.
        for (const auto& [unused, row] : tree.get_child("AUTOCODE")) {
            ++position;
            UserRecord u;
            bool fits = true;
            for (const auto& [name, value] : row) {
                if (name == "user_id") {
                    // A user_id that is not a plain decimal ends the whole read with false; rows
                    // stored before it stay in `users`.
                    if (!ParseUserId(value.data(), u.user_id)) return false;
                } else if (!SetMember(u, name, value.data())) {
                    std::cerr << "FindUsers: row " << position << " refused: its " << name
                              << " is longer than the record holds\n";
                    fits = false;
                }
            }
            if (!fits) continue;
            char key[32];
            // Eight zero-padded digits between blanks, so row 3 gives " 00000003 " and the map's
            // byte order follows row order up to 99999999 rows.
            std::snprintf(key, sizeof key, " %08ld ", position);
            // The map is not cleared first, so an entry already under the same key is replaced.
            users[key] = u;
        }
        return true;
    } catch (const pt::ptree_error&) {
        return false;
    }
}

bool ReadInsertAnswer(const std::string& answer) {
    try {
        pt::ptree tree;
        ReadJsonTree(answer, tree);
        // Only whether the answer parses counts; its content is not looked at.
        return true;
    } catch (const pt::json_parser_error& e) {
        std::cerr << "JSON parsing error: " << e.message() << " at line " << e.line() << "\n";
    } catch (const pt::ptree_bad_path& e) {
        std::cerr << "Error accessing path: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "An unexpected error occurred: " << e.what() << "\n";
    }
    return false;
}

}  // namespace db
