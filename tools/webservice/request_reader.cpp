/*
 * Turns a request body into an AutCodeUser by two routes. ScanRequest walks the text with Scanner,
 * which accepts only a fixed element order and five entities. When the scan fails, ReadRequest
 * falls back to ParseRequest, which measures nesting with NestedTooDeep and SkipMarkup before
 * Boost.PropertyTree reads the body. Both routes fill a local record and move it into `record`
 * only on success.
 */
#include "request_reader.h"

#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string_view>

namespace webservice {

namespace {

class Scanner {
public:
    // A cursor m_pos over a view of the body. A failed call can leave m_pos partway through a
    // match, so ScanRequest chains its calls with && and gives up the whole scan at the first
    // false.
    explicit Scanner(std::string_view text) : m_text(text) {}

    void SkipBlanks() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    // "<name" followed by attributes up to ">".
    bool OpenWithAttributes(std::string_view name) {
        SkipBlanks();
        if (!Take("<") || !Take(name)) return false;
        // The name must end at a space or '>', so "<DbExcuteX" is not taken for "<DbExcute"; the
        // attribute text up to the first '>' is skipped without checks.
        if (m_pos >= m_text.size() || (m_text[m_pos] != ' ' && m_text[m_pos] != '>')) return false;
        const size_t end = m_text.find('>', m_pos);
        if (end == std::string_view::npos) return false;
        m_pos = end + 1;
        return true;
    }

    bool Close(std::string_view name) {
        SkipBlanks();
        return Take("</") && Take(name) && Take(">");
    }

    // <name>text</name>, the text unescaped.
    bool Member(std::string_view name, std::string& value) {
        SkipBlanks();
        if (!Take("<") || !Take(name) || !Take(">")) return false;
        // The text runs to the next '<', so a CDATA section, comment or nested element there fails
        // the closing-tag test and sends the body to the full reader.
        const size_t end = m_text.find('<', m_pos);
        if (end == std::string_view::npos || !Unescape(m_text.substr(m_pos, end - m_pos), value))
            return false;
        m_pos = end;
        return Take("</") && Take(name) && Take(">");
    }

    bool AtEnd() {
        SkipBlanks();
        return m_pos == m_text.size();
    }

private:
    bool Take(std::string_view word) {
        // substr clamps at the end of the text, so a word running past the end compares unequal
        // and does not throw; m_pos never exceeds the text's size.
        if (m_text.substr(m_pos, word.size()) != word) return false;
        m_pos += word.size();
        return true;
    }

