/*
 * Scans the map in its own order and stops at the first entry whose version matches. Key and flag
 * come from that entry even when its folder or file name is refused.
 */
#include "firmware/version_choice.h"

#include "firmware/manifest.h"
#include "support/key_text.h"

namespace firmware {

bool SelectFirmwareEntry(const AppInfoMap& apps, const std::string& programDir,
                         const std::string& version, std::string& path, std::string& key,
                         bool& flag) {
    if (apps.empty()) return false;
    for (const auto& [clsid, app] : apps) {
        if (app.FwVersionInfo != version) continue;
        if (IsFolderInside(app.Localfolder) && IsPlainFileName(app.RemotefileName))
            path = LocalPath(programDir, app.Localfolder, app.RemotefileName);
        key = Crc64KeyText(app.APP_UUID);
        flag = app.transferFlag;
        break;
    }
    // True even without a match, so callers detect that case by the empty path.
    return true;
}

}  // namespace firmware
