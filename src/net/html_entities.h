// Character references in the text of markup pages: the named references of HTML 4 (with
// "&apos;") and the numeric ones, decimal and hexadecimal, turned into UTF-8. Any server may
// write them in its error pages; the markup reader keeps them as written and the HTTP client
// decodes the text it shows.
#pragma once

#include <string>
#include <string_view>

namespace net {

// `text` with every complete reference ("&name;", "&#N;", "&#xH;") replaced by its
// character; unknown names and references without their ';' stay as written. A number that
// names no character (0, a surrogate, above U+10FFFF) becomes U+FFFD.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace net
