// The login of the command-line front end: the account of the program folder, checked
// against the password given from the environment.
#pragma once

#include <cstdint>
#include <string>

#include "device/operation_sink.h"

namespace cli {

// What a login hands over for the work that follows.
struct AccountValues {
    std::uint64_t userId = 0;
    std::string serverFolder;   // the account's data folder address (user_server_folder)
    std::string serverCfgFile;  // server_cfg_file
};

// Looks the program folder's account up and checks `password`; `user`, when not empty, must
// be the account's user name. The reason of a failure is a sentence for the user.
device::Outcome LogIn(const std::string& user, const std::string& password, AccountValues& out);

}  // namespace cli
