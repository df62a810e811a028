/*
 * Reads and writes the simulator's state folder as small key=value text files. ReadPairs parses a
 * file into ordered pairs, and SetPair rewrites the whole file with one key set or removed, so
 * every write starts from a full read of the current file. Faults are built from those pairs with
 * a default per key. Settings are stored Base64-encoded so any bytes survive the line format.
 * OpenMqttConfig checks a sealed MQTT text against the MAC it carries.
 */
#include "sim_state.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/file_io.h"
#include "support/base64.h"
#include "support/cipher.h"

namespace sim {
namespace {

std::vector<std::pair<std::string, std::string>> ReadPairs(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string text;
    // A missing or unreadable file yields no pairs, so callers get their defaults.
    if (!platform::ReadWholeFile(path, text)) return pairs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        // Lines without '=' or with an empty key are skipped; the value keeps everything after the
        // first '=', so "a=b=c" gives key "a" and value "b=c".
        if (eq == std::string::npos || eq == 0) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return pairs;
}

bool SetPair(const std::string& path, const std::string& key, const std::string& value,
             bool remove) {
    std::string out;
    bool done = false;
    // Keeps the file's order: the first occurrence of the key takes the new value and later
    // duplicates are dropped; with remove, every occurrence is dropped.
    for (auto& [k, v] : ReadPairs(path)) {
        if (k == key) {
            if (done || remove) continue;
            v = value;
            done = true;
        }
        out += k + "=" + v + "\n";
    }
    // An absent key is appended at the end; removing an absent key leaves the other lines as they
    // were.
    if (!done && !remove) out += key + "=" + value + "\n";
    // Test state, rebuilt by every test: no sync.
    return platform::ReplaceWholeFile(path, out, platform::FileSync::None);
}

long ToLong(const std::string& v, long def) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // Falls back to def only when no digit was parsed: "12ms" gives 12, while "" or "x" gives def.
    return end && end != v.c_str() ? n : def;
}

}  // namespace

std::string StateFolder() {
    const char* dir = std::getenv("PASSTHRU_SIM_STATE");
    if (dir && *dir) return dir;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.passthru-sim";
}

Faults ReadFaults(const std::string& folder) {
    Faults f;
    for (const auto& [k, v] : ReadPairs(folder + "/faults")) {
        // Unknown keys are ignored, and a later line for the same key overrides an earlier one.
        if (k == "unplugged")
            f.unplugged = ToLong(v, 0) != 0;
        else if (k == "refuse_blocks_after")
            f.refuseBlocksAfter = ToLong(v, -1);
        else if (k == "refuse_end")
            f.refuseEnd = ToLong(v, 0) != 0;
        else if (k == "block_delay_ms")
            f.blockDelayMs = ToLong(v, 0);
        else if (k == "hw_info_size")
            f.hwInfoSize = ToLong(v, 0);
        else if (k == "hw_info_reply")
            f.hwInfoReplySet = true, f.hwInfoReply = v;
        else if (k == "refuse_setting")
            f.refuseSettings = v;
        else if (k == "mac" && !v.empty())
            f.mac = v;
        else if (k == "version" && !v.empty())
            f.version = v;
    }
    return f;
}

bool WriteFault(const std::string& folder, const std::string& key, const std::string& value,
                bool remove) {
    return SetPair(folder + "/faults", key, value, remove);
}

std::map<std::string, std::string> ReadSettings(const std::string& folder) {
    std::map<std::string, std::string> settings;
    for (const auto& [k, v] : ReadPairs(folder + "/settings")) settings[k] = Base64Decode(v);
    return settings;
}

bool WriteSetting(const std::string& folder, const std::string& name, const std::string& value) {
    std::string encoded = Base64Encode(reinterpret_cast<const unsigned char*>(value.data()),
                                       static_cast<std::uint32_t>(value.size()));
    return SetPair(folder + "/settings", name, encoded, false);
}

bool OpenMqttConfig(const std::string& text, std::string& plain) {
    std::size_t semi = text.rfind(';');
    // The MAC is the text after the last ';'; a text with no ';', or one that starts with it, does
    // not open.
    if (semi == std::string::npos || semi == 0) return false;
    const std::string mac = text.substr(semi + 1);
    plain = Cipher::GetInstance()->DecryptText(text.substr(0, semi), mac.c_str());
    const std::string tail = ";" + mac;
    // The opened text must be longer than ";MAC" and end with it: for MAC "A1" it must end in
    // ";A1" with at least one byte before.
    return plain.size() > tail.size() &&
           plain.compare(plain.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace sim
