/*
 * Writes JSON string literals and UTF-8 bytes, and checks JSON text with a recursive-descent
 * scanner. The scanner holds one cursor `i` into the view `s`. Each private step moves the cursor
 * only past what it accepts. After a false result the cursor stays where reading stopped. Object
 * reads the top level and records the span of each member's value. Value, Container, Number and
 * String check the nested values, and a depth count refuses nesting deeper than kMaxDepth.
 */
#include "platform/json_text.h"

#include <cctype>
#include <cstring>

namespace platform {
namespace {

// Object starts its members at depth 1 and each Container adds one, so values nest up to 64 levels
// and Value(65) fails.
constexpr int kMaxDepth = 64;

}  // namespace

// The code point is split into 6-bit groups behind a lead byte that tells the length. For example,
// U+00E9 becomes 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    static const char kPlain[] = "\"\\\n\r\t\b\f";  // escaped with a letter of their own
    static const char kLetter[] = "\"\\nrtbf";
    out.push_back('"');
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (const char* p = c ? std::strchr(kPlain, c) : nullptr) {
            out.push_back('\\');
            out.push_back(kLetter[p - kPlain]);
        } else if (u < 0x20) {
            out += "\\u00";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

std::string JsonQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

bool JsonScanner::Object(std::vector<JsonMember>& members) {
    Ws();
    if (!Eat('{')) return false;
    Ws();
    // "{}" still has to pass Rest, so text after it makes the whole check fail.
    if (Eat('}')) return Rest();
    do {
        Ws();
        std::string key;
        if (!String(&key)) return false;
        Ws();
        if (!Eat(':')) return false;
        Ws();
        // The span starts after the whitespace before the value and ends before the whitespace
        // after it. Callers can therefore slice the exact value text, and its first byte tells its
        // type.
        std::size_t b = i;
        if (!Value(1)) return false;
        members.push_back({key, b, i});
        Ws();
    } while (Eat(','));
    return Eat('}') && Rest();
}

// With a null `out` the literal is only checked. Raw control bytes and unknown escapes fail, and
// so does text that ends before the closing quote.
bool JsonScanner::String(std::string* out) {
    if (!Eat('"')) return false;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i++]);
        if (c == '"') return true;
        if (c < 0x20) return false;
        if (c != '\\') {
            if (out) out->push_back(static_cast<char>(c));
            continue;
        }
        if (i >= s.size()) return false;
        char e = s[i++];
        static const char kFrom[] = "\"\\/bfnrt";
        static const char kTo[] = "\"\\/\b\f\n\r\t";
        // The guard does the same job here: a NUL after a backslash must fail rather than match
        // the table's terminator.
        if (const char* p = e ? std::strchr(kFrom, e) : nullptr) {
            if (out) out->push_back(kTo[p - kFrom]);
        } else if (e != 'u' || !Unicode(out)) {
            return false;
        }
    }
    return false;
}

bool JsonScanner::Rest() {
    Ws();
    return i == s.size();
}

void JsonScanner::Ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
}

bool JsonScanner::Eat(char c) {
    if (i < s.size() && s[i] == c) return ++i, true;
    return false;
}

bool JsonScanner::Value(int depth) {
    if (i >= s.size() || depth > kMaxDepth) return false;
    char c = s[i];
    if (c == '"') return String(nullptr);
    if (c == '{' || c == '[') return Container(depth);
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return Number();
    // Literals are matched as prefixes. Trailing letters, as in "trueX", are left for the caller,
    // which then fails on them.
    for (std::string_view w : {"true", "false", "null"}) {
        if (s.substr(i, w.size()) == w) return i += w.size(), true;
    }
    return false;
}

bool JsonScanner::Container(int depth) {
    // Only Value calls this, and only when s[i] is '{' or '[', so the opening byte is known.
    char close = s[i] == '{' ? '}' : ']';
    bool object = close == '}';
    ++i;
    Ws();
    if (Eat(close)) return true;
    do {
        Ws();
        if (object) {
            if (!String(nullptr)) return false;
            Ws();
            if (!Eat(':')) return false;
            Ws();
        }
        if (!Value(depth + 1)) return false;
        Ws();
    } while (Eat(','));
    return Eat(close);
}

// "-" alone, "1." and "1e" all fail. "01" passes here after the "0", and the caller then fails on
// the "1".
bool JsonScanner::Number() {
    std::size_t b = i;
    Eat('-');
    if (Eat('0')) {
    } else if (!Digits()) {
        return false;
    }
    if (Eat('.') && !Digits()) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (!Eat('+')) Eat('-');
        if (!Digits()) return false;
    }
    return i > b;
}

bool JsonScanner::Digits() {
    std::size_t b = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > b;
}

bool JsonScanner::Hex4(unsigned& v) {
    if (i + 4 > s.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
        char h = s[i++];
        if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
        // OR-ing 0x20 folds 'A' to 'a', so both cases give 10 to 15. For example, "00e9" gives
        // 233.
        v = v * 16 +
            (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    return true;
}

// The four digits after "\u"; a high surrogate followed by "\u" and a low one is one code
// point. A lone surrogate is kept as it stands.
bool JsonScanner::Unicode(std::string* out) {
    unsigned v = 0;
    if (!Hex4(v)) return false;
    if (v >= 0xD800 && v < 0xDC00 && s.substr(i, 2) == "\\u") {
        const std::size_t back = i;
        i += 2;
        unsigned low = 0;
        if (Hex4(low) && low >= 0xDC00 && low < 0xE000)
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
        else
            i = back;  // not a pair: the next escape is read on its own
    }
    if (out) AppendUtf8(*out, v);
    return true;
}

}  // namespace platform
