// One entry of the application manifest, as the firmware update uses it, and the
// application map that keeps the entries by their CLSID.
#pragma once

#include <map>
#include <string>

struct AppInfo {
    std::string FwVersionInfo;   // the version text listed in "Ver:"
    std::string Localfolder;     // folder of the local copy below the program folder
    std::string Remotefolder;    // folder of the file below the account's data folder
    std::string RemotefileName;  // the image's file name (also in Localfolder)
    std::string LocalfileName;   // the name the download stores the file under
    std::string ReleaseNote;
    std::string APP_UUID;       // the key text of a sealed image derives from it
    bool transferFlag = false;  // blocks go out as IOCTL_FW_BLOCK_V2
};

// The manifest's entries by CLSID; the first entry of a CLSID is kept.
using AppInfoMap = std::map<std::string, AppInfo>;
