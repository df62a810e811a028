/*
 * Decides from the headers whether a POST body may be read, then reads the body through the HTTP
 * library's content reader while counting bytes against a limit. When a read fails, the fault
 * recorded by the serving Connection tells a timeout from other failures.
 */
#include "request_body.h"

#include <strings.h>

#include "connection.h"
#include "guarded_server.h"

namespace webservice {

namespace {

ServiceError TooLarge(size_t limit) {
    return {
        413, "Request too large",
        "The request is larger than the " + std::to_string(limit) + " bytes this service accepts."};
}

}  // namespace

std::optional<ServiceError> RefuseBodyByHead(const httplib::Request& request, size_t limit) {
    if (request.has_header("Transfer-Encoding")) {
        // Only "chunked", in any case, passes. A list such as "gzip, chunked" gets 501.
        if (strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0)
            return std::nullopt;
        return ServiceError{501, "Transfer coding not supported",
                            "Request bodies are taken with a length or in chunks, nothing else."};
    }
    if (!request.has_header("Content-Length"))
        return ServiceError{411, "Length required",
                            "The request must say the length of its body (Content-Length)."};
    const std::string length = request.get_header_value("Content-Length");
    // At most 19 digits keeps stoull inside unsigned long long, because 9999999999999999999 is
    // below 2^64, so it cannot throw. An empty or signed value gets 400.
    if (length.empty() || length.size() > 19 ||
        length.find_first_not_of("0123456789") != std::string::npos)
        return ServiceError{400, "Unreadable request",
                            "The request's Content-Length is not a number."};
    if (std::stoull(length) > limit) return TooLarge(limit);
    return std::nullopt;
}

bool ReadBody(const httplib::ContentReader& content, size_t limit, std::string& body,
              ServiceError& error) {
    bool over = false;
    const bool read = content([&](const char* data, size_t length) {
        // The test compares against the room left, so no sum can wrap. With limit 100 and 90 bytes
        // held, a 20-byte piece gives 20 > 10 and stops the read.
        over = length > limit - body.size();
        if (!over) body.append(data, length);
        return !over;
    });
    if (read) return true;
    // A false from the reader does not say why. Connection::Serving reports the socket-level fault
    // of the current request, and no fault is assumed when no connection is serving.
    const Connection* connection = Connection::Serving();
    const Connection::Fault fault = connection ? connection->ReadFault() : Connection::Fault::None;
    if (over || fault == Connection::Fault::TooLarge) {
        error = TooLarge(limit);
    } else if (fault == Connection::Fault::TimedOut) {
        error = TransferError(fault);
    } else {
        error = {400, "Unreadable request",
                 "The request body was cut short or its encoding could not be read."};
    }
    return false;
}

}  // namespace webservice
