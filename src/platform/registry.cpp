/*
 * Gives registry-style key access over a folder of JSON files. Each ".json" file whose object has
 * a string "NAME" is one subkey, named by the file name, and its top-level members are the
 * subkey's values. Open parses the key path: the root key only lists subkeys, and a named key
 * keeps a snapshot of its file in m_text, which every query scans again. A write reads the file
 * afresh, splices in the value's text and replaces the file. The snapshot is updated only once
 * that succeeds. g_writeMutex serialises these cycles within the process.
 */
#include "platform/registry.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/file_io.h"
#include "platform/json_text.h"

namespace platform {
namespace {

// Kept in lower case because each path part is lowered before it is compared with this name.
constexpr char kRootName[] = "passthrusupport.04.04";
// Far above any registration: a larger file in the folder is not one, and is not read whole.
constexpr std::uint64_t kMaxFileBytes = 1 << 20;

std::mutex g_writeMutex;  // serialises read-modify-write cycles of this process

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

// Maps value names to member keys without regard to case. For example, "FunctionLibrary" becomes
// "FUNCTION_LIB". Any other name is used as given.
std::string MemberName(const std::string& valueName) {
    static const std::pair<const char*, const char*> kMap[] = {{"name", "NAME"},
                                                               {"vendor", "VENDOR"},
                                                               {"functionlibrary", "FUNCTION_LIB"},
                                                               {"configapplication", "CONFIG_APP"}};
    for (const auto& [from, to] : kMap)
        if (Lower(valueName) == from) return to;
    return valueName;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // With an empty HOME and no password entry the result is "", and the store folder then becomes
    // "/.passthru".
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "";
}

// The members of a valid interface file (one with a "NAME" string), else nothing.
std::optional<std::vector<JsonMember>> InterfaceMembers(const std::string& text) {
    std::vector<JsonMember> members;
    if (!JsonScanner(text).Object(members)) return std::nullopt;
    for (const JsonMember& m : members)
        if (m.key == "NAME" && text[m.begin] == '"') return members;
    return std::nullopt;
}

const JsonMember* FindMember(const std::vector<JsonMember>& members, const std::string& name) {
    // When keys repeat in any mix of case, the first one in the file wins.
    for (const JsonMember& m : members)
        if (EqualNoCase(m.key, name)) return &m;
    return nullptr;
}

// Interface files of the store folder: (key name, path) in registry order.
std::vector<std::pair<std::string, std::string>> InterfaceFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    std::string folder = PassThruStoreFolder();
    DIR* d = opendir(folder.c_str());
    if (!d) return files;
    while (const dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // A name of just ".json" is skipped. The extension is matched in any case.
        if (n.size() <= 5 || Lower(n.substr(n.size() - 5)) != ".json") continue;
        std::string path = folder + "/" + n;
        struct stat st;
        // stat follows links, so a link to a regular file counts as an interface file.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files.emplace_back(n.substr(0, n.size() - 5), path);
    }
    closedir(d);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        std::string la = Lower(a.first), lb = Lower(b.first);
        // Names are ordered without regard to case, and byte order breaks ties. For example, "Dev"
        // comes before "dev", so the order stays the same from one listing to the next.
        return la != lb ? la < lb : a.first < b.first;
    });
    return files;
}

// Splits "Software\[WOW6432Node\]PassThruSupport.04.04[\name]"; false for any other path.
bool ParsePath(const std::string& path, std::string& name) {
    std::vector<std::string> parts;
    std::string cur;
    // The appended separator flushes the last part. Separators that repeat or lead the path
    // produce no empty parts.
    for (char c : path + "\\") {
        if (c != '\\' && c != '/') {
            cur += c;
        } else if (!cur.empty()) {
            parts.push_back(cur);
            cur.clear();
        }
    }
    std::size_t k = 0;
    if (k < parts.size() && Lower(parts[k]) == "software")
        ++k;
    else
        return false;
    if (k < parts.size() && Lower(parts[k]) == "wow6432node") ++k;
    if (k < parts.size() && Lower(parts[k]) == kRootName)
        ++k;
    else
        return false;
    // Exactly one name may follow the root. For example, "Software\PassThruSupport.04.04\Dev"
    // gives "Dev", the root alone gives "", and a deeper path is refused.
    if (parts.size() - k > 1) return false;
    name = k < parts.size() ? parts[k] : "";
    return true;
}

}  // namespace

std::string PassThruStoreFolder() {
    const char* dir = std::getenv("PASSTHRU_DIR");
    if (dir && *dir) return dir;
    return HomeFolder() + "/.passthru";
}

