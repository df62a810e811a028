// The body of a database request, read within the service's limit whatever its framing: an
// announced length, chunks, or a gzip/deflate/brotli encoding the HTTP library decodes.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

#include "error_page.h"

namespace webservice {

// The refusal of a POST decided from its head, before any of its body is read: an announced
// length over `limit` (413) or not a number (400), a transfer coding other than chunks (501),
// neither a length nor chunks (411). Nothing when the body may be read.
std::optional<ServiceError> RefuseBodyByHead(const httplib::Request& request, size_t limit);

// Reads the body through `content`, counting the bytes as they arrive (after decoding) and
// stopping at once past `limit`. False with `error`: 413 over the limit, 408 too slow, 400 cut
// short or not decodable.
bool ReadBody(const httplib::ContentReader& content, size_t limit, std::string& body,
              ServiceError& error);

}  // namespace webservice
