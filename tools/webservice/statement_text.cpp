/*
 * Runs the engine-independent checks in order, NUL bytes first and then UTF-8 validity, and stops
 * at the first failure with a 400 error.
 */
#include "statement_text.h"

#include "db/sql_text.h"

namespace webservice {

bool CheckStatementText(const std::string& text, ServiceError& error) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        error = {400, "Statement not accepted",
                 "The statement holds a NUL character (at byte " + std::to_string(nul + 1) +
                     "); SQL text cannot carry one."};
        return false;
    }
    if (!db::sqltext::IsUtf8(text)) {
        error = {400, "Statement not accepted",
                 "The statement is not UTF-8 text; the table's answers could not carry it."};
        return false;
    }
    return true;
}

}  // namespace webservice
