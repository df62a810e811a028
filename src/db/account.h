// The login's rules: which account is this installation's (its CLSID kept in AppConfig.ini),
// looking it up, checking a password, and registering a new account under a user_id that
// cannot collide with another installation's.
#pragma once

#include <cstdint>
#include <string>

#include "config/fltf_db_util.h"
#include "db/table_requests.h"
#include "db/user_record.h"

namespace db {

// Where the account's CLSID is kept: [USER_ACCOUNT] CLSID of AppConfig.ini.
inline constexpr const char* kAccountSection = "USER_ACCOUNT";
inline constexpr const char* kAccountKey = "CLSID";

// The kept CLSID, "" when none is kept.
std::string KeptAccountId(const CFltfDBUtil& ini);
// Keeps `clsid`; false when it does not read back (AppConfig.ini cannot be written).
bool KeepAccountId(const CFltfDBUtil& ini, const std::string& clsid);

enum class AccountState {
    kFound,   // the account's row came back
    kNone,    // no account: none kept, or the service holds no row of the kept one
    kFailed,  // the lookup failed (no answer, an unreadable one, a row that cannot be kept)
};

struct AccountLookup {
    AccountState state = AccountState::kNone;
    UserRecord user;     // kFound: the first row
    std::string reason;  // kFailed: why, as a sentence for the user
};

// Looks the account up by its CLSID (no request when `clsid` is empty).
AccountLookup LookupAccount(const PostFn& post, const std::string& clsid);

// The whole typed password equals the stored one, letter case included.
bool PasswordMatches(const UserRecord& user, const std::string& typed);

// A new account's user_id from a UUID: 31 bits of its random part with bit 31 set, so every
// id lies in 2^31 ... 2^32 - 1. It is below 2^32, so it is its own owner value, and above the
// ids the service's administration gives (below 2^31).
std::uint64_t UserIdFromUuid(const std::string& uuid);

// What the registration form gives.
struct NewAccount {
    std::string username, password, email, mobile;
};

// Registers the account: the CLSID (the kept one when its registration never reached the
// service, else a fresh UUID) is kept in AppConfig.ini first, so no account is made that the
// program cannot find again; then the record is inserted under a user_id no other account
// holds. `newUuid` makes UUIDs. False with a message for the user.
using UuidMaker = std::string (*)();
bool RegisterAccount(const PostFn& post, const CFltfDBUtil& ini, const NewAccount& account,
                     UuidMaker newUuid, std::string& message);

}  // namespace db
