// Character references in the error texts the client shows: named, decimal and hexadecimal
// ones decoded to UTF-8, everything that is not a complete reference left as written.
#include "net/html_entities.h"

#include <gtest/gtest.h>

#include <string>

#include "net/curl_transfer.h"

namespace {

TEST(CharacterReferences, TableOfTexts) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"(this one starts with &quot;DELETE&quot;)", "(this one starts with \"DELETE\")"},
        {"it&#39;s &apos;q&apos; &lt;b&gt; &amp;amp;", "it's 'q' <b> &amp;"},
        {"caf&eacute; &euro;5 &nbsp;&copy;&hellip;&thetasym;",
         "caf\xc3\xa9 \xe2\x82\xac"
         "5 \xc2\xa0\xc2\xa9\xe2\x80\xa6\xcf\x91"},
        {"&#65;&#x42;&#X43;&#0000000000000000068;&#x1F600;", "ABCD\xf0\x9f\x98\x80"},
        // Numbers that name no character.
        {"&#0;|&#xD800;|&#x110000;|&#99999999999999999999;",
         "\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd"},
        // Not complete references: kept as written.
        {"AT&T & co &amp &#65 &#; &#x; &#xG; &unknown; &; &",
         "AT&T & co &amp &#65 &#; &#x; &#xG; "
         "&unknown; &; &"},
        {"&Quot; &QUOT; &ampx;", "&Quot; &QUOT; &ampx;"},  // names are case-sensitive
        {"&&lt;&#&#60;", "&<&#<"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(net::DecodeCharacterReferences(c.text), c.decoded) << c.text;
}

TEST(CharacterReferences, ErrorTextOfAPageIsDecoded) {
    EXPECT_EQ(net::ErrorTextFromPage("<div id=\"container\"><h1>Request refused</h1><p>Only a "
                                     "SELECT (this one starts with &quot;DELETE&quot;) &amp; "
                                     "&lt;nothing&gt;.</p></div>"),
              "Request refused\r\nOnly a SELECT (this one starts with \"DELETE\") & "
              "<nothing>.\r\n");
}

}  // namespace
