/*
 * Logs the command-line front end into the account recorded for this program folder. LogIn looks
 * the account up by the id db::KeptAccountId takes from a CFltfDBUtil. It then rejects, in this
 * order, a failed lookup, a folder with no account, a user name that differs from the one given,
 * and a wrong password. Only after all of these checks pass does it fill AccountValues.
 */
#include "cli/account_login.h"

#include "config/fltf_db_util.h"
#include "db/account.h"
#include "db/user_record.h"
#include "db/users_table.h"

namespace cli {

device::Outcome LogIn(const std::string& user, const std::string& password, AccountValues& out) {
    const db::AccountLookup lookup =
        CUsersTable::GetInstance()->LookupAccount(db::KeptAccountId(CFltfDBUtil()));
    // The reason from a failed lookup is passed on unchanged.
    if (lookup.state == db::AccountState::kFailed) return device::Outcome::Failed(lookup.reason);
    if (lookup.state == db::AccountState::kNone)
        return device::Outcome::Failed(
            "this program folder has no account on the service: log in or register once with "
            "the window tool");
    // An empty user skips the name check, so a caller who has only the password logs into whatever
    // account the folder holds.
    if (!user.empty() && db::UserText(lookup.user.username) != user)
        return device::Outcome::Failed("the account of this program folder is not " + user);
    if (!db::PasswordMatches(lookup.user, password))
        return device::Outcome::Failed("Please provide valid password!");
    // out is written only after every check passes, so on failure it keeps the caller's values.
    out.userId = lookup.user.user_id;
    out.serverFolder = lookup.user.user_server_folder;
    out.serverCfgFile = db::UserText(lookup.user.server_cfg_file);
    return device::Outcome::Done();
}

}  // namespace cli