std::unique_ptr<RegistryKey> RegistryKey::Open(const std::string& path, Access access) {
    std::string name;
    if (!ParsePath(path, name)) return nullptr;
    if (name.empty()) {
        struct stat st;
        // The root key is only readable, and only while the store folder exists as a folder.
        if (access == Access::Write || stat(PassThruStoreFolder().c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            return nullptr;
        return std::unique_ptr<RegistryKey>(new RegistryKey("", "", access));
    }
    // The first file in sort order whose name matches without regard to case and holds a valid
    // interface is used. Files that match but are invalid are passed over.
    for (const auto& [key, file] : InterfaceFiles()) {
        std::string text;
        if (!EqualNoCase(key, name) || !ReadWholeFile(file, text, kMaxFileBytes) ||
            !InterfaceMembers(text))
            continue;
        std::unique_ptr<RegistryKey> k(new RegistryKey(file, key, access));
        k->m_text = std::move(text);
        return k;
    }
    return nullptr;
}

std::vector<std::string> RegistryKey::SubKeyNames() const {
    std::vector<std::string> names;
    // Only the root key has subkeys. A named key answers with an empty list.
    if (!m_file.empty()) return names;
    for (const auto& [key, file] : InterfaceFiles()) {
        std::string text;
        if (ReadWholeFile(file, text, kMaxFileBytes) && InterfaceMembers(text))
            names.push_back(key);
    }
    return names;
}

bool RegistryKey::QueryString(const std::string& valueName, std::string& out) const {
    auto members = InterfaceMembers(m_text);
    if (m_file.empty() || !members) return false;
    std::string member = MemberName(valueName);
    const JsonMember* m = FindMember(*members, member);
    if (!m) return false;
    std::string raw = m_text.substr(m->begin, m->end - m->begin);
    // The whole text was validated, so a value that starts with a quote is a complete literal and
    // the unescape cannot fail. Numbers, objects and other values are returned as their raw JSON
    // text.
    if (raw[0] == '"') {
        std::string text;
        JsonScanner(raw).String(&text);
        raw = std::move(text);
    }
    // A leading "~" or "~/" is replaced by the home folder. A name like "~x" is kept as it is.
    if (member == "FUNCTION_LIB" && !raw.empty() && raw[0] == '~' &&
        (raw.size() == 1 || raw[1] == '/'))
        raw = HomeFolder() + raw.substr(1);
    out = raw;
    return true;
}

bool RegistryKey::QueryDword(const std::string& valueName, std::uint32_t& out) const {
    auto members = InterfaceMembers(m_text);
    if (m_file.empty() || !members) return false;
    const JsonMember* m = FindMember(*members, MemberName(valueName));
    if (!m) return false;
    std::string raw = m_text.substr(m->begin, m->end - m->begin);
    // Only plain decimal digits are accepted, and at most ten of them, so stoull cannot overflow.
    // Negative numbers, fractions and quoted numbers are all refused.
    if (raw.empty() || raw.size() > 10 || !std::all_of(raw.begin(), raw.end(), ::isdigit))
        return false;
    unsigned long long v = std::stoull(raw);
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool RegistryKey::SetString(const std::string& valueName, const std::string& value) {
    return SetRaw(valueName, JsonQuote(value));
}

bool RegistryKey::SetDword(const std::string& valueName, std::uint32_t value) {
    return SetRaw(valueName, std::to_string(value));
}

bool RegistryKey::SetRaw(const std::string& valueName, const std::string& jsonText) {
    // Only a named key opened for writing may change its file.
    if (m_file.empty() || m_access != Access::Write) return false;
    std::lock_guard<std::mutex> lock(g_writeMutex);
    std::string text;  // the file as it is now, so changes made since opening are kept
    if (!ReadWholeFile(m_file, text, kMaxFileBytes)) return false;
    auto members = InterfaceMembers(text);
    if (!members) return false;
    std::string member = MemberName(valueName);
    if (const JsonMember* m = FindMember(*members, member)) {
        text.replace(m->begin, m->end - m->begin, jsonText);
    } else if (!members->empty()) {
        // The new member goes right after the last member's value text, so the closing brace and
        // any spacing after that value stay where they were.
        text.insert(members->back().end, ",\n  " + JsonQuote(member) + ": " + jsonText);
    } else {
        // The object has no members here, so the new one goes just inside its opening brace.
        text.insert(text.find('{') + 1, "\n  " + JsonQuote(member) + ": " + jsonText + "\n");
    }
    // Registrations other programs read: a value reported written survives a power cut.
    if (!ReplaceWholeFile(m_file, text, FileSync::FileAndFolder)) return false;
    // The snapshot changes only after the file is replaced, so later queries read what is on disk.
    m_text = std::move(text);
    return true;
}

}  // namespace platform
