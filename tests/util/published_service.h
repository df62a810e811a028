// The reference web service on a loopback port with application files published into one
// account's folder, the way `webservice publish` does it: for the Web DL tests, the window
// tests and the benchmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"

class WebService;

namespace testutil {

// One application file of the manifest.
struct PublishedFile {
    std::string version;     // FwVersionInfo
    std::string uuid;        // APP_UUID; the CLSID is "{uuid}"
    std::string remoteName;  // RemotefileName and LocalfileName
    std::string content;     // the plain file (sealed when published as Embedded)
    std::string group = "Velkor";
    std::string appType = "Embedded";
    std::string localFolder = "Firmware";
};

class PublishedService {
public:
    // Starts the service (HTTPS with a certificate made for the run when `secure`).
    explicit PublishedService(bool secure = false);
    ~PublishedService();
    PublishedService(const PublishedService&) = delete;
    PublishedService& operator=(const PublishedService&) = delete;

    // Publishes `files` (Remotefolder "Velkor_ESP32_XX//Firmware") into the account folder;
    // false with a reason.
    bool Publish(const std::vector<PublishedFile>& files, std::string& error);

    // The account's data folder address as the login hands it over: "<base>//Pelmar//demo//".
    std::string ServerFolder() const;
    std::string BaseUrl() const;
    // Where the service keeps a published file (the bytes it serves).
    std::string StoredPath(const std::string& remoteName) const;
    // The certificate to trust ("" over plain HTTP).
    std::string CertFile() const;

    TempDir dir;

private:
    std::unique_ptr<WebService> m_service;
};

}  // namespace testutil
