// JSON text written and checked by hand where a whole JSON library is not wanted: string
// literals for the files and answers the tools write, and a validating scanner for the
// interface registrations. Text is taken as UTF-8 bytes and passed through as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Appends `text` as a JSON string literal: quote, backslash and the control characters below
// 0x20 are escaped; every other byte (UTF-8 sequences included) is copied as it is.
void AppendJsonString(std::string& out, std::string_view text);

// Appends the code point `c` (at most U+10FFFF) as UTF-8, one to four bytes.
void AppendUtf8(std::string& out, char32_t c);

// `text` as a JSON string literal (see AppendJsonString).
std::string JsonQuote(std::string_view text);

// One member of a top-level JSON object: its key (unescaped) and where its value text stands.
struct JsonMember {
    std::string key;
    std::size_t begin, end;
};

// Validating scanner for one JSON text (RFC 8259; values nest at most 64 levels deep inside
// the top-level object).
class JsonScanner {
public:
    explicit JsonScanner(std::string_view text) : s(text) {}

    // True when the whole text is one object; its top-level members go to `members`.
    bool Object(std::vector<JsonMember>& members);

    // True when the text starts with a string literal; its unescaped text goes to `out` when
    // given (\u escapes, surrogate pairs included, become UTF-8).
    bool String(std::string* out);

private:
    bool Rest();
    void Ws();
    bool Eat(char c);
    bool Value(int depth);
    bool Container(int depth);
    bool Number();
    bool Digits();
    bool Hex4(unsigned& v);
    bool Unicode(std::string* out);

    std::string_view s;
    std::size_t i = 0;
};

}  // namespace platform
