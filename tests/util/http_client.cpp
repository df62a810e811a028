/*
 * Wraps a single libcurl easy handle for tests. The constructor sets the options that hold for
 * every request. Post or Get then sets the method, and Perform adds the URL, the body sink and an
 * error buffer before running the transfer. Options stay on the handle between requests, so each
 * method sets what it needs again.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace testutil {

namespace {

// Returning the full size tells libcurl that every byte was taken; any other value would abort the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// curl_easy_init would initialise libcurl itself, but not safely from several threads at once.
void* NewHandle() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
    return curl_easy_init();
}

}  // namespace

HttpClient::HttpClient(const std::string& caFile) : m_handle(NewHandle()) {
    if (!m_handle) throw std::runtime_error("curl_easy_init failed");
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &Collect);
    // With no CA file, neither the certificate chain nor the host name is checked.
    if (caFile.empty()) {
        curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(m_handle, CURLOPT_CAINFO, caFile.c_str());
    }
    curl_easy_setopt(m_handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(m_handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(m_handle);
}

HttpAnswer HttpClient::Post(const std::string& url, const std::string& body) {
    // libcurl keeps the pointer rather than the text, and body outlives it because Perform runs
    // before Post returns.
    curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    return Perform(url);
}

HttpAnswer HttpClient::Get(const std::string& url) {
    // Switches a handle that last sent a POST back to GET.
    curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
    return Perform(url);
}

HttpAnswer HttpClient::Perform(const std::string& url) {
    HttpAnswer answer;
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &answer.body);
    char reason[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, reason);
    const CURLcode rc = curl_easy_perform(m_handle);
    // The buffer lives on this stack frame, so libcurl must stop pointing at it before the
    // function returns.
    curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, nullptr);
    if (rc == CURLE_OK)
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &answer.status);
    else
        answer.error = reason[0] ? reason : curl_easy_strerror(rc);
    return answer;
}

}  // namespace testutil
