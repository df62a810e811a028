/*
 * Keeps this installation's account id in the INI file and talks to the service only through a
 * caller-supplied post function. FindRows wraps every lookup: it builds a "column = value" query,
 * posts it, and reads both the raw row count and the rows that fit a UserRecord, so a row that
 * exists but cannot be kept is told apart from no row at all. LookupAccount and RegisterAccount
 * build on it. Registration keeps the CLSID before any insert, then tries up to kIdAttempts user
 * ids, re-querying the service when an insert's answer reports failure.
 */
#include "db/account.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include <boost/property_tree/ptree.hpp>

#include "db/json_tree.h"

namespace db {
namespace {

// Bounds how many user ids registration tries before giving up; every try after the first seeds
// its id from a fresh UUID.
constexpr int kIdAttempts = 8;

// Rows of a QUERY answer, -1 when it is no row list.
long AnswerRows(const std::string& answer) {
    try {
        boost::property_tree::ptree tree;
        ReadJsonTree(answer, tree);
        // The number of AUTOCODE children is the row count; a missing AUTOCODE child throws
        // ptree_error, which becomes -1.
        return static_cast<long>(tree.get_child("AUTOCODE").size());
    } catch (const boost::property_tree::ptree_error&) {
        return -1;
    }
}

// The rows the service holds where `column` = `value`; false with the reason.
bool FindRows(const PostFn& post, const std::string& column, const std::string& value,
              std::map<std::string, UserRecord>& users, long& rows, std::string& reason) {
    const auto sql = FindUsersText(column, "=", value);
    if (!sql) {
        reason = "The " + column + " cannot be sent to the service.";
        return false;
    }
    std::string answer;
    if (!post(RequestBody("QUERY", *sql), &answer)) {
        reason = "The service cannot be reached: " + (answer.empty() ? "no answer" : answer);
        return false;
    }
    // rows counts what the service returned, while users holds only the rows ReadUserRows could
    // keep; LookupAccount relies on the gap between the two.
    rows = AnswerRows(answer);
    if (rows < 0 || !ReadUserRows(answer, users)) {
        reason = "The service's answer cannot be read.";
        return false;
    }
    return true;
}

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared static one.
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// The record of the form; false naming the first value too long for the record.
bool BuildRecord(const std::string& clsid, const NewAccount& a, UserRecord& u,
                 std::string& message) {
    // Binds each fixed-size field of the record to its form value and the caption used in the
    // message, so one loop checks all five.
    struct Member {
        char* field;
        std::size_t size;
        const std::string& value;
        const char* what;
    } members[] = {
        {u.CLSID, sizeof u.CLSID, clsid, "record id"},
        {u.username, sizeof u.username, a.username, "User ID"},
        {u.password, sizeof u.password, a.password, "Password"},
        {u.email, sizeof u.email, a.email, "Email"},
        {u.mobnumber, sizeof u.mobnumber, a.mobile, "Mobile No"},
    };
    for (const Member& m : members) {
        if (!SetUserText(m.field, m.size, m.value)) {
            message = std::string("The ") + m.what + " may hold at most " +
                      std::to_string(m.size - 1) + " characters.";
            return false;
        }
    }
    SetUserText(u.User_reg_date, NowText());
    return true;
}

}  // namespace

std::string KeptAccountId(const CFltfDBUtil& ini) {
    const std::string id = ini.ReadIniString(ini.AppConfigFile(), kAccountSection, kAccountKey);
    // A value IsIniMarker recognises counts as nothing kept, so callers get "" instead.
    return IsIniMarker(id) ? std::string() : id;
}

bool KeepAccountId(const CFltfDBUtil& ini, const std::string& clsid) {
    ini.WriteIniString(ini.AppConfigFile(), kAccountSection, kAccountKey, clsid);
    // The write's own outcome is not used; reading the value back is what shows whether the file
    // took it.
    return KeptAccountId(ini) == clsid;
}

AccountLookup LookupAccount(const PostFn& post, const std::string& clsid) {
    AccountLookup lookup;
    if (clsid.empty()) return lookup;
    std::map<std::string, UserRecord> users;
    long rows = 0;
    if (!FindRows(post, "CLSID", clsid, users, rows, lookup.reason)) {
        lookup.state = AccountState::kFailed;
    } else if (!users.empty()) {
        lookup.state = AccountState::kFound;
        lookup.user = users.begin()->second;
    } else if (rows > 0) {
        lookup.state = AccountState::kFailed;
        lookup.reason =
            "The account's record on the service holds a value longer than this program keeps.";
    }
    return lookup;
}

bool PasswordMatches(const UserRecord& user, const std::string& typed) {
    return UserText(user.password) == typed;
}

std::uint64_t UserIdFromUuid(const std::string& uuid) {
    std::string hex;
    for (char c : uuid)
        if (std::isxdigit(static_cast<unsigned char>(c)) && hex.size() < 8) hex.push_back(c);
    const unsigned long bits = std::strtoul(hex.c_str(), nullptr, 16);
    // The low 31 bits are kept and bit 31 is set: 0x1f3a9c7e becomes 0x9f3a9c7e. Text with no hex
    // digits gives 0 from strtoul, so the id is 0x80000000.
    return 0x80000000ull | (bits & 0x7FFFFFFFull);
}

bool RegisterAccount(const PostFn& post, const CFltfDBUtil& ini, const NewAccount& account,
                     UuidMaker newUuid, std::string& message) {
    std::string clsid = KeptAccountId(ini);
    if (clsid.empty()) clsid = newUuid();
    UserRecord user;
    if (!BuildRecord(clsid, account, user, message)) return false;
    // Keeping the CLSID before any insert ensures an account that reaches the service can always
    // be found again by LookupAccount.
    if (!KeepAccountId(ini, clsid)) {
        message = "The account cannot be kept in " + ini.AppConfigFile() +
                  ": the file cannot be written.";
        return false;
    }
    std::string seed = clsid;
    // The first try derives the id from the CLSID itself; the loop's step replaces the seed with a
    // new UUID after every continue.
    for (int attempt = 0; attempt < kIdAttempts; ++attempt, seed = newUuid()) {
        user.user_id = UserIdFromUuid(seed);
        std::map<std::string, UserRecord> holders;
        long rows = 0;
        if (!FindRows(post, "user_id", std::to_string(user.user_id), holders, rows, message))
            return false;
        if (rows > 0) continue;  // another account holds this id
        std::string answer;
        if (InsertUser(post, user, &answer)) return true;
        // The insert may have gone through with its answer lost, or met an account that
        // took the id meanwhile: the service's rows tell which.
        std::map<std::string, UserRecord> mine;
        std::string reason;
        // A row under this CLSID means the insert did land, so the registration succeeded.
        if (FindRows(post, "CLSID", clsid, mine, rows, reason) && !mine.empty()) return true;
        holders.clear();
        // The id now being held by another account means the race was lost, so another id is
        // tried.
        if (FindRows(post, "user_id", std::to_string(user.user_id), holders, rows, reason) &&
            rows > 0)
            continue;
        // The insert's own answer is preferred; the reason from the last lookup is used only when
        // that answer is empty.
        message = "The account was not stored: " + (answer.empty() ? reason : answer);
        return false;
    }
    // Reached only after all kIdAttempts ids were found taken.
    message = "The account was not stored: no free user id was found.";
    return false;
}

}  // namespace db
