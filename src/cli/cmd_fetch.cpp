// velkor fetch: log in, download the manifest and the application files, list the versions.
#include <cstdio>
#include <cstdlib>

#include "cli/account_login.h"
#include "cli/commands.h"
#include "cli/console_sink.h"
#include "firmware/manifest.h"
#include "firmware/web_dl.h"
#include "net/curl_util.h"

namespace cli {

// Works in stages: password and optional user name from the environment, login, manifest download
// into the program folder, reading the manifest, downloading the application files, and listing
// the versions. Each stage that fails returns Fail with a prefix naming that stage.
int RunFetch(const Args& args) {
    if (!args.words.empty()) return UsageError("fetch", "unexpected " + args.words.front());
    const std::string password = Env("VELKOR_PASSWORD");
    // VELKOR_PASSWORD is required, while VELKOR_USER may be absent, which skips the user-name
    // check in LogIn.
    if (password.empty()) return Fail("fetch", "set VELKOR_PASSWORD to the account's password");
    AccountValues account;
    const device::Outcome login = LogIn(Env("VELKOR_USER"), password, account);
    if (!login) return Fail("fetch", "login: " + login.reason);

    const std::string dir = ProgramDir();
    const std::string manifest = firmware::ManifestPath(dir);
    CCurl_Util http;
    const device::Outcome fetched = firmware::FetchManifest(http, account.serverFolder, manifest);
    if (!fetched) return Fail("fetch", "the manifest cannot be fetched: " + fetched.reason);
    AppInfoMap apps;
    // Reading fills apps and yields the files to download and the versions the manifest lists.
    firmware::ManifestPlan plan = firmware::ReadManifest(manifest, "", dir, apps);
    if (!plan.ok) return Fail("fetch", "the manifest cannot be read: " + plan.reason);
    // Progress goes to stdout; the terminal test is passed to the sink along with it.
    CConsoleSink sink(stdout, OutputIsTerminal());
    const device::Outcome downloaded =
        firmware::DownloadFiles(http, std::move(plan.downloads), sink);
    // The progress bar is ended before either outcome is reported.
    sink.EndBar();
    if (!downloaded) return Fail("fetch", downloaded.reason);
    sink.Message(firmware::kWebDlDone);
    std::printf("versions:\n");
    // The versions are printed only when every download succeeded.
    for (const std::string& version : plan.versions) std::printf("  %s\n", version.c_str());
    std::fflush(stdout);
    return kExitDone;
}

}  // namespace cli
