// What the web service reads from a request body: the direct scan and the PropertyTree
// fallback each on their own, and the two together as the service runs them. Neither may
// crash or let an exception out; where both read a body they read the same record, and the
// fallback reads nothing nested deeper than a record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "request_reader.h"

namespace {

auto Members(const AutCodeUser& r) {
    return std::tie(r.m_strCmd, r.m_strFindType, r.m_strFindSqlQuery, r.m_strFindCondition,
                    r.m_strFindCol, r.m_strFindValue, r.m_strRowStart, r.m_strRowEnd,
                    r.AutoCode_UUID, r.User_FirstName, r.User_lastname, r.User_email, r.User_mobile,
                    r.Code_ftpServer, r.User_image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    AutCodeUser scanned, parsed, read;
    const bool scans = webservice::ScanRequest(body, scanned);
    const bool parses = webservice::ParseRequest(body, parsed);
    if (parses && webservice::NestedTooDeep(body)) std::abort();
    if (scans && parses && Members(scanned) != Members(parsed)) std::abort();
    if (webservice::ReadRequest(body, read) != (scans || parses)) std::abort();
    return 0;
}
