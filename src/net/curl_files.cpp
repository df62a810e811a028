// Transfers on the caller's thread: file downloads and plain GETs.
#include <cstdio>

#include "net/curl_util.h"
#include "net/local_file.h"
#include "platform/file_io.h"
#include "support/crc_util.h"
#include "support/file_log_msg.h"

namespace {

CFileLogMsg* Log() {
    return CFileLogMsg::GetInstance();
}

// Holds a separate text for each thread. FetchBody sets it when libcurl fails or when a 200 body
// is cut short. HttpGet never sets it, so after a failed HttpGet it still holds whatever an
// earlier transfer on the same thread left there.
thread_local std::string t_lastTransferError;

}  // namespace

// Returns a copy of the calling thread's text. The download service calls it on its own thread
// right after FetchBody failed with an empty *error, which is how it learns libcurl's reason.
std::string CCurl_Util::LastTransferError() {
    return t_lastTransferError;
}

std::string CCurl_Util::DownloadUrl(const std::string& base, const std::string& remoteName) {
    boost::lock_guard<boost::mutex> g(m_configLock);
    if (base.empty()) return m_dataUrl + remoteName;
    m_dataUrl = base;  // stays the data address for later calls
    return m_dataUrl + "//" + remoteName;
}

bool CCurl_Util::HttpFileDownLoad(int timeout, bool /*secure*/, std::string base,
                                  std::string remoteName, std::string localPath,
                                  std::string* error) {
    // The URL is built before m_fileHandleLock is taken, so this call never holds the config lock
    // and the handle lock together. The handle lock makes it wait while a download service run
    // holds the handle.
    const std::string url = DownloadUrl(base, remoteName);
    boost::lock_guard<boost::mutex> g(m_fileHandleLock);
    // A crc of 0 skips the CRC check.
    return FetchFile(m_fileHandle, timeout, url, localPath, 0, error);
}

// The body replaces localPath only after a 200 answer whose body arrived whole (and, when
// `crc` is not 0, matches it); until then any old copy stays as it was.
bool CCurl_Util::FetchFile(CurlEasy& handle, int timeout, const std::string& url,
                           const std::string& localPath, std::uint32_t crc, std::string* error) {
    std::string body;
    // Nothing is written unless FetchBody succeeded. HoldsContent then skips the write when the
    // file already has these exact bytes.
    if (!FetchBody(handle, timeout, url, localPath, crc, body, error)) return false;
    // No sync: a copy lost to a power cut fails its CRC check and is fetched again.
    return net::HoldsContent(localPath, body) ||
           platform::ReplaceWholeFile(localPath, body, platform::FileSync::None, error);
}

// A 200 answer whose body arrived whole (and, when `crc` is not 0, matches it) into `body`.
bool CCurl_Util::FetchBody(CurlEasy& handle, int timeout, const std::string& url,
                           const std::string& localPath, std::uint32_t crc, std::string& body,
                           std::string* error) {
    // A handle whose curl_easy_init failed returns false without touching *error or the thread's
    // error text.
    if (!handle) return false;
    Log()->WriteLog(LOG_INFO, " CCurl_Util::HttpFileDownLoad:URL file:%s\r\n\r\n", url.c_str());
    Log()->WriteLog(LOG_INFO, " CCurl_Util::HttpFileDownLoad:Local File:%s\r\n\r\n",
                    localPath.c_str());
    const TlsSettings tls = CurrentTls();
    // Only m_stopping can abort the transfer, because givenUp is null; a waiting caller cannot
    // abandon a file download.
    const AbortFlags abort{&m_stopping, nullptr};
    TransferResult result;
    net::PrepareTransfer(handle.get(), timeout, url, tls, &abort, result, nullptr);
    net::PerformTransfer(handle.get(), result);
    // A failure without an answer records libcurl's text for LastTransferError and leaves *error
    // as it was.
    if (result.code != CURLE_OK) {
        t_lastTransferError = curl_easy_strerror(result.code);
        return false;
    }
    // The answer body becomes *error, so error must not be null here.
    if (result.status != 200) {
        Log()->WriteLog(LOG_INFO, " CCurl_Util::HttpFileDownLoad(200)::%s\r\n\r\n",
                        result.body.c_str());
        *error = result.body;
        return false;
    }
    // The body is incomplete only when a Content-Length was announced and the received size
    // differs from it.
    if (!result.complete) {
        t_lastTransferError = "the answer was cut short";
        std::fprintf(stderr, "download of %s cut short\n", url.c_str());
        return false;
    }
    if (crc != 0) {
        // The CRC that Crc32Update computes from the seed 0xFFFFFFFFu is compared as-is with crc.
        const std::uint32_t got = CCrcUtil::GetInstance()->Crc32Update(
            0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(result.body.data()),
            result.body.size());
        if (got != crc) {
            // 160 bytes covers the fixed text plus two unsigned longs of up to 20 digits each.
            char text[160];
            std::snprintf(text, sizeof text,
                          "CRC mismatch of the downloaded file: %lu, expected %lu",
                          static_cast<unsigned long>(got), static_cast<unsigned long>(crc));
            *error = text;
            return false;
        }
    }
    // body is filled only on full success and is left untouched on every failure.
    body = std::move(result.body);
    return true;
}

bool CCurl_Util::HttpGet(int timeout, bool /*secure*/, std::string url, std::string* out,
                         std::string* error) {
    // Each call makes a fresh handle, so it reuses no connection and needs neither
    // m_fileHandleLock nor a wait for the download service.
    CurlEasy handle;
    if (!handle) return false;
    Log()->WriteLog(LOG_INFO, " CCurl_Util::HttpFileDownLoad:URL file:%s\r\n\r\n", url.c_str());
    const TlsSettings tls = CurrentTls();
    const AbortFlags abort{&m_stopping, nullptr};
    TransferResult result;
    net::PrepareTransfer(handle.get(), timeout, url, tls, &abort, result, nullptr);
    net::PerformTransfer(handle.get(), result);
    // Returns false with *error and the thread's error text left as they were.
    if (result.code != CURLE_OK) return false;
    if (result.status != 200) {
        Log()->WriteLog(LOG_INFO, " CCurl_Util::HttpFileDownLoad(200)::%s\r\n\r\n",
                        result.body.c_str());
        *error = result.body;
        return false;
    }
    *out = std::move(result.body);
    // error must not be null even on success.
    error->clear();
    return true;
}