    // The five entities the archive writes; any other '&' sends the body to the full reader.
    static bool Unescape(std::string_view raw, std::string& out) {
        static const std::pair<std::string_view, char> entities[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
        // "a&amp;b" gives "a&b", and a numeric reference such as "&#38;" matches no entry, so the
        // text is refused.
        out.clear();
        for (size_t i = 0; i < raw.size();) {
            if (raw[i] != '&') {
                out.push_back(raw[i++]);
                continue;
            }
            bool known = false;
            for (const auto& [entity, c] : entities)
                if (raw.substr(i, entity.size()) == entity) {
                    out.push_back(c);
                    i += entity.size();
                    known = true;
                    break;
                }
            if (!known) return false;
        }
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// Where the markup construct at `lt` ('<') ends (just past it), and how it changes the nesting
// depth: +1 for an opening tag, -1 for a closing one, 0 for a self-closing tag, comment,
// CDATA section, declaration or processing instruction. Quoted attribute values are skipped
// whole, so a '>' or "/>" inside them ends nothing.
size_t SkipMarkup(std::string_view text, size_t lt, int& change) {
    // Gives the index just past `marker`, or the end of the text when the marker is missing, so an
    // unterminated comment or section ends the walk.
    const auto past = [&](std::string_view marker, size_t from) {
        const size_t at = text.find(marker, from);
        return at == std::string_view::npos ? text.size() : at + marker.size();
    };
    change = 0;
    // Order matters: "<!--" and "<![CDATA[" are tested before the general "<!", whose first '>'
    // could lie inside them.
    if (text.compare(lt, 4, "<!--") == 0) return past("-->", lt + 4);
    if (text.compare(lt, 9, "<![CDATA[") == 0) return past("]]>", lt + 9);
    if (text.compare(lt, 2, "<?") == 0) return past("?>", lt + 2);
    if (text.compare(lt, 2, "<!") == 0) return past(">", lt + 2);
    if (text.compare(lt, 2, "</") == 0) {
        change = -1;
        return past(">", lt + 2);
    }
    for (size_t i = lt + 1; i < text.size(); ++i) {
        // A quote jumps to its matching quote; an unclosed quote breaks out of the loop, and the
        // tag counts as opened.
        if (text[i] == '"' || text[i] == '\'') {
            i = text.find(text[i], i + 1);
            if (i == std::string_view::npos) break;
        } else if (text[i] == '>') {
            // i starts at lt+1, so text[i-1] is inside the tag; "<a/>" gives 0 and "<a>" gives 1.
            change = text[i - 1] == '/' ? 0 : 1;
            return i + 1;
        }
    }
    change = 1;  // cut short inside the tag: counted as opened
    return text.size();
}

}  // namespace

bool NestedTooDeep(const std::string& body) {
    const std::string_view text(body);
    int depth = 0;
    // Each search resumes from the index SkipMarkup returned, so a '<' inside a comment, CDATA
    // section or quoted value is never read as a tag.
    for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i)) {
        int change = 0;
        i = SkipMarkup(text, i, change);
        // Depth is clamped at zero, so stray closing tags cannot offset later opening ones. Nine
        // "<a>" in a row reach depth 9, which is over 8, and return true.
        depth = std::max(0, depth + change);
        if (depth > kMaxRequestNesting) return true;
    }
    return false;
}

bool ScanRequest(const std::string& body, AutCodeUser& record) {
    Scanner s(body);
    // Members must come in exactly this order, with only whitespace between them; an extra,
    // missing or reordered element returns false and leaves `record` untouched.
    AutCodeUser read;
    const bool ok =
        s.OpenWithAttributes("objAutCodeUser") && s.OpenWithAttributes("DbExcute") &&
        s.Member("m_strCmd", read.m_strCmd) && s.Member("m_strFindType", read.m_strFindType) &&
        s.Member("m_strFindSqlQuery", read.m_strFindSqlQuery) &&
        s.Member("m_strFindCondition", read.m_strFindCondition) &&
        s.Member("m_strFindCol", read.m_strFindCol) &&
        s.Member("m_strFindValue", read.m_strFindValue) &&
        s.Member("m_strRowStart", read.m_strRowStart) &&
        s.Member("m_strRowEnd", read.m_strRowEnd) && s.Close("DbExcute") &&
        s.Member("AutoCode_UUID", read.AutoCode_UUID) &&
        s.Member("User_FirstName", read.User_FirstName) &&
        s.Member("User_lastname", read.User_lastname) && s.Member("User_email", read.User_email) &&
        s.Member("User_mobile", read.User_mobile) &&
        s.Member("Code_ftpServer", read.Code_ftpServer) &&
        s.Member("User_image", read.User_image) && s.Close("objAutCodeUser") && s.AtEnd();
    if (ok) record = std::move(read);
    return ok;
}

bool ParseRequest(const std::string& body, AutCodeUser& record) {
    namespace pt = boost::property_tree;
    if (NestedTooDeep(body)) return false;
    try {
        pt::ptree tree;
        std::istringstream in(body);
        // read_xml throws on malformed XML, and get_child throws for a missing member; both are
        // caught and return false. Other elements are ignored here, and order does not matter.
        pt::read_xml(in, tree);
        const pt::ptree& top = tree.get_child("objAutCodeUser");
        const pt::ptree& base = top.get_child("DbExcute");
        AutCodeUser read;
        for (auto [name, member] :
             {std::pair<const char*, std::string*>{"m_strCmd", &read.m_strCmd},
              {"m_strFindType", &read.m_strFindType},
              {"m_strFindSqlQuery", &read.m_strFindSqlQuery},
              {"m_strFindCondition", &read.m_strFindCondition},
              {"m_strFindCol", &read.m_strFindCol},
              {"m_strFindValue", &read.m_strFindValue},
              {"m_strRowStart", &read.m_strRowStart},
              {"m_strRowEnd", &read.m_strRowEnd}})
            *member = base.get_child(name).data();
        for (auto [name, member] :
             {std::pair<const char*, std::string*>{"AutoCode_UUID", &read.AutoCode_UUID},
              {"User_FirstName", &read.User_FirstName},
              {"User_lastname", &read.User_lastname},
              {"User_email", &read.User_email},
              {"User_mobile", &read.User_mobile},
              {"Code_ftpServer", &read.Code_ftpServer},
              {"User_image", &read.User_image}})
            *member = top.get_child(name).data();
        record = std::move(read);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadRequest(const std::string& body, AutCodeUser& record) {
    // The scan is tried first, and ParseRequest runs only when it fails, so a body in the exact
    // layout never reaches Boost.
    return ScanRequest(body, record) || ParseRequest(body, record);
}

}  // namespace webservice
