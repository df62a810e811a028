#include "platform/ini.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/file_io.h"

namespace platform {
namespace {

// Serialises read-modify-write cycles of this process; other processes see whole files only.
std::mutex g_writeMutex;

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The lines of the file, without their line ends; `crlf` tells whether they end in CR LF.
bool ReadLines(const std::string& file, std::vector<std::string>& lines, bool& crlf) {
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    crlf = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            crlf = true;
        }
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return true;
}

// A text as one line: each line break in it (CR, LF or CR LF) becomes one blank, so nothing
// written can start a line of its own.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
    }
    return out;
}

// A section name as it is stored and looked up: one line, trimmed, and '_' for each ']' (which
// would end the name early).
std::string SectionName(const std::string& section) {
    std::string name = Trim(OneLine(section));
    std::replace(name.begin(), name.end(), ']', '_');
    return name;
}

// A key as it is stored and looked up: one line, trimmed, '_' for each '=' (which would end the
// key early) and for a leading '[' or ';' (the line would read as a section or a comment).
std::string KeyName(const std::string& key) {
    std::string name = Trim(OneLine(key));
    std::replace(name.begin(), name.end(), '=', '_');
    if (!name.empty() && (name[0] == '[' || name[0] == ';')) name[0] = '_';
    return name;
}

// Section name of a "[name]" line, or false when the line is no section header.
bool SectionOf(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// Key and value of a "key=value" line; comment lines and lines without '=' have none.
bool EntryOf(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& def,
                              std::size_t bufferSize) {
    const std::string storedSection = SectionName(section), storedKey = KeyName(key);
    std::vector<std::string> lines;
    bool crlf = false;
    std::string result = def;
    if (ReadLines(file, lines, crlf)) {
        bool inSection = false;
        for (const auto& line : lines) {
            std::string name, k, v;
            if (SectionOf(line, name)) {
                if (inSection) break;  // first matching section only
                inSection = EqualNoCase(name, storedSection);
            } else if (inSection && EntryOf(line, k, v) && EqualNoCase(k, storedKey)) {
                result = Unquote(v);
                break;
            }
        }
    }
    if (bufferSize == 0) return std::string();
    if (result.size() > bufferSize - 1) result.resize(bufferSize - 1);
    return result;
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    std::lock_guard<std::mutex> lock(g_writeMutex);
    std::vector<std::string> lines;
    bool crlf = false;
    ReadLines(file, lines, crlf);
    const std::string storedSection = SectionName(section), storedKey = KeyName(key);
    const std::string entry = storedKey + "=" + OneLine(value);

    // Find the section and, inside it, the key or the last non-blank line.
    std::ptrdiff_t sectionAt = -1, keyAt = -1, lastAt = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name, k, v;
        if (SectionOf(lines[i], name)) {
            if (sectionAt >= 0) break;
            if (EqualNoCase(name, storedSection))
                sectionAt = lastAt = static_cast<std::ptrdiff_t>(i);
        } else if (sectionAt >= 0) {
            if (EntryOf(lines[i], k, v) && EqualNoCase(k, storedKey)) {
                keyAt = static_cast<std::ptrdiff_t>(i);
                break;
            }
            if (!Trim(lines[i]).empty()) lastAt = static_cast<std::ptrdiff_t>(i);
        }
    }
    if (keyAt >= 0) {
        lines[keyAt] = entry;
    } else if (sectionAt >= 0) {
        lines.insert(lines.begin() + lastAt + 1, entry);
    } else {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + storedSection + "]");
        lines.push_back(entry);
    }
    std::ostringstream out;
    for (const auto& l : lines) out << l << (crlf ? "\r\n" : "\n");
    // Settings written seldom and read at every start: always whole, even after a power cut.
    return ReplaceWholeFile(file, out.str(), FileSync::File);
}

}  // namespace platform
