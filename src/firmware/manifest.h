// The application manifest "AppConfig.dfu": a sealed JSON document whose top-level members
// are groups ("Velkor", "RIVI", ...) holding entries, each naming one application file (see
// AppInfo and DownloadItem). Reading it records every entry, lists the firmware versions and
// plans the downloads; nothing of it may reach outside the program folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "firmware/app_info.h"
#include "net/curl_util.h"

namespace firmware {

inline constexpr char kManifestName[] = "AppConfig.dfu";
// Where the manifest lies below the account's data folder.
inline constexpr char kManifestRemoteName[] = "Velkor_ESP32_XX//AppConfig.dfu";
// The text the manifest's key derives from when no other is given.
inline constexpr char kManifestToken[] = "e4a91f30-7c25-4b9d-8e16-2f5b0d6ac873";

// <programDir>/AppConfig.dfu
std::string ManifestPath(const std::string& programDir);

// The manifest's key text: the decimal Crc64 of `keySource`, or of kManifestToken when it is
// empty.
std::string ManifestKeyText(const std::string& keySource);

// Whether an Embedded entry's blocks go out as IOCTL_FW_BLOCK_V2: only in the groups "Velkor"
// and "RIVI", and there unless the number after the version's last "-" is 2024.
bool TransferFlagFor(const std::string& group, const std::string& version);

// A Localfolder that stays below the program folder: relative levels separated by '\' or '/',
// none of them "..", no drive letter or other ':'. Empty is the program folder itself.
bool IsFolderInside(const std::string& localFolder);

// A file name without any folder: not empty, not "." or "..", no '\', '/', ':' or NUL.
bool IsPlainFileName(const std::string& name);

// programDir joined with the levels of `localFolder` and then `name`, by the native separator.
std::string LocalPath(const std::string& programDir, const std::string& localFolder,
                      const std::string& name);

struct ManifestPlan {
    bool opened = false;  // the manifest opened and parsed: `versions` replace the version list
    bool ok = false;      // every entry was read and is safe
    std::string reason;   // why not
    std::vector<std::string> versions;  // of the Embedded entries, in manifest order
    // The files to fetch, keyed by Remotefolder + "//" + RemotefileName, in manifest order;
    // only when `ok`, so a refused manifest fetches nothing.
    std::vector<std::pair<std::string, DownloadItem>> downloads;
};

// Opens the sealed manifest at `path` under ManifestKeyText(keySource) and reads it entry by
// entry: `apps` is cleared and gets each entry (the first of a CLSID is kept), its local
// folder is made below `programDir`. A missing member, a FileCRC that is not an unsigned
// 32-bit decimal, or a path leaving the program folder ends the reading there (the entries
// before it stay recorded).
ManifestPlan ReadManifest(const std::string& path, const std::string& keySource,
                          const std::string& programDir, AppInfoMap& apps);

}  // namespace firmware
