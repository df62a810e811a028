// "&Web DL": the manifest fetched from the account's data folder, and the application files it
// lists brought into the program folder by the download service, with progress.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "device/operation_sink.h"
#include "net/curl_util.h"

namespace firmware {

inline constexpr char kWebDlDone[] = "Thanks for downloading Application files from server!";
inline constexpr char kWebDlFailed[] =
    "Application failed to get file from server, pelease contact provider ";

// kWebDlFailed with `detail` on a line of its own.
std::string WebDlFailure(const std::string& detail);

// Fetches <serverFolder>//Velkor_ESP32_XX//AppConfig.dfu into `manifestPath`; the folder stays
// the client's data address for the files. The reason of a failure is the server's error text
// or the transfer's.
device::Outcome FetchManifest(CCurl_Util& http, const std::string& serverFolder,
                              const std::string& manifestPath);

// Has the download service of `http` fetch `downloads` (keys relative to its data address)
// and waits for the run, telling the sink the service's progress with the file at hand and
// pumping it meanwhile. The reason of a failure names the file the run stopped at.
device::Outcome DownloadFiles(CCurl_Util& http,
                              std::vector<std::pair<std::string, DownloadItem>> downloads,
                              COperationSink& sink);

}  // namespace firmware
