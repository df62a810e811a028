/*
 * Publishes application files and a sealed manifest that describes them into an output folder.
 * BuildManifest checks each group's entry names and calls PublishEntry for each entry, which
 * resolves the target with InsideFolder, seals the content when the entry asks, writes it and
 * takes its CRC. The CRCs are collected in entry order. ManifestJson then lays the groups out as
 * JSON and pairs the CRCs with the entries by that same order. The result is sealed and written at
 * the manifest path.
 */
#include "seal/manifest.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "platform/file_io.h"
#include "platform/json_text.h"
#include "support/boost_file_utils.h"
#include "support/key_text.h"
#include "support/sealed_file.h"

namespace seal {
namespace {
namespace fs = std::filesystem;

// outDir joined with a relative path whose parts are separated by '/' or '\'; false for an
// absolute path, a ".." part, or one with no name at all, so nothing lands outside outDir.
bool InsideFolder(const fs::path& outDir, const std::string& relative, fs::path& out) {
    out = outDir;
    std::string part;
    bool any = false;
    // Runs one step past the end so the last part is handled as if a separator followed it; empty
    // and "." parts are skipped, so "a//./b" becomes outDir/a/b, while "x/../y" fails.
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') {
            part += relative[i];
            continue;
        }
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            out /= part;
            any = true;
        }
        part.clear();
    }
    // any stays false when no named part was found, as for "" or "./".
    return any;
}

bool WriteFile(const fs::path& target, const std::string& bytes, std::string& error) {
    std::error_code ec;
    // Creates the target's folders first; the success of the whole step is given by
    // ReplaceWholeFile's result.
    fs::create_directories(target.parent_path(), ec);
    // What the tool publishes: whole after a power cut.
    return platform::ReplaceWholeFile(target.string(), bytes, platform::FileSync::File, &error);
}

// Stores one entry's file (sealed when asked) and gives the CRC of the file as stored.
bool PublishEntry(const ManifestEntry& e, const fs::path& outDir,
                  std::map<fs::path, std::string>& stored, std::string& crc, std::string& error) {
    fs::path target;
    // A separator inside RemotefileName is refused outright, so the name is always the last part
    // of the target path.
    if (e.remoteFileName.find_first_of("/\\") != std::string::npos ||
        !InsideFolder(outDir, e.remoteFolder + "/" + e.remoteFileName, target)) {
        error = "entry " + e.clsid + ": unsafe Remotefolder or RemotefileName";
        return false;
    }
    std::string content;
    if (!platform::ReadWholeFile(e.file, content)) {
        error = "cannot read " + e.file;
        return false;
    }
    // Sealed entries are keyed by a text derived from their own APP_UUID, so the published bytes
    // and the CRC are those of the sealed file.
    if (e.sealed) content = SealPayload(content, Crc64KeyText(e.appUuid));
    auto known = stored.find(target);
    // A target may appear twice only with identical content; stored holds what each target
    // received during this run.
    if (known != stored.end() && known->second != content) {
        error = "two entries publish different files to " + target.string();
        return false;
    }
    if (!WriteFile(target, content, error)) return false;
    stored[target] = content;
    // The CRC is taken of the file as written, read back from its path.
    crc = std::to_string(CBoostFileUtils::GetInstance()->GetFileCrc(target.string()));
    return true;
}

void AppendEntry(std::string& json, const ManifestEntry& e, const std::string& name,
                 const std::string& crc) {
    // The members are written in this fixed order, and FileCRC comes from the crc argument, not
    // from the entry.
    const std::pair<const char*, const std::string*> members[] = {
        {"APP_UUID", &e.appUuid},
        {"Localfolder", &e.localFolder},
        {"Remotefolder", &e.remoteFolder},
        {"FwVersionInfo", &e.fwVersionInfo},
        {"ReleaseNote", &e.releaseNote},
        {"FileType", &e.fileType},
        {"RemotefileName", &e.remoteFileName},
        {"LocalfileName", &e.localFileName},
        {"FileCRC", &crc},
        {"AppType", &e.appType},
        {"CLSID", &e.clsid},
    };
    json += "    " + platform::JsonQuote(name) + ": {";
    const char* sep = "\n";
    for (const auto& [key, value] : members) {
        json += sep;
        json += "      " + platform::JsonQuote(key) + ": " + platform::JsonQuote(*value);
        sep = ",\n";
    }
    json += "\n    }";
}
}  // namespace

std::string ManifestJson(const ManifestDescription& description,
                         const std::vector<std::string>& crcs) {
    std::string json = "{";
    std::size_t next = 0;
    const char* groupSep = "\n";
    for (const auto& group : description.groups) {
        json += groupSep + std::string("  ") + platform::JsonQuote(group.name) + ": {";
        const char* entrySep = "\n";
        int index = 0;
        for (const auto& e : group.entries) {
            json += entrySep;
            ++index;
            // An unnamed entry gets "App" plus its 1-based position in the group, so a third entry
            // becomes "App3" even when the others are named. CRCs are taken across all groups by
            // the running counter next, and "0" is written when the list runs short.
            AppendEntry(json, e, e.name.empty() ? "App" + std::to_string(index) : e.name,
                        next < crcs.size() ? crcs[next] : "0");
            ++next;
            entrySep = ",\n";
        }
        json += "\n  }";
        groupSep = ",\n";
    }
    return json + "\n}\n";
}

bool BuildManifest(const ManifestDescription& description, const std::string& outDir,
                   std::string& error) {
    fs::path manifest;
    if (!InsideFolder(outDir, description.manifestPath, manifest)) {
        error = "unsafe ManifestPath " + description.manifestPath;
        return false;
    }
    std::vector<std::string> crcs;
    std::map<fs::path, std::string> stored;
    for (const auto& group : description.groups) {
        // Names must be unique only within a group, and unnamed entries are not counted.
        std::map<std::string, int> names;
        for (const auto& e : group.entries) {
            if (!e.name.empty() && ++names[e.name] > 1) {
                error = "group " + group.name + ": entry name " + e.name + " appears twice";
                return false;
            }
            std::string crc;
            // Entries are written before the manifest, so a failure part way through leaves the
            // files already published in outDir.
            if (!PublishEntry(e, outDir, stored, crc, error)) return false;
            crcs.push_back(crc);
        }
    }
    // The manifest is sealed under a key text from kApplicationToken, not under an entry's UUID.
    std::string sealed =
        SealPayload(ManifestJson(description, crcs), Crc64KeyText(kApplicationToken));
    return WriteFile(manifest, sealed, error);
}

}  // namespace seal
