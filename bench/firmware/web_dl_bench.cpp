// "&Web DL" of a manifest of 50 files of 64 KiB from the reference web service over HTTPS (as
// the demo runs it): the manifest fetched, read and its files fetched by the download service
// into the program folder, beside a bare libcurl loop on one reused handle fetching the same
// 51 files and writing them. Once with no local copies (every file fetched), once with copies
// whose CRC matches (nothing but the manifest fetched); ours and the loop take turns.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench_report.h"

#include "firmware/manifest.h"
#include "firmware/web_dl.h"
#include "http_client.h"
#include "net/curl_util.h"
#include "platform/paths.h"
#include "published_service.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 50;
constexpr std::size_t kFileSize = 64 << 10;

class QuietSink : public COperationSink {
public:
    void Message(const std::string&) override {}
};

struct Setup {
    testutil::PublishedService service{true};
    testutil::TempDir dir;
    std::string program = dir / "program";
    std::vector<std::string> remote;  // the 51 paths below the account folder
    std::unique_ptr<CCurl_Util> http;

    Setup() {
        std::vector<testutil::PublishedFile> files;
        for (int i = 0; i < kFiles; ++i) {
            std::string content(kFileSize, '\0');
            for (std::size_t b = 0; b < kFileSize; ++b)
                content[b] = static_cast<char>(b * 7 + i * 131 + b / 509);
            files.push_back({"1." + std::to_string(i) + "-2025", "uuid-" + std::to_string(i),
                             "app_" + std::to_string(i) + ".dfu", content});
        }
        std::string error;
        if (!service.Publish(files, error)) std::abort();
        remote.push_back(firmware::kManifestRemoteName);
        for (const auto& f : files) remote.push_back("Velkor_ESP32_XX//Firmware//" + f.remoteName);
        fs::create_directories(program);
        platform::SetModuleFileNameForTesting(program + "/velkor-tool");
        std::ofstream(program + "/AppConfig.ini")
            << "[HTTP_SERVER]\nHttpURL=" << service.BaseUrl()
            << "\nHttpSSL=true\nHttpRespWait=100\nHttpCAFile=" << service.CertFile() << "\n";
        http = std::make_unique<CCurl_Util>();  // the window keeps one for every Web DL
    }

    // What the window does on the press, up to its last alert.
    bool WebDl() {
        const std::string manifest = firmware::ManifestPath(program);
        if (!firmware::FetchManifest(*http, service.ServerFolder(), manifest)) return false;
        AppInfoMap apps;
        firmware::ManifestPlan plan = firmware::ReadManifest(manifest, "", program, apps);
        QuietSink sink;
        return plan.ok && firmware::DownloadFiles(*http, std::move(plan.downloads), sink).ok;
    }

    bool BareLoop(testutil::HttpClient& client) {
        fs::create_directories(dir / "bare");
        for (std::size_t i = 0; i < remote.size(); ++i) {
            const testutil::HttpAnswer answer = client.Get(service.ServerFolder() + remote[i]);
            if (answer.status != 200) return false;
            std::ofstream(dir / ("bare/" + std::to_string(i)), std::ios::binary) << answer.body;
        }
        return true;
    }
};

// The second argument of the registration: with copies kept, every run finds them matching.
void WebDl(benchmark::State& state, const std::string& name, bool copiesKept) {
    static Setup s;
    testutil::HttpClient client;
    const double bytes = static_cast<double>(kFiles * kFileSize);
    bench::Series& ours = bench::Series::Start(name + ": ours", bytes);
    bench::Series& bare = bench::Series::Start(name + ": bare reused-handle libcurl loop", bytes);
    bool oursFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (!copiesKept) {
            fs::remove_all(s.program + "/Firmware");
            fs::remove_all(s.dir / "bare");
        } else if (!fs::exists(s.program + "/Firmware")) {
            s.WebDl();
        }
        ::sync();  // both start from what is really on the disk
        state.ResumeTiming();
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn == 0) == oursFirst;
            const auto t0 = bench::Clock::now();
            const bool ok = mine ? s.WebDl() : s.BareLoop(client);
            (mine ? ours : bare).Add(bench::Clock::now() - t0);
            if (!ok) state.SkipWithError("a download failed");
        }
        oursFirst = !oursFirst;
    }
}

void FirstRun(benchmark::State& state, const std::string& name) {
    WebDl(state, name, false);
}
void CrcSkipRun(benchmark::State& state, const std::string& name) {
    WebDl(state, name, true);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Register("Web DL 50 x 64 KiB over HTTPS, first run", FirstRun)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(40);
    bench::Register("Web DL 50 x 64 KiB over HTTPS, CRC-skip run", CrcSkipRun)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(40);
    return bench::RunBenchmarks(argc, argv);
}
