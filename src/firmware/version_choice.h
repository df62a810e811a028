// Which manifest entry a firmware version names, and where its sealed image and key are.
#pragma once

#include <string>

#include "firmware/app_info.h"

namespace firmware {

// The first entry in CLSID order whose FwVersionInfo equals `version` gives the image path
// (programDir, Localfolder and RemotefileName joined), its key text (decimal Crc64 of its
// APP_UUID) and its block flag. False only when `apps` is empty; with no match (or a
// RemotefileName that is no plain file name) the path stays empty.
bool SelectFirmwareEntry(const AppInfoMap& apps, const std::string& programDir,
                         const std::string& version, std::string& path, std::string& key,
                         bool& flag);

}  // namespace firmware
