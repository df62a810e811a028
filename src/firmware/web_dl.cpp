/*
 * Fetches the manifest and then hands the listed files to the download service of CCurl_Util.
 * While the service runs, the sink gets progress and pumping. Server answers and service failures
 * are turned into one-line reasons for the outcome.
 */
#include "firmware/web_dl.h"

#include <cstdio>

#include "firmware/manifest.h"

namespace firmware {
namespace {

// How long one wait for the service lasts before the sink is pumped again.
constexpr int kWaitSliceMs = 20;

// A server's answer in one line: the error page's own texts ("heading: paragraph"), or the
// answer as it is.
std::string AnswerText(const std::string& answer) {
    // An answer holding '<' is treated as an HTML error page and reduced to its own texts first.
    const std::string text =
        answer.find('<') == std::string::npos ? answer : net::ErrorTextFromPage(answer);
    std::string line, part;
    // Trims trailing spaces from each line and joins the non-empty lines with ": ". For example,
    // "Not Found  \r\n\r\nNo such file" becomes "Not Found: No such file".
    auto flush = [&] {
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) line += (line.empty() ? "" : ": ") + part;
        part.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n')
            flush();
        else
            part.push_back(c);
    }
    flush();
    return line;
}

// "<done>/<total> done, <file>" from the service's "Download:(total  - count = left)", where
// `count` is the file being looked at.
std::string FileDetail(const std::string& progress,
                       const std::vector<std::pair<std::string, DownloadItem>>& downloads) {
    long total = 0, count = 0, left = 0;
    // Example: "Download:(5  - 3 = 2)" with five downloads picks the third key and gives "2/5
    // done, " plus that key's last path part. A text that does not parse, or whose count is
    // outside the list, gives an empty detail.
    if (std::sscanf(progress.c_str(), "Download:(%ld  - %ld = %ld)", &total, &count, &left) != 3 ||
        count < 1 || count > static_cast<long>(downloads.size()))
        return std::string();
    const std::string& key = downloads[static_cast<std::size_t>(count - 1)].first;
    const std::size_t slash = key.find_last_of("/\\");
    return std::to_string(count - 1) + "/" + std::to_string(total) + " done, " +
           (slash == std::string::npos ? key : key.substr(slash + 1));
}

}  // namespace

std::string WebDlFailure(const std::string& detail) {
    return std::string(kWebDlFailed) + "\n" + detail;
}

device::Outcome FetchManifest(CCurl_Util& http, const std::string& serverFolder,
                              const std::string& manifestPath) {
    std::string error;
    if (http.HttpFileDownLoad(5000, false, serverFolder, kManifestRemoteName, manifestPath, &error))
        return device::Outcome::Done();
    // With no server text, the reason falls back to the transfer's last error.
    const std::string why = error.empty() ? CCurl_Util::LastTransferError() : AnswerText(error);
    return device::Outcome::Failed(std::string(kManifestRemoteName) + ": " +
                                   (why.empty() ? "the download failed" : why));
}

device::Outcome DownloadFiles(CCurl_Util& http,
                              std::vector<std::pair<std::string, DownloadItem>> downloads,
                              COperationSink& sink) {
    for (const auto& [key, item] : downloads) http.AddDownloadItem(key, item);
    if (!http.StartDownloadService()) return device::Outcome::Done();  // nothing listed
    std::string text;
    // Each pass pumps the sink and then waits one slice, so the front end keeps responding during
    // the run.
    while (http.GetDownloadProgress(&text)) {
        if (!text.empty()) {
            sink.Progress(text);
            sink.Detail(FileDetail(text, downloads));
        }
        sink.Pump();
        http.WaitDownloadProgress(kWaitSliceMs);
    }
    const DownloadRunEnd end = http.LastDownloadRun();
    if (!end.failed) {
        // On success the detail line ends as "n/n done" with the count of listed files.
        sink.Detail(std::to_string(downloads.size()) + "/" + std::to_string(downloads.size()) +
                    " done");
        return device::Outcome::Done();
    }
    // The failing run's own text is reduced like a server answer before it goes into the reason
    // with the key it stopped at.
    const std::string why = AnswerText(end.why);
    return device::Outcome::Failed("Download stopped at " + end.key + ": " +
                                   (why.empty() ? "the download failed" : why));
}

}  // namespace firmware
