#include "cli/account_login.h"

#include <map>

#include "config/fltf_db_util.h"
#include "db/user_record.h"
#include "db/users_table.h"

namespace cli {

device::Outcome LogIn(const std::string& user, const std::string& password, AccountValues& out) {
    CFltfDBUtil ini;
    const std::string clsid = ini.ReadIniString(ini.AppConfigFile(), "USER_ACCOUNT", "CLSID");
    if (clsid.empty() || IsIniMarker(clsid))
        return device::Outcome::Failed(
            "no account is kept in AppConfig.ini ([USER_ACCOUNT] CLSID): log in once with the "
            "window tool");
    std::map<std::string, UserRecord> users;
    if (!CUsersTable::GetInstance()->FindUsers("CLSID", "=", clsid, &users))
        return device::Outcome::Failed("the service cannot be reached for the account lookup");
    if (users.empty()) return device::Outcome::Failed("the service holds no account " + clsid);
    const UserRecord& account = users.begin()->second;
    if (!user.empty() && db::UserText(account.username) != user)
        return device::Outcome::Failed("the account of this program folder is not " + user);
    if (db::UserText(account.password) != password)
        return device::Outcome::Failed("Please provide valid password!");
    out.userId = account.user_id;
    out.serverFolder = account.user_server_folder;
    out.serverCfgFile = db::UserText(account.server_cfg_file);
    return device::Outcome::Done();
}

}  // namespace cli
