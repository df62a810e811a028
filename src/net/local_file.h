// The local side of a download: whether a local copy already holds the fetched bytes.
// (Files are replaced with platform::ReplaceWholeFile and checksummed with
// CBoostFileUtils::GetFileCrc.)
#pragma once

#include <string>

namespace net {

// True when `path` is a regular file holding exactly `content`: a download that brought the
// same bytes again need not be written at all.
bool HoldsContent(const std::string& path, const std::string& content);

}  // namespace net
