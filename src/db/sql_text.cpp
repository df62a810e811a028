/*
 * Checks and escapes the pieces of SQL text. Quoted and ComparedValue turn values into literals,
 * and IsUtf8 gates every quoted value. IsIdentifier, IsTableName, IsComparison, IsDirection and
 * IsNumber decide which names, operators and numbers may stand in the text bare.
 */
#include "db/sql_text.h"

#include <algorithm>
#include <cctype>

namespace db::sqltext {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Advances over a run of digits; true when there was at least one.
bool Digits(const std::string& s, size_t& i) {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i > start;
}

}  // namespace

bool IsUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the continuation count: 0xxxxxxx has 0, 110xxxxx 1, 1110xxxx 2 and
        // 11110xxx 3. Anything else, including a stray 10xxxxxx byte, is rejected.
        int extra = c < 0x80           ? 0
                    : (c >> 5) == 0x6  ? 1
                    : (c >> 4) == 0xE  ? 2
                    : (c >> 3) == 0x1E ? 3
                                       : -1;
        // The sequence's last byte, at i + extra, must lie inside the string.
        if (extra < 0 || i + extra >= s.size()) return false;
        // Keeps the payload bits of the lead byte: 0x1F for two-byte sequences, 0x0F for three and
        // 0x07 for four.
        unsigned long cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        static const unsigned long kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values above
        // U+10FFFF fail as well.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool IsGiven(const std::string& text) {
    return !text.empty() && text != "None";
}

std::optional<std::string> Quoted(const std::string& value) {
    if (!IsUtf8(value) || value.find('\0') != std::string::npos) return std::nullopt;
    std::string out;
    // Any backslash switches the whole value to hex form: "a\b" becomes CAST(X'615C62' AS CHAR).
    if (value.find('\\') != std::string::npos) {
        static const char kHex[] = "0123456789ABCDEF";
        // Two hex digits per byte, plus the 17 characters of "CAST(X'" and "' AS CHAR)".
        out.reserve(value.size() * 2 + 17);
        out += "CAST(X'";
        for (unsigned char c : value) {
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
        out += "' AS CHAR)";
        return out;
    }
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        // Quotes are doubled, so O'Brien becomes 'O''Brien'.
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::optional<std::string> ComparedValue(const std::string& op, const std::string& value) {
    // LIKE is detected by a case-insensitive substring search on the operator.
    const bool like = Lower(op).find("like") != std::string::npos;
    if (!like || value.find('\\') == std::string::npos) return Quoted(value);
    std::string pattern;
    pattern.reserve(value.size() + 8);
    for (char c : value) {
        // Each '!' is doubled so that, under ESCAPE '!', the pattern's own exclamation marks match
        // literally.
        if (c == '!') pattern += '!';
        pattern += c;
    }
    auto q = Quoted(pattern);
    if (!q) return std::nullopt;
    return *q + " ESCAPE '!'";
}

bool IsNumber(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool whole = Digits(s, i);
    bool fraction = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fraction = Digits(s, i);
    }
    // At least one digit is needed on one side of the point: "5." and ".5" pass, while "." and ""
    // fail.
    if (!whole && !fraction) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent needs digits: "1e" fails and "1e-3" passes.
        if (!Digits(s, i)) return false;
    }
    return i == s.size();
}

bool IsIdentifier(const std::string& name) {
    if (name.empty()) return false;
    auto head = static_cast<unsigned char>(name[0]);
    if (!std::isalpha(head) && head != '_') return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return c < 0x80 && (std::isalnum(c) || c == '_'); });
}

bool IsTableName(const std::string& name) {
    size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    size_t last = name.find_last_not_of(' ');
    // For example, "Mqtt_device " is trimmed to "Mqtt_device" before the check.
    return IsIdentifier(name.substr(first, last - first + 1));
}

bool IsComparison(const std::string& op) {
    // The match is exact, spacing included: " LIKE " is accepted, but "like" without blanks is
    // not.
    static const char* const kOps[] = {"=", "<>", ">", "<", "<=", ">=", " LIKE ", " like "};
    return std::any_of(std::begin(kOps), std::end(kOps), [&](const char* k) { return op == k; });
}

bool IsDirection(const std::string& dir) {
    std::string d = Lower(dir);
    return d == "asc" || d == "desc";
}

bool IsTextType(const std::string& type) {
    // "VARCHAR (40)" is cut to "VARCHAR ", lower-cased and trimmed to "varchar". An all-blank base
    // trims to "" and is not a text type.
    std::string t = Lower(type.substr(0, type.find('(')));
    t.erase(t.find_last_not_of(' ') + 1);
    t.erase(0, t.find_first_not_of(' '));
    return t == "varchar" || t == "text" || t == "longvarchar";
}

}  // namespace db::sqltext
