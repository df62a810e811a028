// The SQL column types the record editor tells apart, by family. A type is matched as it is
// spelt; callers that compare types in any letter case lower-case them first.
#pragma once

#include <string>

namespace config {

std::string LowerCase(std::string text);

// long, integer, int, mediumint, smallint, boolean, bool, tinyint
bool IsIntegerType(const std::string& type);
// float, fixed, numeric, dec, decimal, real, double, double_precision
bool IsDecimalType(const std::string& type);

}  // namespace config
