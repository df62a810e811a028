// The two waits a technician meets in the browser and the login, against the reference web
// service on loopback (under an X display):
//   Next on a 1,000,000-row table, from the press to the grid drawn, beside the two bare
//   requests it needs (count and page, the same bodies) on a reused libcurl handle;
//   the login window from construction to shown with the account found, beside one bare
//   round trip of the same lookup: in a process of its own (the first construction, as at
//   every start, beside a bare request on a fresh handle) and again in the same process.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/user_info_fltk.h"
#include "app/velkor_esp32_gui.h"
#include "bench_report.h"
#include "browser/browser_state.h"
#include "browser/tab_view.h"
#include "browser_peer.h"
#include "db/table_requests.h"
#include "db/user_record.h"
#include "http_client.h"
#include "platform/paths.h"
#include "service_peer.h"
#include "temp_dir.h"

namespace {

struct World {
    std::string program;  // the program folder, its AppConfig.ini pointed at the service
    std::string postUrl;
    std::string clsid;  // the account of user 1001
    CVelkor_ESP32_GUI* window = nullptr;
};
World g_world;

// A window that asks or alerts has gone wrong: the benchmark says so and stops.
class NoDialogs : public dialogs::Dialogs {
public:
    void Alert(const std::string& text) override { Fail(text); }
    bool Ask(const std::string& text) override { return Fail(text); }
    std::string ChooseFile(const std::string& title, const std::string&,
                           const std::string&) override {
        Fail(title);
        return "";
    }

private:
    static bool Fail(const std::string& text) {
        std::fprintf(stderr, "browser_bench: unexpected dialog: %s\n", text.c_str());
        std::exit(1);
    }
};

std::string QueryOne(const std::string& database, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::string value;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// Offsets the Next presses start from: the first page, and the middle of the million.
constexpr int kOffsets[] = {0, 499995};

void NextPress(benchmark::State& state, const std::string& name) {
    CVelkor_ESP32_GUI& g = *g_world.window;
    bench::Series& series = bench::Series::Start(name);
    const int from = static_cast<int>(state.range(0));
    for (auto _ : state) {
        g.m_Browser.offset = from;
        const auto start = bench::Clock::now();
        g.m_NextButton->do_callback();
        Fl::flush();  // the grid drawn
        series.Add(bench::Clock::now() - start);
        if (g.m_Browser.offset != from + 5 || g.m_TabView->rows() != 5)
            state.SkipWithError("Next did not show the next page");
    }
}

void BareNextRequests(benchmark::State& state, const std::string& name) {
    browser::BrowserState s = g_world.window->m_Browser;
    s.offset = static_cast<int>(state.range(0)) + 5;
    const std::string count =
        db::RequestBody("COUNT", *db::BuildCountText(browser::CountRequestOf(s, "Velkor_ESP32")));
    const std::string page =
        db::RequestBody("QUERY", *db::BuildSelectText(browser::PageRequestOf(s, "Velkor_ESP32")));
    testutil::HttpClient client;
    for (auto _ : bench::Timed(state, name)) {
        const testutil::HttpAnswer a = client.Post(g_world.postUrl, count);
        const testutil::HttpAnswer b = client.Post(g_world.postUrl, page);
        if (a.status != 200 || b.status != 200) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(b.body);
    }
}

std::string LookupBody() {
    return db::RequestBody("QUERY", *db::FindUsersText("CLSID", "=", g_world.clsid));
}

// Constructs the login window (the lookup included), lets it draw; false unless the account
// was found.
bool OpenLoginWindow() {
    std::uint64_t id = 0;
    std::string folder, cfg, extra;
    const std::string title = app::LoginWindowTitle();
    CUserInfoFLTK window(430, 400, title.c_str(), &id, &folder, &cfg, &extra);
    Fl::flush();
    return window.m_AccountFound && window.shown();
}

void LoginInProcess(benchmark::State& state, const std::string& name) {
    for (auto _ : bench::Timed(state, name))
        if (!OpenLoginWindow()) state.SkipWithError("account not found");
}

void BareLookup(benchmark::State& state, const std::string& name) {
    const std::string body = LookupBody();
    testutil::HttpClient client;
    for (auto _ : bench::Timed(state, name))
        if (client.Post(g_world.postUrl, body).status != 200) state.SkipWithError("failed");
}

// The first login window of a process: this program started again with --login-once, which
// prints its construction time in seconds.
void LoginFirstInProcess(benchmark::State& state, const std::string& name) {
    bench::Series& series = bench::Series::Start(name);
    for (auto _ : state) {
        const std::string command =
            "'/proc/" + std::to_string(getpid()) + "/exe' --login-once '" + g_world.program + "'";
        FILE* child = popen(command.c_str(), "r");
        double seconds = -1;
        if (!child || std::fscanf(child, "%lf", &seconds) != 1 || pclose(child) != 0 ||
            seconds < 0) {
            state.SkipWithError("the child found no account");
            break;
        }
        series.Add(seconds);
    }
}

void BareLookupFreshHandle(benchmark::State& state, const std::string& name) {
    const std::string body = LookupBody();
    for (auto _ : bench::Timed(state, name)) {
        testutil::HttpClient client;
        if (client.Post(g_world.postUrl, body).status != 200) state.SkipWithError("failed");
    }
}

int LoginOnce(const std::string& program) {
    platform::SetModuleFileNameForTesting(program + "/velkor-tool");
    NoDialogs none;
    dialogs::Install(&none);
    const auto start = bench::Clock::now();
    const bool found = OpenLoginWindow();
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    std::printf("%.9f\n", found ? seconds : -1.0);
    std::fflush(stdout);
    std::_Exit(found ? 0 : 1);  // the user table's worker is never joined, as in the program
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--login-once") return LoginOnce(argv[2]);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "browser_bench: needs an X display (xvfb-run -a)\n");
        return 2;
    }
    testutil::TempDir folder;
    const std::string seeded = dbpeer::SeededDatabase(VELKOR_BINARY_DIR "/bench/db/cache", 1000000);
    std::filesystem::create_directories(folder / "service");
    dbpeer::ServicePeer service(seeded, folder / "service", 60000);
    g_world.program = folder / "program";
    std::filesystem::create_directories(g_world.program);
    // The pictures the windows load, as in a real program folder.
    std::filesystem::copy(VELKOR_SOURCE_DIR "/data/images", g_world.program + "/images");
    g_world.postUrl = service.PostUrl();
    g_world.clsid =
        QueryOne(service.DatabasePath(), "SELECT CLSID FROM redsparrow_users WHERE user_id=1001");
    browserpeer::WriteProgramConfig(g_world.program, service.BaseUrl(), g_world.clsid, "600");
    platform::SetModuleFileNameForTesting(g_world.program + "/velkor-tool");
    NoDialogs none;
    dialogs::Install(&none);

    const std::string title = app::MainWindowTitle();
    CVelkor_ESP32_GUI window(870, 610, title.c_str(), true, "user_id", 1001, "", "", "");
    Fl::flush();
    if (!window.m_pDb || window.m_Browser.rowTotal != 1000000) {
        std::fprintf(stderr, "browser_bench: the browser did not open on 1,000,000 rows\n");
        return 1;
    }
    g_world.window = &window;

    using Function = void (*)(benchmark::State&, const std::string&);
    for (const int offset : kOffsets) {
        const std::string name = "Next from offset " + std::to_string(offset);
        for (const auto& [who, function] : {std::pair<const char*, Function>{": ours", NextPress},
                                            {": bare count+page", BareNextRequests}})
            bench::Register(name + who, function)
                ->Arg(offset)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0)
                ->UseRealTime();
    }
    const std::pair<const char*, Function> login[] = {
        {"login window, first in its process: ours", LoginFirstInProcess},
        {"login window, first in its process: bare lookup, fresh handle", BareLookupFreshHandle},
        {"login window again: ours", LoginInProcess},
        {"login window again: bare lookup", BareLookup},
    };
    for (const auto& [name, function] : login)
        bench::Register(name, function)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
    return bench::RunBenchmarks(argc, argv);
}
