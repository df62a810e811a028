/*
 * Runs the web service for tests. The constructor starts it, with a one-day self-signed
 * certificate made by openssl when `secure`. Publish writes each file's plain bytes under
 * dir/plain, builds a description JSON with the files grouped, and hands it to
 * webservice::PublishApplicationFiles, which publishes into dir/data. The remaining accessors
 * derive addresses and stored paths from the temporary folder and the running service.
 */
#include "published_service.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "publish.h"
#include "web_service.h"

namespace testutil {
namespace {

// The account Publish publishes into and StoredPath looks under; Publish first removes its top
// folder under data.
constexpr char kAccount[] = "Pelmar/demo";

// Makes a JSON string literal by wrapping in double quotes and backslash-escaping only '"' and
// '\', e.g. a"b becomes "a\"b"; every other byte is copied as it is.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

PublishedService::PublishedService(bool secure) {
    // The data folder is created before the options point the service at it.
    std::filesystem::create_directories(dir / "data");
    ServiceOptions options;
    options.database.file = dir / "service.db";
    options.dataFolder = dir / "data";
    options.transfer.connections = 4;
    options.quiet = true;
    if (secure) {
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout '" +
            dir / "key.pem" + "' -out '" + dir / "cert.pem" + "' >/dev/null 2>&1";
        // A nonzero result from std::system covers both a failing openssl and a shell that could
        // not run it.
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("openssl could not make a certificate");
        options.certFile = dir / "cert.pem";
        options.keyFile = dir / "key.pem";
    }
    // The service does not run until Start succeeds; a failed Start throws with the service's own
    // reason.
    m_service = std::make_unique<WebService>(options);
    std::string error;
    if (!m_service->Start(error)) throw std::runtime_error("web service: " + error);
}

// The service is stopped before the unique_ptr destroys it.
PublishedService::~PublishedService() {
    m_service->Stop();
}

bool PublishedService::Publish(const std::vector<PublishedFile>& files, std::string& error) {
    // Removes what an earlier Publish left, so the account holds only this call's files.
    std::filesystem::remove_all(dir / "data/Pelmar");
    std::filesystem::create_directories(dir / "plain");
    std::string groups, group;
    std::string entries;
    // Appends the open group with the entries collected so far, then empties the entries; it
    // returns without doing anything while no group name is set.
    auto closeGroup = [&] {
        if (group.empty()) return;
        if (!groups.empty()) groups += ",";
        groups += "{\"Name\":" + Quoted(group) + ",\"Entries\":[" + entries + "]}";
        entries.clear();
    };
    // Groups come from runs of equal `group` values, so a name that comes back later makes a
    // second group. For example, groups A, A, B, A give three group objects.
    for (const PublishedFile& f : files) {
        if (f.group != group) {
            closeGroup();
            group = f.group;
        }
        // Each entry's File field points at this plain copy, which is named by remoteName.
        const std::string plain = dir / ("plain/" + f.remoteName);
        WriteFile(plain, f.content);
        if (!entries.empty()) entries += ",";
        entries += "{\"APP_UUID\":" + Quoted(f.uuid) + ",\"Localfolder\":" + Quoted(f.localFolder) +
                   ",\"Remotefolder\":\"Velkor_ESP32_XX//Firmware\",\"FwVersionInfo\":" +
                   Quoted(f.version) + ",\"ReleaseNote\":\"test build\",\"FileType\":\"bin\"," +
                   "\"RemotefileName\":" + Quoted(f.remoteName) +
                   ",\"AppType\":" + Quoted(f.appType) +
                   ",\"CLSID\":" + Quoted("{" + f.uuid + "}") + ",\"File\":" + Quoted(plain) + "}";
    }
    // Closes the last run, which no group change in the loop has closed.
    closeGroup();
    WriteFile(dir / "description.json", "{\"Groups\":[" + groups + "]}");
    return webservice::PublishApplicationFiles(dir / "data", kAccount, dir / "description.json",
                                               error);
}

std::string PublishedService::ServerFolder() const {
    // Uses double slashes, in the same form as the manifest's Remotefolder.
    return BaseUrl() + "//Pelmar//demo//";
}

std::string PublishedService::BaseUrl() const {
    return m_service->BaseUrl();
}

std::string PublishedService::StoredPath(const std::string& remoteName) const {
    // Uses single slashes, unlike the "//" in the manifest's Remotefolder.
    return dir / ("data/" + std::string(kAccount) + "/Velkor_ESP32_XX/Firmware/" + remoteName);
}

std::string PublishedService::CertFile() const {
    // Empty over plain HTTP, where there is no certificate to trust.
    return m_service->Secure() ? dir / "cert.pem" : std::string();
}

}  // namespace testutil
