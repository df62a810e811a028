/*
 * Wraps libcurl for every transfer of the client. CurlEasy owns one easy handle, created only
 * after the once-per-process global initialisation. A transfer runs PrepareTransfer and then
 * PerformTransfer on the same handle and the same TransferResult, which must stay alive in between
 * because libcurl writes into result.body. AbortWhenSet is the progress callback that ends a
 * transfer early. ErrorTextFromPage extracts the readable text of an error page.
 */
#include "net/curl_transfer.h"

#include <cstdio>
#include <mutex>

#include "net/curl_util.h"
#include "net/html_entities.h"
#include "net/html_parser.h"

void net::CurlGlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// The comma operator runs the global initialisation before curl_easy_init, which requires it.
// m_handle may still be null.
CurlEasy::CurlEasy() : m_handle((net::CurlGlobalInitOnce(), curl_easy_init())) {}

CurlEasy::~CurlEasy() {
    if (m_handle) curl_easy_cleanup(m_handle);
}

namespace {

bool IsSet(const std::atomic<bool>* flag) {
    return flag && flag->load();
}

// A non-zero return makes libcurl stop the transfer with CURLE_ABORTED_BY_CALLBACK.
int AbortWhenSet(void* flags, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const AbortFlags*>(flags);
    return IsSet(abort->stopping) || IsSet(abort->givenUp) ? 1 : 0;
}

}  // namespace

namespace net {

void PrepareTransfer(CURL* handle, int timeoutSeconds, const std::string& url,
                     const TlsSettings& tls, const AbortFlags* abort, TransferResult& result,
                     const std::string* post) {
    // Resetting clears options left by an earlier transfer, such as POST data, while the handle
    // keeps its connections.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CCurl_Util::CurlWriteCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    if (post) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(post->size()));
        // libcurl does not copy POSTFIELDS, so *post must outlive the transfer. Setting the size
        // first sends bodies containing zero bytes whole.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, post->c_str());
    }
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, tls.verify ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, tls.verify ? 2L : 0L);
    if (!tls.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, tls.caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM time-outs
    if (abort) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &AbortWhenSet);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, abort);
        // Without NOPROGRESS set to 0, libcurl never calls the abort callback.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
}

void PerformTransfer(CURL* handle, TransferResult& result) {
    result.code = curl_easy_perform(handle);
    // On failure, status and complete keep their earlier values, which are 0 and true for a fresh
    // result.
    if (result.code != CURLE_OK) {
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(result.code));
        return;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t announced = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // announced stays -1 when no length was sent, and that case counts as complete. Example:
    // announced 1000 with 800 bytes received makes complete false.
    result.complete = announced < 0 || static_cast<curl_off_t>(result.body.size()) == announced;
}

std::string ErrorTextFromPage(const std::string& page) {
    auto document = HtmlParser().Parse(page.data(), page.size());
    auto container = document->GetElementById("container");
    if (!container) return "Known Error From Remote Server!";
    std::string text;
    // Only the first three children are read, and empty texts are skipped. Children "Error", ""
    // and "a&amp;b" give "Error\r\na&b\r\n"; all-empty children give "".
    for (std::size_t i = 0; i < container->children.size() && i < 3; ++i) {
        const std::string part = net::DecodeCharacterReferences(container->children[i]->GetText());
        if (!part.empty()) text += part + "\r\n";
    }
    return text;
}

}  // namespace net
