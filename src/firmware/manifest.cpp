/*
 * Opens the sealed application manifest, checks each of its entries and turns them into the
 * AppInfoMap and a ManifestPlan of downloads and embedded firmware versions. ReadManifest reads
 * the file through OpenManifest, then walks every group and entry. ReadEntry reads and checks all
 * members first, and only then does Apply create the local folders and record the entry. The first
 * bad entry stops the walk with a reason naming its number and group. The path checks, MakeFolders
 * and LocalPath share Levels, so they agree on how a folder splits.
 */
#include "firmware/manifest.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "platform/paths.h"
#include "support/boost_file_utils.h"
#include "support/key_text.h"
#include "support/sealed_file.h"

namespace firmware {
namespace {

namespace pt = boost::property_tree;

// The levels of a Localfolder, split at '\' and '/'; empty levels are dropped.
std::vector<std::string> Levels(const std::string& folder) {
    // "a\\b//c/" gives a, b and c; an empty text gives no levels.
    std::vector<std::string> levels;
    std::string level;
    for (char c : folder) {
        if (c == '\\' || c == '/') {
            if (!level.empty()) levels.push_back(level);
            level.clear();
        } else {
            level.push_back(c);
        }
    }
    if (!level.empty()) levels.push_back(level);
    return levels;
}

std::uint32_t ParseCrc(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos)
        throw std::runtime_error("FileCRC \"" + text + "\" is not an unsigned decimal number");
    const unsigned long long value = std::stoull(text);
    if (value > 0xFFFFFFFFull)
        throw std::runtime_error("FileCRC \"" + text + "\" is larger than 32 bits");
    return static_cast<std::uint32_t>(value);
}

struct Entry {
    std::string clsid;
    AppInfo info;
    DownloadItem item;
    bool embedded = false;
};

// Every member of one entry, checked before anything is done with it.
Entry ReadEntry(const std::string& group, const pt::ptree& node) {
    Entry e;
    AppInfo& a = e.info;
    // Each required member that is missing makes get throw, which ReadManifest reports as this
    // entry's failure; AppType alone is optional.
    a.APP_UUID = node.get<std::string>("APP_UUID");
    a.Localfolder = node.get<std::string>("Localfolder");
    a.Remotefolder = node.get<std::string>("Remotefolder");
    a.FwVersionInfo = node.get<std::string>("FwVersionInfo");
    a.ReleaseNote = node.get<std::string>("ReleaseNote");
    e.item.fileType = node.get<std::string>("FileType");
    a.RemotefileName = node.get<std::string>("RemotefileName");
    a.LocalfileName = node.get<std::string>("LocalfileName");
    e.item.crc = ParseCrc(node.get<std::string>("FileCRC"));
    e.embedded = node.get<std::string>("AppType", "") == "Embedded";
    e.clsid = node.get<std::string>("CLSID");
    // Both names are checked here, before Apply makes any folder or path from them.
    if (!IsFolderInside(a.Localfolder))
        throw std::runtime_error("Localfolder \"" + a.Localfolder + "\" leaves the program folder");
    if (!IsPlainFileName(a.LocalfileName))
        throw std::runtime_error("LocalfileName \"" + a.LocalfileName +
                                 "\" is not a plain file name");
    // Only embedded entries can send V2 blocks.
    a.transferFlag = e.embedded && TransferFlagFor(group, a.FwVersionInfo);
    e.item.remoteFileName = a.RemotefileName;
    e.item.appUuid = a.APP_UUID;
    return e;
}

void MakeFolders(const std::string& programDir, const std::string& localFolder) {
    std::string path = programDir;
    for (const std::string& level : Levels(localFolder)) {
        path += platform::kNativeSep + level;
        // Each level is created in turn, so a deeper one always has its parent.
        if (!platform::IsDirectory(path)) platform::MakeDirectory(path);
    }
}

// Records one checked entry and plans its download.
void Apply(Entry e, const std::string& programDir, AppInfoMap& apps, ManifestPlan& plan) {
    MakeFolders(programDir, e.info.Localfolder);
    if (e.embedded) plan.versions.push_back(e.info.FwVersionInfo);
    e.item.localPath = LocalPath(programDir, e.info.Localfolder, e.info.LocalfileName);
    plan.downloads.emplace_back(e.info.Remotefolder + "//" + e.info.RemotefileName, e.item);
    // A repeated CLSID still gets its folders and its download, but the map keeps the first
    // entry's info.
    apps.emplace(e.clsid, std::move(e.info));  // a known CLSID keeps its first entry
}

bool OpenManifest(const std::string& path, const std::string& keySource, pt::ptree& tree,
                  std::string& reason) {
    std::string content, text;
    // A result of 0 counts as unreadable.
    if (CBoostFileUtils::GetInstance()->ReadBinaryFile(path, content) == 0) {
        reason = "the manifest " + path + " cannot be read";
        return false;
    }
    // The content becomes JSON text only after the seal opens under the key text derived from
    // keySource.
    const SealStatus sealed = OpenSealed(content, ManifestKeyText(keySource), text);
    if (sealed != SealStatus::Ok) {
        reason = std::string("the manifest does not open: ") + SealStatusText(sealed);
        return false;
    }
    try {
        std::istringstream in(text);
        pt::read_json(in, tree);
    } catch (const pt::json_parser_error& e) {
        reason = std::string("the manifest is no JSON document: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace

std::string ManifestPath(const std::string& programDir) {
    return programDir + platform::kNativeSep + kManifestName;
}

std::string ManifestKeyText(const std::string& keySource) {
    return Crc64KeyText(keySource.empty() ? std::string(kManifestToken) : keySource);
}

bool TransferFlagFor(const std::string& group, const std::string& version) {
    if (group != "Velkor" && group != "RIVI") return false;
    const std::size_t dash = version.rfind('-');
    // The year is what follows the last '-', or the whole version. "1.4-2024" gives false and
    // "1.4-2025" gives true; "1.4" gives atol 1, so also true.
    const std::string year = dash == std::string::npos ? version : version.substr(dash + 1);
    return std::atol(year.c_str()) != 2024;
}

bool IsFolderInside(const std::string& localFolder) {
    if (localFolder.empty()) return true;
    // Refuses a leading separator, any ':', an embedded NUL, and any ".." level even in the
    // middle, as in "fw/../x". An empty folder is the program folder itself.
    if (localFolder.front() == '\\' || localFolder.front() == '/') return false;
    if (localFolder.find(':') != std::string::npos) return false;
    if (localFolder.find('\0') != std::string::npos) return false;
    for (const std::string& level : Levels(localFolder))
        if (level == "..") return false;
    return true;
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
}

std::string LocalPath(const std::string& programDir, const std::string& localFolder,
                      const std::string& name) {
    std::string path = programDir;
    // An empty folder puts the file straight into programDir: programDir, a separator, then the
    // name.
    for (const std::string& level : Levels(localFolder)) path += platform::kNativeSep + level;
    return path + platform::kNativeSep + name;
}

ManifestPlan ReadManifest(const std::string& path, const std::string& keySource,
                          const std::string& programDir, AppInfoMap& apps) {
    ManifestPlan plan;
    // Without a manifest, `apps` is left as it was and `opened` stays false.
    if (!platform::PathExists(path)) {
        plan.reason = "no manifest at " + path;
        return plan;
    }
    // Cleared only once the file exists, before it is opened.
    apps.clear();
    pt::ptree tree;
    if (!OpenManifest(path, keySource, tree, plan.reason)) return plan;
    plan.opened = true;
    for (const auto& [group, entries] : tree) {
        // Entries are numbered from 1 within each group.
        int number = 0;
        for (const auto& [name, node] : entries) {
            ++number;
            try {
                Apply(ReadEntry(group, node), programDir, apps, plan);
            } catch (const std::exception& e) {
                plan.reason = "entry " + std::to_string(number) +
                              (name.empty() ? "" : " (\"" + name + "\")") + " of group \"" + group +
                              "\": " + e.what();
                // The downloads are dropped, but entries applied before the bad one stay in `apps`
                // and `versions`, and their folders exist.
                plan.downloads.clear();
                return plan;
            }
        }
    }
    // ok only when every entry of every group was applied.
    plan.ok = true;
    return plan;
}

}  // namespace firmware
