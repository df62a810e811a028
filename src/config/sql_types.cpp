/*
 * Sorts SQL column type names into integer and decimal families by exact, case-sensitive
 * comparison against fixed word lists. LowerCase is provided for callers that must normalise the
 * letter case first.
 */
#include "config/sql_types.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace config {
namespace {

// The list length is deduced from the array reference, so a list can grow without a separate count
// being kept in step.
template <std::size_t N>
bool IsOneOf(const std::string& text, const char* const (&list)[N]) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* s) { return text == s; });
}

}  // namespace

std::string LowerCase(std::string text) {
    // Each byte goes through unsigned char so std::tolower is defined for bytes above 127; for
    // example "INT" becomes "int" and non-letters pass unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsIntegerType(const std::string& type) {
    static const char* const kTypes[] = {"long",     "integer", "int",  "mediumint",
                                         "smallint", "boolean", "bool", "tinyint"};
    return IsOneOf(type, kTypes);
}

bool IsDecimalType(const std::string& type) {
    static const char* const kTypes[] = {"float",   "fixed", "numeric", "dec",
                                         "decimal", "real",  "double",  "double_precision"};
    return IsOneOf(type, kTypes);
}

}  // namespace config
