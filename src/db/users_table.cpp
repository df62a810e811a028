/*
 * Binds CUsersTable's public calls to the db functions, each passing the table's own transport
 * from Post(), and holds the one process-wide instance.
 */
#include "db/users_table.h"

CUsersTable* CUsersTable::GetInstance() {
    // Initialised once on the first call, even with concurrent callers, and never deleted.
    static CUsersTable* instance = new CUsersTable();
    return instance;
}

bool CUsersTable::FindUsers(const std::string& column, const std::string& op,
                            const std::string& value, std::map<std::string, UserRecord>* users) {
    return db::FindUsers(Post(), column, op, value, users);
}

bool CUsersTable::InsertUser(const UserRecord& user, std::string* answer) {
    return db::InsertUser(Post(), user, answer);
}

db::AccountLookup CUsersTable::LookupAccount(const std::string& clsid) {
    return db::LookupAccount(Post(), clsid);
}

bool CUsersTable::RegisterAccount(const CFltfDBUtil& ini, const db::NewAccount& account,
                                  db::UuidMaker newUuid, std::string& message) {
    return db::RegisterAccount(Post(), ini, account, newUuid, message);
}
