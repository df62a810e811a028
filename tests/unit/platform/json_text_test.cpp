// The JSON string quoter and the validating scanner every hand-written JSON text goes through.
#include "platform/json_text.h"

#include <gtest/gtest.h>

using platform::JsonQuote;
using platform::JsonScanner;

// Each quoted text is also scanned back with JsonScanner::String and must equal the input, so
// quoting and unescaping round-trip.
TEST(JsonText, QuotesEscapeOnlyWhatJsonRequires) {
    struct {
        std::string text, quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"Grün Ω \xF0\x9F\x9A\x97", "\"Grün Ω \xF0\x9F\x9A\x97\""},  // UTF-8 as it is
        {"\x7f\x80\xff", "\"\x7f\x80\xff\""},                        // so is every byte from 0x7F
        {"</script>", "\"</script>\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuote(c.text), c.quoted) << c.text;
        std::string back;
        EXPECT_TRUE(JsonScanner(c.quoted).String(&back)) << c.quoted;
        EXPECT_EQ(back, c.text);
    }
}

TEST(JsonText, ScannerUnescapesAndValidates) {
    struct {
        const char* literal;
        bool valid;
        std::string text;
    } strings[] = {
        {"\"\\u00fc\\u20ac\"", true, "ü€"},
        {"\"\\ud83d\\ude97\"", true, "\xF0\x9F\x9A\x97"},  // a surrogate pair is one character
        {"\"\\/\"", true, "/"},
        {"\"\\x\"", false, ""},
        {"\"\\u12\"", false, ""},
        {"\"open", false, ""},
        {"\"tab\there\"", false, ""},  // a raw control character
    };
    // out is compared only for valid literals; for invalid ones only the false result is checked.
    for (const auto& s : strings) {
        std::string out;
        EXPECT_EQ(JsonScanner(s.literal).String(&out), s.valid) << s.literal;
        if (s.valid) {
            EXPECT_EQ(out, s.text) << s.literal;
        }
    }
    std::vector<platform::JsonMember> members;
    const std::string object = " {\"a\": [1, -2.5e3, {\"b\": null}], \"c\": \"d\"} ";
    // Object accepts blanks around the object and fills members with each key plus the begin and
    // end offsets of its raw value in the text.
    ASSERT_TRUE(JsonScanner(object).Object(members));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].key, "a");
    EXPECT_EQ(object.substr(members[0].begin, members[0].end - members[0].begin),
              "[1, -2.5e3, {\"b\": null}]");
    EXPECT_EQ(members[1].key, "c");
    // Rejected in turn: empty text, an array at the top, a trailing comma, a leading zero, text
    // after the object, and a missing colon.
    for (const char* bad : {"", "[]", "{\"a\":1,}", "{\"a\":01}", "{\"a\":1} x", "{\"a\" 1}"}) {
        members.clear();
        EXPECT_FALSE(JsonScanner(bad).Object(members)) << bad;
    }
    // 65 nested arrays fail and 64 pass, which pins the limit at exactly 64.
    const std::string deep = "{\"a\":" + std::string(65, '[') + std::string(65, ']') + "}";
    EXPECT_FALSE(JsonScanner(deep).Object(members));  // deeper than 64 levels inside the object
    const std::string fits = "{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}";
    EXPECT_TRUE(JsonScanner(fits).Object(members));
}
