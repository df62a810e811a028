// Checks on the SQL text of a request that hold for every database engine, made before the
// engine sees the text.
#pragma once

#include <string>

#include "error_page.h"

namespace webservice {

// False with `error` (400) when the text holds a NUL byte (an engine reading the text as a C
// string would stop there and run only what comes before it, unseen by the one-statement
// rule) or is not UTF-8 (every answer holding such a value would be refused by the tool's JSON
// reader, for every user of the table).
bool CheckStatementText(const std::string& text, ServiceError& error);

}  // namespace webservice
