/*
 * Maps a URL path to a regular file under the data folder and reads it within a size limit.
 * ResolveDataFile splits the collapsed path with RelativeParts, resolves the folder and the joined
 * path with realpath, and checks that the result still lies under the folder and is a regular
 * file. ReadDataFile then reads the path it resolved.
 */
#include "file_store.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "platform/file_io.h"

namespace webservice {

namespace {

ServiceError Outside() {
    return {403, "File refused", "The file path leaves the data folder and is refused."};
}

ServiceError Missing(const std::string& urlPath) {
    return {404, "File not found", "The file " + urlPath + " does not exist on this service."};
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    // Empty when realpath fails, as for a missing file or folder; callers treat that as not found.
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The relative path under the folder; false when a part is "." or ".." or holds a backslash
// or a NUL byte.
bool RelativeParts(const std::string& urlPath, std::string& relative) {
    std::istringstream parts(CollapseSlashes(urlPath));
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Empty parts come from a leading or trailing slash and are skipped: "/docs/a.txt/" gives
        // "/docs/a.txt".
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.find('\\') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return false;
        relative += "/" + part;
    }
    return true;
}

}  // namespace

std::string CollapseSlashes(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
    return out;
}

bool ResolveDataFile(const std::string& root, const std::string& urlPath, std::string& file,
                     ServiceError& error) {
    std::string relative;
    if (!RelativeParts(urlPath, relative)) {
        error = Outside();
        return false;
    }
    const std::string realRoot = RealPath(root);
    if (relative.empty() || realRoot.empty()) {
        error = Missing(urlPath);
        return false;
    }
    const std::string real = RealPath(realRoot + relative);
    if (real.empty()) {
        error = Missing(urlPath);
        return false;
    }
    // A link may point anywhere; what it resolves to must still be inside the folder.
    if (real.compare(0, realRoot.size() + 1, realRoot + "/") != 0) {
        error = Outside();
        return false;
    }
    struct stat st {};
    // A folder or device that resolves inside the folder is answered as missing.
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = Missing(urlPath);
        return false;
    }
    file = real;
    return true;
}

bool ReadDataFile(const std::string& file, size_t limit, std::string& content,
                  ServiceError& error) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = {404, "File not found", "The file cannot be read."};
        return false;
    }
    // The size is checked before any read and passed again to ReadWholeFile.
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error = {400, "File too large",
                 "The file is larger than " + std::to_string(limit) + " bytes."};
        return false;
    }
    if (!platform::ReadWholeFile(file, content, limit)) {
        error = {500, "File not read", "The file could not be read completely."};
        return false;
    }
    return true;
}

}  // namespace webservice
